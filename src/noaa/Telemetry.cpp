#include "noaa/Telemetry.h"

#include <array>
#include <cmath>
#include <vector>

#include "noaa/NoaaImage.h"
#include "noaa/NoaaRounding.h"
#include "noaa/SignalNOAAapt.h"
#include "signal/StatisticsLog.h"

namespace noaa {
namespace {

// Rows lighter than this in the channel B space view (raw scale, half of the
// 14-bit white) carry a usable signal: space is cold and shows bright.
constexpr int32_t SpaceBSignalLevel = 8192;
// Largest summed noise of the two telemetry stretches of a usable wedge 9 row.
constexpr int32_t ZeroWedgeNoiseLimit = 1920;

struct TGainWedge {
  int K;                  // rows before the wedge phase where the wedge starts
  double NominalHeight;   // calibrated level of the wedge: 2048 x wedge - 64
  int32_t NoiseLimit;     // largest standard deviation of a usable stretch
};
constexpr std::array<TGainWedge, 5> GainWedges{{
    {16, 14272.0, 1000},  // wedge 7
    {24, 12224.0, 900},   // wedge 6
    {32, 10176.0, 800},   // wedge 5
    {40, 8128.0, 700},    // wedge 4
    {48, 6080.0, 600},    // wedge 3
}};

void MeasureInto(const uint16_t* row, int start, int count, int32_t& mean, int32_t& stdDev) {
  TStretchMeasure m;
  if (!MeasureStretch(row + start, count, m)) return;
  mean = m.Mean;
  stdDev = m.StdDev;
}

// First k of the largest (sign +1) or smallest (sign -1) cyclic difference
// of the folded sums, counting only differences of that sign; 0 when none.
template <size_t Period>
int StrongestStep(const std::array<int32_t, Period>& acc, int sign) {
  int best = 0;
  int32_t bestStep = 0;
  for (size_t k = 0; k < Period; ++k) {
    const int32_t d = sign * (acc[k] - acc[(k + Period - 1) % Period]);
    if (d > bestStep) {
      bestStep = d;
      best = int(k);
    }
  }
  return best;
}

}  // namespace

bool MeasureStretch(const uint16_t* samples, int count, TStretchMeasure& result) {
  if (count < 1) return false;
  // Single-precision sums in column order, as the measures are defined.
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) sum += float(samples[i]);
  const int32_t mean = RoundToInt(sum / float(count));
  float squares = 0.0f;
  for (int i = 0; i < count; ++i) {
    const float d = float(samples[i]) - float(mean);
    squares += d * d;
  }
  result.Mean = mean;
  result.StdDev = RoundToInt(std::sqrt(squares / float(count)));
  return true;
}

void MeasureLineStats(const IplImage& picture, const TAptGeometry& g,
                      std::span<TNoaaLineStats> records) {
  const int rows = std::min<int>(picture.height, int(records.size()));
  for (int y = 0; y < rows; ++y) {
    const uint16_t* row = Row16(picture, y);
    TNoaaLineStats& r = records[y];
    MeasureInto(row, g.SpaceAStart, g.SpaceWidth, r.SpaceAMean, r.SpaceAStdDev);
    MeasureInto(row, g.TelemetryAStart, g.SyncWidth, r.TelemetryAMean, r.TelemetryAStdDev);
    MeasureInto(row, g.SpaceBStart, g.SpaceWidth, r.SpaceBMean, r.SpaceBStdDev);
    MeasureInto(row, g.TelemetryBStart, g.SyncWidth, r.TelemetryBMean, r.TelemetryBStdDev);
  }
}

int FindWedgePhase(std::span<const TNoaaLineStats> records) {
  std::array<int32_t, WedgeFrameLines> acc{};
  const size_t rows = (records.size() / WedgeFrameLines) * WedgeFrameLines;
  for (size_t y = 0; y < rows; ++y)
    acc[y % WedgeFrameLines] += records[y].TelemetryAMean + records[y].TelemetryBMean;
  // The drop from the brightest wedge (8) to the zero-modulation wedge (9).
  return StrongestStep(acc, -1);
}

