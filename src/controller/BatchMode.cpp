// The command line: open a source, or decode it in batch mode, save every
// result under the given name and report the outcome as the exit code.

#include <chrono>
#include <thread>

#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/ColourMaps.h"

void TProcessingController::SetProgramRun(const TCommandLine& line,
                                          const TRunOptionsEdits& longOptions) {
  FCommandLine = line;
  FOptions = ProgramRunOptions(FOptions, line, longOptions);
}

int TProcessingController::RunCommandLine(int showResultsMs) {
  const TCommandLine& line = FCommandLine;
  switch (line.Form) {
    case TCommandLineForm::None:
      return 0;
    case TCommandLineForm::Open: {
      FSource.FileName = line.Source;
      const bool produced = OpenSource(line.Source);
      if (produced) {
        FFrontEnd.IntroductionChanged("");
        FReport.Succeed(roDecoded);
      }
      return FReport.ExitCode();
    }
    case TCommandLineForm::Batch:
      break;
  }

  FBatchMode = true;
  FFrontEnd.IntroductionChanged("Processing file: " + line.Source);
  // A batch run's choices are its own: the colour-map setting keeps its value.
  if (!FColourMaps.empty())
    FCurrentColourMap =
        FOptions.SecondColourMap ? SecondColourMapIndex(0, int(FColourMaps.size())) : 0;

  // Without a window nothing post-processes the run again: the main picture
  // is finished on the raw picture itself, not on a copy.
  FRun.Decoder().SetFinishOnRawPicture(showResultsMs == 0 && !FOptions.KeepOpen);
  if (OpenSource(line.Source)) {
    FFrontEnd.TitleChanged("Orbitview - saving files...");
    ProcessPendingEvents();
    const auto savingStarted = std::chrono::steady_clock::now();
    const bool saved = FSaving.SaveResults(line.Output);
    // The window keeps showing the picture for a while; without a window
    // there is nothing to look at, so no wait.
    while (showResultsMs > 0 &&
           std::chrono::steady_clock::now() - savingStarted <
               std::chrono::milliseconds(showResultsMs)) {
      ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // A picture that could not be written is a failed run, not a success;
    // saving has said which file.
    // Every file kept as it was (the overwrite question's default) is no
    // file written.
    if (saved) FReport.Succeed(FSaving.FilesKept() > 0 && FReport.Files.empty() ? roKept : roWritten);
  }
  FUnsavedResults = false;
  FFrontEnd.TitleChanged(ApplicationTitle);
  return FReport.ExitCode();
}
