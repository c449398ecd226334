#include "noaa/SignalNOAAapt.h"

#include <vector>

#include "noaa/AptGeometry.h"
#include "noaa/ChannelIdentification.h"
#include "noaa/ChannelSplit.h"
#include "noaa/FalseColour.h"
#include "noaa/Histogram16.h"
#include "noaa/LineCalibration.h"
#include "noaa/NoaaImage.h"
#include "noaa/NoaaRounding.h"
#include "noaa/PictureFinishing.h"
#include "noaa/Telemetry.h"
#include "noaa/ThermalInputs.h"
#include "picture/BMPExtImage.h"
#include "formats/StatisticsLog.h"

using namespace noaa;

namespace {

constexpr int NominalWords = 2080;
// Without the wedge table there is no thermal calibration of this pass, and
// so neither false colour nor temperatures.
constexpr const char* ChannelsNotIdentifiedText =
    "NOAA: Channels not identified (a telemetry wedge or the channel B space view has no row "
    "clear of noise): no false colour, no temperatures.";
constexpr int LargeWords = 3120;

void Progress(const TProgressEvent& handler, int percent, const char* message) {
  ReportProgress(handler, nullptr, psRunning, percent, message);
}

bool UsableRawPicture(const IplImage* raw) {
  return raw && raw->imageData && raw->nChannels == 1 && raw->depth == IPL_DEPTH_16U &&
         raw->width > 0 && raw->height > 0;
}

// A short pass is a normal outcome, but the user should see why the
// channels are missing.
bool TooFewRows(const IplImage& raw, TNoaaResults& results, TStatisticsLog* log) {
  results.TooFewRows = raw.height < NoaaMinimumRows;
  if (results.TooFewRows && log)
    log->Warn("NOAA: " + std::to_string(raw.height) + " lines, at least " +
              std::to_string(NoaaMinimumRows) + " are needed for the channel pictures.");
  return results.TooFewRows;
}

// The raw rows resampled across to `words` columns (cubic), row for row.
TIplImagePtr ResampleLines(const IplImage& raw, int words) {
  TIplImagePtr picture = CreateGrey16(words, raw.height, false);
  if (!picture) return nullptr;
  if (words > raw.width) {
    iplZoom(&raw, picture.get(), words, raw.width, 1, 1, IPL_INTER_CUBIC);
  } else {
    iplDecimate(&raw, picture.get(), words, raw.width, 1, 1, IPL_INTER_CUBIC);
  }
  return picture;
}

// The picture interpolated down its columns to `rows` rows (linear).
TIplImagePtr InterpolateRows(const IplImage& picture, int rows) {
  TIplImagePtr taller = CreateGrey16(picture.width, rows, false);
  if (taller) iplZoom(&picture, taller.get(), 1, 1, rows, picture.height, IPL_INTER_LINEAR);
  return taller;
}

// Finds the channel B sync and, when it lies off the middle of the line,
// moves the picture onto it and searches again.
TAptGeometry AlignOnSyncB(IplImage& picture, TStatisticsLog* log) {
  std::vector<int32_t> profile;
  ColumnProfile(picture, profile);
  TAptGeometry g = FindSyncB(profile, ProfileRange(profile));
  if (!SyncAligned(g)) {
    ShiftPicture(picture, picture.width / 2 - g.SyncPosition, log);
    ColumnProfile(picture, profile);
    g = FindSyncB(profile, ProfileRange(profile));
  }
  return g;
}

// The channel identification, strict first and then with three times the
// noise limits; on a pass too noisy for those, from the rows the calibration
// trusts with limits above the noise they show. A pass calibrated with each
// row's own gain near its peak is identified from those rows first. Its
// outcome is logged either way; the last attempt's findings are used.
TChannelIdentification IdentifyChannels(std::span<const TNoaaLineStats> records, int wedgePhase,
                                        int minuteMarkerLine, const TZeroAndGainFit& fit,
                                        const TProgressEvent& onProgress, TStatisticsLog* log) {
  TChannelIdentification id;
  if (fit.GainFloored) {
    id = IdentifyChannelA(records, wedgePhase, minuteMarkerLine, 1, fit.Rows);
    if (!id.Complete) id = IdentifyChannelA(records, wedgePhase, minuteMarkerLine, 3, fit.Rows);
  }
  if (!id.Complete) id = IdentifyChannelA(records, wedgePhase, minuteMarkerLine, 1);
  if (!id.Complete) id = IdentifyChannelA(records, wedgePhase, minuteMarkerLine, 3);
  const int noisy = NoiseLimitFactor(fit.Noise);
  if (!id.Complete && noisy > 3)
    id = IdentifyChannelA(records, wedgePhase, minuteMarkerLine, noisy, fit.Rows);
  if (!id.Complete) {
    if (log) log->Warn(ChannelsNotIdentifiedText);
    return id;
  }
  if (log) {
    log->Add(ChannelAContentText(id.Content));
    log->Add("NOAA: Channel switch line: " + std::to_string(id.SwitchLine));
  }
  Progress(onProgress, 70, "NOAA false-colour");
  return id;
}

// A row of the picture before interpolation in rows of the interpolated one.
int ScaleRow(int row, int fromRows, int toRows) {
  if (row < 0 || fromRows == toRows) return row;
  return int((int64_t(row) * toRows + fromRows / 2) / fromRows);
}

}  // namespace

