#pragma once

// The front end of a run without a window (no display, or asked to run
// headless): progress on standard error, each statistics line on standard
// output as it is added, messages printed, and every question answered with
// its default button.
//
// On a terminal the progress is one line that is rewritten in place (cleared
// before anything else is printed, and when the progress ends); otherwise it
// is plain lines, one per step of a tenth.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "controller/FrontEnd.h"

class TConsoleFrontEnd : public TFrontEnd {
public:
  // out receives the statistics lines, err the progress, messages and
  // questions. quiet: only the messages (the errors): no progress, no
  // statistics, no questions (their defaults are taken). errIsTerminal: whether err is a
  // terminal; nullopt asks the system.
  TConsoleFrontEnd(std::FILE* out = stdout, std::FILE* err = stderr, bool quiet = false,
                   std::optional<bool> errIsTerminal = std::nullopt);

  void RunStarted(bool picturePath) override;
  void RunEnded() override;
  void StatisticsCleared() override;
  void StatisticsLine(const std::string& text) override;
  void CaptionChanged(const std::string& text) override;
  void TitleChanged(const std::string& text) override;
  void ProgressShown(const std::string& text, int percent) override;
  void ProgressHidden() override;
  void ResultsChanged() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  TAskAnswer Ask(const std::string& title, const std::string& text, TAskButtons buttons,
                 TAskAnswer defaultButton) override;
  void ProcessPendingEvents() override;

  // What of text no message has printed yet: all of it, the rest after a
  // printed message it begins with (a run's failure reason that adds the
  // figures to the message shown), or nothing.
  std::string Unshown(const std::string& text) const;

private:
  void ClearProgressLine();

  std::FILE* FOut;
  std::FILE* FErr;
  bool FQuiet;
  bool FErrIsTerminal;
  std::string FProgressText;   // text of the progress line being shown
  int FProgressPercent = -1;   // its last printed percentage
  bool FProgressLineOpen = false;
  std::vector<std::string> FMessages;  // the texts of the messages printed
};

// Carriage returns of message texts become line breaks.
std::string ConsoleText(const std::string& text);
