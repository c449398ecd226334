// Post-processing: the decoder builds the result pictures from its raw
// picture with the current options; it can be repeated without decoding.

#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"

namespace {
// The decoder builds no picture from fewer rows.
constexpr int MinimumPictureRows = 60;
}  // namespace

// A run that yields no picture says why, so the user is not left with an
// empty result and nothing to act on.
void TProcessingController::ReportMissingPicture() {
  const IplImage* raw = FRun.Decoder().RawPicture();
  const int rows = raw ? raw->height : 0;
  std::string reason;
  if (rows == 0) {
    reason = "No picture: no line sync was found in the recording.";
    FReport.Fail(roNoLineSync, reason);
  } else if (rows < MinimumPictureRows) {
    reason = "No picture: only " + std::to_string(rows) + " lines were decoded, at least " +
             std::to_string(MinimumPictureRows) + " are needed.";
    FReport.Fail(roTooFewLines, reason);
  }
  if (!reason.empty()) FStatistics.Add(reason);
}

bool TProcessingController::PostProcess() {
  if (FPostProcessing || FPendingEventsDepth > 0) return false;
  TScopedFlag postProcessing(FPostProcessing);
  FFrontEnd.PostProcessStarted();
  FRun.Decoder().SetTempToColourLookup(
      FCurrentColourMap >= 0 ? FColourMaps[size_t(FCurrentColourMap)].Bitmap.get() : nullptr);

  FPictures.Clear(!FSource.PictureSource);
  FPictures.Temperature.SetSize(0, 0);

  if (FSource.IsNoaa) {
    FRun.Decoder().BuildPictures(FOptions, FSource.PictureSource ? nullptr : &FPictures.Main,
                                 &FPictures.ChannelA, &FStatistics, &FPictures.GreyTemperatures,
                                 &FPictures.Temperature, &FPictures.FalseColour, &FPictures.ChannelB);
    ResetOverlayOffsetsFromNoaa();
    ChooseOverlaySource();
    if (FSource.PictureSource && FSettings->NoaaSaveStats.Value()) FPicturePath.WriteNoaaStatistics();
  } else {
    // The other formats are finished as decoded from a recording, not as
    // the tape's (the tape input's level limit stays off for them).
    TDecoderOptions finishing = FOptions;
    finishing.TapeInput = false;
    finishing.LuminanceFromIR = false;
    FRun.Decoder().BuildPictures(finishing, &FPictures.Main, nullptr, &FStatistics, nullptr, nullptr,
                                 nullptr, nullptr);
  }
  if (FPictures.Main.Empty()) ReportMissingPicture();
  ReportResults();
  FStatistics.Add("Video post-processing time: " + std::to_string(FRun.Decoder().FinishTime()) +
                  " millisecs (elapsed)");

  const bool produced = !FPictures.Main.Empty();
  if (produced) {
    ComposeOverlays();
    FUnsavedResults = true;
    FFrontEnd.ResultsChanged();
  }
  FFrontEnd.ProgressHidden();
  FFrontEnd.TitleChanged(ApplicationTitle);
  FFrontEnd.PostProcessEnded();
  return produced;
}