int FindMinuteMarkers(std::span<const TNoaaLineStats> records) {
  std::array<int32_t, MinuteMarkerPeriod> acc{};
  const size_t rows = (records.size() / MinuteMarkerPeriod) * MinuteMarkerPeriod;
  for (size_t y = 0; y < rows; ++y)
    acc[y % MinuteMarkerPeriod] += records[y].SpaceAMean + records[y].SpaceBMean;
  return StrongestStep(acc, +1);
}

bool InWedgeWindow(int y, int wedgePhase, int k) {
  const int offset = y - wedgePhase + k;
  if (offset < 0) return false;
  return offset % WedgeFrameLines < WedgeLines;
}

TZeroAndGainFit FitZeroAndGain(std::span<TNoaaLineStats> records, int wedgePhase,
                               TStatisticsLog* log) {
  TZeroAndGainFit fit;
  const int h = int(records.size());
  const int enough = h / 10;
  std::vector<double> x, v;
  x.reserve(2 * size_t(h));
  v.reserve(2 * size_t(h));

  // Zero level from wedge 9, the zero-modulation reference.
  bool ok = true;
  for (int y = 0; y < h; ++y) {
    const TNoaaLineStats& r = records[y];
    if (!InWedgeWindow(y, wedgePhase, 0) || r.SpaceBMean <= SpaceBSignalLevel) continue;
    if (r.TelemetryAStdDev + r.TelemetryBStdDev >= ZeroWedgeNoiseLimit) continue;
    x.push_back(y);
    v.push_back(0.5 * r.TelemetryAMean + 0.5 * r.TelemetryBMean);
  }
  fit.ZeroPoints = int(x.size());
  if (fit.ZeroPoints >= enough) {
    fit.Zero = FitQuadratic(x, v);
  } else if (fit.ZeroPoints > 6) {
    fit.Zero = FitLine(x, v);
  } else {
    ok = false;
  }
  for (int y = 0; y < h; ++y) records[y].ZeroLevel = RoundToInt(fit.Zero(y));

  // Gain from the grey-scale wedges 7 .. 3 against their nominal heights.
  x.clear();
  v.clear();
  for (int y = 0; y < h; ++y) {
    const TNoaaLineStats& r = records[y];
    if (r.SpaceBMean <= SpaceBSignalLevel) continue;
    for (const TGainWedge& wedge : GainWedges) {
      if (!InWedgeWindow(y, wedgePhase, wedge.K)) continue;
      const double zero = r.ZeroLevel;
      if (r.TelemetryAStdDev + r.TelemetryBStdDev < wedge.NoiseLimit) {
        x.push_back(y);
        v.push_back((0.5 * (double(r.TelemetryAMean) + r.TelemetryBMean) - zero) /
                    wedge.NominalHeight);
      } else {
        if (r.TelemetryAStdDev < wedge.NoiseLimit) {
          x.push_back(y);
          v.push_back((r.TelemetryAMean - zero) / wedge.NominalHeight);
        }
        if (r.TelemetryBStdDev < wedge.NoiseLimit) {
          x.push_back(y);
          v.push_back((r.TelemetryBMean - zero) / wedge.NominalHeight);
        }
      }
    }
  }
  fit.GainPoints = int(x.size());
  fit.Gain = TPolynomial{1.0, 0.0, 0.0};
  if (fit.GainPoints >= enough) {
    fit.Gain = FitQuadratic(x, v);
  } else {
    if (log) log->Warn("NOAA: Poor signal, cannot determine gain for NOAA processing!");
    ok = false;
    if (fit.GainPoints > 6) fit.Gain = FitLine(x, v);
  }
  // The gain is never let fall below its value at the middle row, so the
  // weak ends of a pass are not amplified into noise.
  const double middle = fit.Gain(h / 2);
  for (int y = 0; y < h; ++y) records[y].Gain = float(std::max(fit.Gain(y), middle));
  fit.Ok = ok;
  return fit;
}

}  // namespace noaa
