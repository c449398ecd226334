#pragma once

// What the processing controller tells its front end (the Qt main window, or
// the console front end of the batch mode). The controller draws nothing;
// everything visible goes through these notifications.

#include <cstdint>
#include <string>
#include <vector>

// The buttons of a question.
enum TAskButtons : uint8_t { abYesNo, abYesNoCancel };

// The answer to a question, and the default button it is asked with.
enum TAskAnswer : uint8_t { aaYes, aaNo, aaCancel };

// Lines the decoder has added to its raw picture since the last report, for
// a front end that shows the picture growing during a run: Rows rows of
// Width values each, row-major, on the raw picture's 16-bit scale, every row
// brought to the width of the finished picture.
struct TDecodedRows {
  int32_t FirstRow = 0;  // index of the first row in the raw picture
  int32_t Rows = 0;
  int32_t Width = 0;
  std::vector<uint16_t> Values;
};

class TFrontEnd {
public:
  virtual ~TFrontEnd() = default;

  // A run of the wave path (false) or the picture path (true) has started:
  // Open acts as Stop, Process is hidden, direction and Save are disabled.
  virtual void RunStarted(bool picturePath) = 0;
  virtual void RunEnded() = 0;

  // The diagnostics list: cleared at the start of a run, one line at a time.
  virtual void StatisticsCleared() = 0;
  virtual void StatisticsLine(const std::string& text) = 0;

  virtual void CaptionChanged(const std::string& text) = 0;  // the window caption
  virtual void TitleChanged(const std::string& text) = 0;    // the application title

  // The progress text and bar; percent 0 .. 100. Shown at once (repainted
  // before the call returns).
  virtual void ProgressShown(const std::string& text, int percent) = 0;
  virtual void ProgressHidden() = 0;

  // Post-processing has started (the busy display: Save and the tabs
  // disabled, the pictures cleared); ResultsChanged follows when it produced
  // a picture, then ProgressHidden and PostProcessEnded.
  virtual void PostProcessStarted() {}
  virtual void PostProcessEnded() {}
  // The result pictures have changed and are to be shown again.
  virtual void ResultsChanged() = 0;

  // A modal message with a single OK button; an empty caption means the
  // program's title.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // A modal question; a front end that cannot ask answers defaultButton.
  virtual TAskAnswer Ask(const std::string& title, const std::string& text, TAskButtons buttons,
                         TAskAnswer defaultButton) = 0;

  // The introduction text above the picture ("Processing - press Esc to
  // stop"); empty hides it. Ignored by a front end without one.
  virtual void IntroductionChanged(const std::string& text) { (void)text; }
  // The overlay composites were redrawn (a position step): a view showing one
  // shows it again.
  virtual void OverlayChanged() {}
  // Rows decoded so far, in order, during the replay of a wave file (a copy:
  // the front end may keep it). Ignored by a front end without a picture.
  virtual void RowsDecoded(const TDecodedRows& rows) { (void)rows; }
  // The analysis results behind the diagnostics plot have changed.
  virtual void DiagnosticsChanged() {}

  // Lets the front end handle queued input (Stop, Esc, repainting) in the
  // middle of a run; may call back into the controller (RequestStop). A
  // front end that runs the controller on a thread of its own has nothing to
  // do here: its input is handled on its own thread all along.
  virtual void ProcessPendingEvents() = 0;
};
