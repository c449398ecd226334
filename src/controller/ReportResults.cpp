// The run report's account of the pictures a post-processing made, and of
// the NOAA results behind them.

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "controller/ProcessingController.h"
#include "formats/Median.h"
#include "controller/Readouts.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/SignalNOAAapt.h"

namespace {

constexpr double AbsoluteZeroCelsius = -273.15;

const char* ChannelAContentName(noaa::TChannelAContent content) {
  switch (content) {
    case noaa::caAllSensor2: return "all-sensor-2";
    case noaa::caAllSensor3: return "all-sensor-3";
    case noaa::caSensor2Then3: return "sensor-2-then-3";
    case noaa::caSensor3Then2: return "sensor-3-then-2";
  }
  return "";
}

const char* SensorModelName(TSensorModel model) {
  switch (model) {
    case smNOAA12: return "NOAA 12";
    case smNOAA14: return "NOAA 14";
    case smNOAA15: return "NOAA 15";
    default: return "unknown";
  }
}


// The SNR along the pass: the median of each of up to SnrSlices equal runs
// of lines, rounded to a tenth of a dB (a plot's worth, not every line).
constexpr size_t SnrSlices = 64;

std::vector<double> SnrAlongPass(const std::vector<double>& snr) {
  std::vector<double> along;
  const size_t slices = std::min(SnrSlices, snr.size());
  for (size_t i = 0; i < slices; ++i) {
    std::vector<double> slice(snr.begin() + std::ptrdiff_t(i * snr.size() / slices),
                              snr.begin() + std::ptrdiff_t((i + 1) * snr.size() / slices));
    along.push_back(std::round(MedianInPlace(slice) * 10.0) / 10.0);
  }
  return along;
}

std::vector<double> Wedges(const noaa::TWedgeLevels& levels) {
  return {levels.begin() + 1, levels.end()};  // index 0 is unused
}

// A channel's line: 39 words of sync and 47 of space view, then the 909
// words of the scene, then 45 of telemetry; 1040 in all.
constexpr int ChannelWords = 1040;
constexpr int SceneFirstWord = 86;
constexpr int SceneEndWord = 995;

// The temperatures of the scene in the temperature picture (one channel
// wide, turned like the channels when northbound): the space view, sync and
// wedges beside it are no part of the scene. A level beyond the
// calibration's reach (no radiance left) reads absolute zero: it says
// nothing about the scene either and is left out. The percentiles are there
// because a few noisy or sharpened pixels decide the extremes.
std::optional<TReportTemperatures> SceneTemperatures(const TExtBitmap& picture,
                                                     const std::array<double, 256>& temperatures,
                                                     bool northbound) {
  if (picture.Empty()) return std::nullopt;
  const int w = picture.Width();
  int first = int(int64_t(w) * SceneFirstWord / ChannelWords);
  int end = int(int64_t(w) * SceneEndWord / ChannelWords);
  if (northbound) std::tie(first, end) = std::pair{w - end, w - first};
  std::array<int64_t, 256> counts{};
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* row = picture.ScanLine(y);
    for (int x = first; x < end; ++x) ++counts[row[x]];
  }
  // (temperature, pixels) from cold to warm.
  std::vector<std::pair<double, int64_t>> levels;
  int64_t total = 0;
  for (size_t level = 0; level < counts.size(); ++level) {
    if (counts[level] == 0 || temperatures[level] <= AbsoluteZeroCelsius) continue;
    levels.emplace_back(temperatures[level], counts[level]);
    total += counts[level];
  }
  if (levels.empty()) return std::nullopt;
  std::sort(levels.begin(), levels.end());
  // The temperature below which lie no more than `share` of the pixels.
  auto percentile = [&](double share) {
    const int64_t rank = int64_t(share * double(total));
    int64_t below = 0;
    for (const auto& [t, n] : levels) {
      below += n;
      if (below > rank) return t;
    }
    return levels.back().first;
  };
  TReportTemperatures result;
  result.Min = levels.front().first;
  result.Max = levels.back().first;
  result.Percentile1 = percentile(0.01);
  result.Percentile99 = percentile(0.99);
  return result;
}

}  // namespace

void TProcessingController::ReportResults() {
  FReport.PictureWidth.reset();
  FReport.PictureHeight.reset();
  FReport.Noaa.reset();
  if (!FPictures.Main.Empty()) {
    FReport.PictureWidth = FPictures.Main.Width();
    FReport.PictureHeight = FPictures.Main.Height();
  }
  if (!FSource.IsNoaa) return;

  TReportNoaa noaa;
  noaa.SensorModel = SensorModelName(FRun.Decoder().GetSensorModel());
  const noaa::TChannelIdentification& id = FRun.Decoder().NoaaResults().Identification;
  if (id.Complete) {
    noaa.ChannelA = ChannelAContentName(id.Content);
    if (id.SwitchLine >= 0) noaa.SwitchLine = id.SwitchLine;
    noaa.WedgesA = Wedges(id.WedgeA);
    noaa.WedgesB = Wedges(id.WedgeB);
  }

  const int32_t count = FRun.Decoder().RecordCount();
  const TNoaaLineStats* records = FRun.Decoder().Records();
  noaa.TelemetryLines = records ? count : 0;
  noaa.MinuteMarkerLine = FRun.Decoder().MinuteMarkerLine();
  noaa.FirstCleanLine = FRun.Decoder().FirstCleanLine();
  if (records && count > 0) {
    std::vector<double> zero, gain, snr;
    for (int32_t i = 0; i < count; ++i) {
      zero.push_back(records[i].ZeroLevel);
      gain.push_back(records[i].Gain);
      snr.push_back(SnrDecibels(records[i].SpaceBStdDev));
    }
    noaa.MedianZeroLevel = MedianInPlace(zero);
    noaa.MedianGain = MedianInPlace(gain);
    const auto [low, high] = std::minmax_element(snr.begin(), snr.end());
    noaa.SnrDecibels = TReportRange{*low, *high};
    noaa.SnrAlongPassDecibels = SnrAlongPass(snr);
    noaa.MedianSnrDecibels = MedianInPlace(snr);
  }
  noaa.TemperatureCelsius =
      SceneTemperatures(FPictures.Temperature, FPictures.GreyTemperatures, FOptions.Northbound);
  FReport.Noaa = std::move(noaa);
}
