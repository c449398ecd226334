#pragma once

// A wave path run measured against the synthesizer's ground truth: where the
// decoder's rows start on the recording's own clock, how the main picture
// matches the scene, and how the NOAA temperature picture matches the
// thermal scene.

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Measure.h"
#include "Synth.h"
#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"

namespace testsupport {

// The decoder's row starts in samples of the recording as it was written:
// the stream it decoded was converted from headerRate to 11025 Hz and, when
// its clock was corrected, resampled from the measured rate to 11025 Hz.
inline std::vector<double> RecordingRowStarts(TProcessingController& c, int headerRate) {
  const double corrected = c.DecodeRun().Result().CorrectedFromRate > 0 ? c.DecodeRun().Result().CorrectedFromRate / 11025.0 : 1.0;
  const double scale = corrected * headerRate / 11025.0;
  std::vector<double> starts = c.DecodeRun().Decoder().RowStarts();
  for (double& s : starts) s *= scale;
  return starts;
}

// The main picture (no large image, no noise crop) against the scene.
inline synth::SceneFit MainPictureFit(TProcessingController& c, const synth::Truth& truth,
                                      int headerRate) {
  const std::vector<double> starts = RecordingRowStarts(c, headerRate);
  const synth::LinePlacement placement = synth::MeasurePlacement(truth, starts);
  const TExtBitmap& main = c.Pictures().Main;
  synth::DecodedPicture picture;
  picture.Width = main.Width();
  picture.Height = main.Height();
  picture.Pixel = [&main](int x, int y) { return double(main.ScanLine(y)[x]); };
  const double corrected = c.DecodeRun().Result().CorrectedFromRate > 0 ? c.DecodeRun().Result().CorrectedFromRate / 11025.0 : 1.0;
  picture.SamplesAcross = c.DecodeRun().Decoder().RowSpan() * corrected * headerRate / 11025.0;
  picture.FirstLine = placement.FirstLine;
  picture.Offset = placement.Offset;
  return synth::CompareWithScene(truth, picture);
}

// The main picture (at the recording's own rate, no large image, no noise
// crop) against the scene at the offset where they match best: the rows'
// content lags their starts by the detector's delay.
inline synth::SceneFit MainPictureBestFit(TProcessingController& c,
                                          const synth::Recording& recording) {
  const TSatelliteVideoDecoder& decoder = c.DecodeRun().Decoder();
  const IplImage* raw = decoder.RawPicture();
  const TExtBitmap& main = c.Pictures().Main;
  if (!raw || main.Empty()) return {};
  const int64_t frames = int64_t(recording.Samples.size());
  synth::PlacementOptions options;
  options.UsableSamples = frames / 8192 * 8192 - decoder.KeepBack();
  options.MaxRows = int(2 * frames / 11025) - 2;
  const synth::LinePlacement placement =
      synth::MeasurePlacement(recording.Truth, decoder.RowStarts(), options);
  synth::DecodedPicture rawView;
  rawView.Width = raw->width;
  rawView.Height = raw->height;
  rawView.SamplesAcross = decoder.RowSpan();
  rawView.FirstLine = placement.FirstLine;
  rawView.Pixel = [raw](int x, int y) { return double(Row16(*raw, y)[x]); };
  // The content lags the row starts by the detector's delay: up to 63
  // samples (127 taps).
  synth::CompareWithSceneBestOffset(recording.Truth, rawView, placement.Offset - 70,
                                    placement.Offset + 5);
  synth::DecodedPicture mainView = rawView;
  mainView.Width = main.Width();
  mainView.Height = main.Height();
  mainView.Pixel = [&main](int x, int y) { return double(main.ScanLine(y)[x]); };
  return synth::CompareWithSceneBestOffset(recording.Truth, mainView, rawView.Offset - 3,
                                           rawView.Offset + 3);
}

// The main picture against the words as sent, over the whole line (rows
// placed as MainPictureBestFit places them).
inline synth::SentFit MainPictureAgainstSent(TProcessingController& c,
                                             const synth::Recording& recording) {
  const TSatelliteVideoDecoder& decoder = c.DecodeRun().Decoder();
  const TExtBitmap& main = c.Pictures().Main;
  if (main.Empty()) return {};
  const int64_t frames = int64_t(recording.Samples.size());
  synth::PlacementOptions options;
  options.UsableSamples = frames / 8192 * 8192 - decoder.KeepBack();
  options.MaxRows = int(2 * frames / 11025) - 2;
  synth::DecodedPicture view;
  view.Width = main.Width();
  view.Height = main.Height();
  view.FirstLine = synth::MeasurePlacement(recording.Truth, decoder.RowStarts(), options).FirstLine;
  view.Pixel = [&main](int x, int y) { return double(main.ScanLine(y)[x]); };
  return synth::CompareWithSent(recording.Truth, view);
}

struct TTemperatureMatch {
  std::map<int, double> MeanError;  // C, per scene level with 100 pixels or more
  double WorstMean = 99;            // C: the largest of them
  // Correlation of each channel picture with its scene at that place.
  double ChannelA = 0, ChannelB = 0;
};

// Correlation of a channel picture with a scene placed at (column, row) of
// it, on every ninth picture row from firstRow + 20 below endRow - 20.
inline double ChannelCorrelation(const TExtBitmap& channel, const synth::Image& scene, int column,
                                 int row, int firstRow, int endRow) {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
  const int last = std::min(channel.Height(), endRow) - 20;
  for (int y = std::max(firstRow, 0) + 20; y + row < scene.Height - 2 && y < last; y += 9)
    for (int x = 0; x < scene.Width && column + x < channel.Width(); x += 3) {
      const double a = channel.ScanLine(y)[column + x], b = scene.At(x, y + row);
      sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, n += 1;
    }
  return (n * sab - sa * sb) / std::sqrt((n * saa - sa * sa) * (n * sbb - sb * sb));
}

// The temperature picture against the thermal scene at the pixels whose
// 11 x 5 neighbourhood in the scene has one level, on the picture's rows
// from firstRow up to endRow; the picture's place over the scene is the one
// where channel B agrees with it best.
inline TTemperatureMatch TemperatureMatch(TProcessingController& c, const synth::Truth& truth,
                                          int firstRow = 0, int endRow = 1 << 30) {
  const synth::Image& scene = truth.PictureB;
  const TExtBitmap& channel = c.Pictures().ChannelB;
  const TExtBitmap& temperatures = c.Pictures().Temperature;
  TTemperatureMatch match;
  if (channel.Empty() || temperatures.Empty() || scene.Width == 0) return match;
  int bestColumn = 0, bestRow = 0;
  double best = -2;
  for (int row = -2; row <= 6; ++row)
    for (int column = 60; column <= 100; ++column) {
      const double r = ChannelCorrelation(channel, scene, column, row, firstRow, endRow);
      if (r > best) best = r, bestColumn = column, bestRow = row;
    }
  match.ChannelB = best;
  match.ChannelA =
      ChannelCorrelation(c.Pictures().ChannelA, truth.Picture, bestColumn, bestRow, firstRow, endRow);
  std::map<int, std::pair<double, int>> byLevel;
  const int rows = std::min({scene.Height - bestRow, temperatures.Height(), endRow + 10});
  for (int y = std::max(firstRow, 0) + 10; y < rows - 10; y += 2)
    for (int x = 6; x < scene.Width - 6 && bestColumn + x < temperatures.Width(); ++x) {
      const uint8_t level = scene.At(x, y + bestRow);
      bool uniform = true;
      for (int dy = -2; dy <= 2 && uniform; ++dy)
        for (int dx = -5; dx <= 5 && uniform; ++dx) uniform = scene.At(x + dx, y + bestRow + dy) == level;
      if (!uniform) continue;
      const double shown = c.Pictures().GreyTemperatures[temperatures.ScanLine(y)[bestColumn + x]];
      byLevel[level].first += shown - (truth.KelvinOfLevel(level) - 273.15);
      ++byLevel[level].second;
    }
  match.WorstMean = 0;
  for (const auto& [level, sum] : byLevel) {
    if (sum.second < 100) continue;
    match.MeanError[level] = sum.first / sum.second;
    match.WorstMean = std::max(match.WorstMean, std::abs(sum.first / sum.second));
  }
  return match;
}

}  // namespace testsupport
