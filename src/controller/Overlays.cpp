// The tracker's overlay: loaded for every file that is opened, placed on the
// decoded minute markers after each NOAA post-processing, drawn over the
// main, channel B and false-colour pictures, and moved by the position
// commands. Without the tracker's files, a NOAA pass gets the program's own
// overlay predicted from the satellite's elements, placed for the same
// offsets, when an element set file is set.

#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"
#include "controller/PredictedPass.h"
#include "orbit/ScanGeometry.h"
#include "overlay/MapLines.h"
#include "overlay/PassmapInfo.h"
#include "overlay/PredictedOverlay.h"

void TProcessingController::LoadOverlay() {
  if (const std::string problem = LoadOverlayFiles(FStore, FSource.Stem, FOverlay.Bitmap, FOverlay.Caption);
      !problem.empty())
    FStatistics.Warn("Overlay: " + problem);
  FOverlay.FromTracker = FOverlay.HasData();
}

void TProcessingController::ChooseOverlaySource() {
  if (FOverlay.FromTracker) {
    FStatistics.Add("Overlay: from the pass tracker's files");
    return;
  }
  FOverlay.Bitmap.SetSize(0, 0);
  FOverlay.Caption.clear();
  if (FOptions.OrbitElementsFile.empty()) return;
  TPassRequest request;
  static_cast<TPredictionOptions&>(request) = FOptions;
  request.SourceFile = FSource.Path;
  request.LengthSeconds = FRun.Decoder().LineCount() / AptLinesPerSecond;
  request.MapFile = FindMapFile(FPaths.ProgramFile);
  TPassPictures pictures;
  pictures.ChannelWidth = FPictures.ChannelB.Width();
  pictures.ChannelHeight = FPictures.ChannelB.Height();
  pictures.FirstCleanLine = FRun.Decoder().FirstCleanLine();
  pictures.LargeImage = FOptions.LargeImage;
  pictures.Offsets = FOverlay.Offsets;
  TPredictedOverlay predicted = PredictOverlay(request, pictures);
  for (const std::string& line : predicted.Log) FStatistics.Add(line);
  if (!predicted.Problem.empty()) FStatistics.Warn(predicted.Problem);
  if (!predicted.Made) return;
  FOverlay.Bitmap = std::move(predicted.Overlay);
  FOverlay.Caption = predicted.Caption;
}

void TProcessingController::ResetOverlayOffsetsFromNoaa() {
  FOverlay.Offsets =
      ResetOverlayOffsets(FRun.Decoder().MinuteMarkerLine(), FRun.Decoder().FirstCleanLine());
}

void TProcessingController::ComposeOverlays() {
  FPictures.MainOverlay.SetSize(0, 0);
  FPictures.ChannelBOverlay.SetSize(0, 0);
  FPictures.FalseColourOverlay.SetSize(0, 0);
  if (!FOverlay.HasData()) return;

  const TOverlayOptions options = OverlayOptionsFrom(*FSettings);
  TOverlayDrawing drawing;
  drawing.Font = options.Font;
  drawing.Place = options.TextLocation;
  drawing.Caption = FOverlay.Caption;
  drawing.Grid = options.GridLines();
  drawing.Boundary = options.BoundaryLines();
  drawing.Offsets = FOverlay.Offsets;

  // The overlay turns with the picture it is drawn on: the NOAA products
  // are turned for a northbound pass, the NOAA main picture is not.
  const TDecodeParameters format = FRun.Decoder().DecodeParameters();
  const bool mainTurned = format != dpNOAAapt && format != dpMeteosat && format != dpWEFAX;
  const struct {
    const TExtBitmap& picture;
    TExtBitmap& composite;
    bool turned;
  } composites[] = {{FPictures.ChannelB, FPictures.ChannelBOverlay, true},
                    {FPictures.FalseColour, FPictures.FalseColourOverlay, true},
                    {FPictures.Main, FPictures.MainOverlay, mainTurned}};
  for (const auto& c : composites) {
    if (c.picture.Empty()) continue;
    drawing.Northbound = FOptions.Northbound && c.turned;
    // The tracker draws its overlay for the channel pictures: the NOAA main
    // picture, twice as wide, is drawn with a stretched copy, so that the
    // overlay itself stays at the channels' width. The predicted overlay
    // knows where the channels lie and is drawn over each.
    const bool keepOverlay = &c.picture == &FPictures.Main && !FPictures.ChannelB.Empty();
    TExtBitmap copy;
    if (keepOverlay)
      copy = FOverlay.FromTracker ? FOverlay.Bitmap : TwoChannelOverlay(FOverlay.Bitmap, FRun.Decoder().FirstCleanLine());
    if (!ComposeOverlay(c.picture, keepOverlay ? copy : FOverlay.Bitmap, c.composite, drawing,
                        &FStatistics, FCaptionCanvases))
      c.composite.SetSize(0, 0);
  }
}

void TProcessingController::OverlayReset() {
  if (Running()) return;
  ResetOverlayOffsetsFromNoaa();
  ComposeOverlays();
  FFrontEnd.OverlayChanged();
}

void TProcessingController::StepOverlay(TOverlayStep step) {
  if (Running()) return;
  FOverlay.Offsets = ::StepOverlay(FOverlay.Offsets, step, FOptions.Northbound);
  ComposeOverlays();
  FFrontEnd.OverlayChanged();
}

