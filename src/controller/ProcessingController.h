#pragma once

// The non-visual heart of the program: owns the signal chain, opens a source
// file and chooses the wave or the picture path, and reports everything
// through its front end.

#include <memory>
#include <string>
#include <vector>

#include "controller/FrontEnd.h"
#include "signal/MessageBox.h"
#include "signal/SignalSource.h"

class TProcessingController {
public:
  // The front end outlives the controller. While the controller lives, core
  // message boxes (the wave reader's) go to the front end's ShowMessage.
  explicit TProcessingController(TFrontEnd& frontEnd);
  ~TProcessingController();
  TProcessingController(const TProcessingController&) = delete;
  TProcessingController& operator=(const TProcessingController&) = delete;

  // Dispatches by the lower-cased extension: ".wav" to ProcessWaveFile;
  // ".bmp", ".jpg", ".png" to ProcessPictureFile; anything else returns
  // false with no notification at all. Returns what the path returns: true
  // when it produced a non-empty main picture.
  bool OpenSource(const std::string& fileName);
  bool ProcessWaveFile(const std::string& fileName);
  bool ProcessPictureFile(const std::string& fileName);

  // Asks the source to end the replay after the block in progress.
  void RequestStop();
  // Zeroes ProcessingTicks of every stage from Signal_source along DataSink.
  void ResetStageTimes();
  // One statistics line "  <Name>    <ms> ms" per stage along the same path.
  void ReportStageTimes();

  // The head of the long-lived chain, named "Signal_source".
  TSignalSource& SignalSource() { return *FSignalSource; }

  // Esc was the last key pressed while the window itself had the focus.
  bool StopRequested() const { return FStopRequested; }
  void SetStopRequested(bool requested) { FStopRequested = requested; }

private:
  // Forwards core message boxes to the front end.
  class TFrontEndMessageBox : public TMessageBoxService {
  public:
    explicit TFrontEndMessageBox(TFrontEnd& frontEnd) : FFrontEnd(frontEnd) {}
    void Show(const std::string& text, const std::string& caption) override {
      FFrontEnd.ShowMessage(text, caption);
    }

  private:
    TFrontEnd& FFrontEnd;
  };

  // The stages from Signal_source along DataSink, each once (a chain that
  // loops back ends where it meets a stage already listed).
  std::vector<TSignalProcessor*> ChainStages() const;
  // A path that is not built yet: says so and ends the run it started.
  bool ReportPathUnavailable(bool picturePath, const std::string& what);

  TFrontEnd& FFrontEnd;
  TFrontEndMessageBox FMessageBox;
  TScopedMessageBoxService FMessageBoxInstalled;
  std::unique_ptr<TSignalSource> FSignalSource;
  bool FStopRequested = false;
};

// The extension of a file name in lower case, with its dot (".wav"), or
// empty. Folders may be separated by '/' or '\'.
std::string LowerCaseExtension(const std::string& fileName);