TIplImagePtr ResampleNoaaLines(const IplImage& raw, bool largeImage) {
  return ResampleLines(raw, largeImage ? LargeWords : NominalWords);
}

bool ProcessNoaaApt(const IplImage* RawPicture, TExtBitmap* ChannelAPicture,
                    TExtBitmap* ChannelBPicture, TExtBitmap* FalseColourPicture, TSensor& Sensor,
                    const TNoaaOptions& Options, const TProgressEvent& OnProgress, TExtBitmap* TemperaturePicture,
                    TGreyTemperatures* GreyTemperatures, const TExtBitmap* TempToColourLookup,
                    TNoaaResults& Results, TStatisticsLog* Log, bool RowsFromPicture,
                    const std::function<void()>& RawPictureRead) {
  // Results of an earlier pass must not survive a call that stops early.
  Results = TNoaaResults{};

  // Every unsuccessful call leaves the channel pictures it was given empty.
  if (ChannelAPicture) ChannelAPicture->SetHeight(0);
  if (ChannelBPicture) ChannelBPicture->SetHeight(0);
  if (!UsableRawPicture(RawPicture) || !ChannelAPicture || !ChannelBPicture) return false;
  // A short decode is said at once; a short loaded picture is first looked
  // at for the channel B sync, so that one of another kind is called that.
  if (!RowsFromPicture && TooFewRows(*RawPicture, Results, Log)) return false;

  const bool largeImage = Options.LargeImage;
  const int words = largeImage ? LargeWords : NominalWords;
  const int h = RawPicture->height;
  Progress(OnProgress, 1, "NOAA input resampling");
  TIplImagePtr picture = ResampleNoaaLines(*RawPicture, largeImage);
  if (!picture) return false;
  // The raw picture may be freed here: below this line only the resampled
  // lines are read.
  if (RawPictureRead) RawPictureRead();

  const TAptGeometry geometry = AlignOnSyncB(*picture, Log);
  if (geometry.SyncPosition <= (19 * words) / 40) {
    Results.ChannelBSyncMissing = true;
    // Lines of a decode may be slanted; a picture's are what they are.
    if (Log)
      Log->Warn(RowsFromPicture ? "NOAA: not a NOAA picture: no channel B sync, no channel pictures."
                                : "NOAA: channel B sync not found, no channel pictures (lines "
                                  "slanted by a wrong sampling rate setting?).");
    return false;
  }

  // The resampled lines are as many as the raw picture's, which may be gone.
  if (TooFewRows(*picture, Results, Log)) return false;

  Results.Records.assign(size_t(h), TNoaaLineStats{});
  const std::span<TNoaaLineStats> records(Results.Records);
  Progress(OnProgress, 40, "NOAA telemetry analysis");

  MeasureLineStats(*picture, geometry, records);
  const int wedgePhase = FindWedgePhase(records);
  Results.MinuteMarkerLine = FindMinuteMarkers(records);
  const TZeroAndGainFit fit = FitZeroAndGain(records, wedgePhase, Log);
  if (!fit.Ok) return false;
  CalibrateLines(*picture, records);

  THistogram16 histogram;
  const TCleanRows clean = FindCleanRows(records);
  TBlackPoints black = FindBlackPoints(*picture, geometry, histogram);

  if (largeImage) {
    Progress(OnProgress, 50, "NOAA interpolation");
    picture = InterpolateRows(*picture, (3 * h) / 2);
    if (!picture) return false;
  }

  TChannelIdentification id;
  TWedgeCounts counts;
  TIplImagePtr smoothed;
  if (FalseColourPicture) {
    id = IdentifyChannels(records, wedgePhase, Results.MinuteMarkerLine, fit, OnProgress, Log);
    Results.Identification = id;
    if (id.Complete) {
      counts = TWedgeCounts::Fit(id);
      CalibrateSensor(Sensor, id, counts);
      smoothed = MakeSmoothedCopy(*picture);
    }
  }

  SharpenPicture(*picture, largeImage, Options.Sharpen);
  // A visible channel A is stretched from its own dark space view.
  if (FalseColourPicture && id.Content != caAllSensor3) black.A = RoundToInt(id.VisibleSpaceLevel);

  Progress(OnProgress, 80, "NOAA channel split");
  TChannelAContent content = id.Content;
  int switchRow = ScaleRow(id.SwitchLine, h, picture->height);
  const TCropRows crop =
      CropNoisyRows(Options.CropNoise, clean, picture->height, h, content, switchRow, Log);
  Results.FirstCleanLine = crop.First;

  TSplitRows split;
  split.First = crop.First;
  split.Last = crop.Last;
  split.SwitchRow = switchRow;
  split.BlackA = black.A;
  split.BlackB = black.B;
  SplitChannels(*picture, split, Options, histogram, *ChannelAPicture, *ChannelBPicture);
  picture.reset();

  if (smoothed) {
    const bool fromIR = content == caAllSensor3 || Options.LuminanceFromIR;
    const int firstRow = crop.Last != 0 ? crop.First : 0;
    MakeFalseColour(fromIR ? *ChannelBPicture : *ChannelAPicture, *smoothed, firstRow, Options.Northbound,
                    Sensor, counts, TempToColourLookup,
                    {FalseColourPicture, TemperaturePicture, GreyTemperatures});
  }
  Progress(OnProgress, 100, "NOAA complete");
  return true;
}
