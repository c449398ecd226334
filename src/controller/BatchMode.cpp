// The command line: open a source, or decode it in batch mode, save every
// result under the given name and report the outcome as the exit code.

#include <chrono>
#include <thread>

#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/ColourMaps.h"

void TProcessingController::ApplyBatchOptions(const TBatchOptions& options) {
  FOptions.Northbound = options.Northbound;
  FOptions.ChannelJpeg = options.ChannelJpeg;
  FOptions.LargeImage = options.LargeImage;
  FOptions.EqualiseHistogram = options.EqualiseHistogram;
  FOptions.CropNoise = options.CropNoise;
  FOptions.LuminanceFromIR = options.LuminanceFromIR;
  FOptions.Geostationary = options.Geostationary;
  FOptions.TapeInput = options.TapeInput;
  FOptions.InputFilter = options.InputFilter;
  // A batch run's choices are its own: the colour-map setting keeps its value.
  if (!FColourMaps.empty()) {
    FCurrentColourMap = options.SecondColourMap ? SecondColourMapIndex(0, int(FColourMaps.size()))
                                                : 0;
  }
  if (options.Sharpen) FVideoDecoder->SetSharpen(TSharpen(*options.Sharpen));
  if (options.RXSampleRate) FVideoDecoder->SetRXSampleRate(*options.RXSampleRate);
  if (options.Gamma) FVideoDecoder->SetGamma(*options.Gamma);
  if (options.SensorModel) FVideoDecoder->SetSensorModel(TSensorModel(*options.SensorModel));
}

int TProcessingController::RunCommandLine(const std::vector<std::string>& args,
                                          int showResultsMs) {
  const TCommandLine line = ParseCommandLine(args);
  switch (line.Form) {
    case TCommandLineForm::None:
      return 0;
    case TCommandLineForm::Open: {
      if (line.Northbound) FOptions.Northbound = *line.Northbound;
      FSourceFileName = line.Source;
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
  TBatchOptions options;
  for (const std::string& argument : line.Options) ApplyBatchOption(argument, options);
  ApplyBatchOptions(options);
  FKeepOpen = options.KeepOpen;

  if (OpenSource(line.Source)) {
    FFrontEnd.TitleChanged("Orbitview - saving files...");
    ProcessPendingEvents();
    const auto savingStarted = std::chrono::steady_clock::now();
    const bool saved = SaveResults(line.Output);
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
    if (saved) FReport.Succeed(roWritten);
  }
  FUnsavedResults = false;
  FFrontEnd.TitleChanged(ApplicationTitle);
  return FReport.ExitCode();
}
