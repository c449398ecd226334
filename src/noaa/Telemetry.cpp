#include "noaa/Telemetry.h"
#include "formats/Median.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "noaa/NoaaImage.h"
#include "noaa/NoaaRounding.h"
#include "noaa/SignalNOAAapt.h"
#include "formats/StatisticsLog.h"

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

namespace {

// Rows of a noisy pass whose telemetry stretches are noisier than this many
// times the noise the rows show are not flat stretches of one wedge.
constexpr double NoisyRowLimit = 1.5;
// A wedge of a frame is seen when this many of its 8 rows carry signal.
constexpr int SeenWedgeRows = 6;
// Each step of the staircase must exceed its standard error this many times
// and this share of the frame's mean step.
constexpr double StepErrors = 2.0;
constexpr double StepShare = 0.4;
// A frame whose signal level, shown by channel B's space view above the zero
// level, changes by more than this share from its wedge 3 to its wedge 7
// (a pass rising or setting fast) is not used: one gain does not serve it.
constexpr double LevelChange = 0.15;
// A fit from the frames must agree with each of them: the gain within this
// share, the zero level within this many calibrated units (half a step).
constexpr double GainAgreement = 0.25;
constexpr double ZeroAgreement = 1024.0;

double MeanTelemetry(const TNoaaLineStats& r) {
  return 0.5 * (double(r.TelemetryAMean) + r.TelemetryBMean);
}

// Largest summed standard deviation of the two telemetry stretches of a row
// the fit takes: for wedge 9 and the gain wedges 7 .. 3.
struct TFitLimits {
  int32_t Zero = ZeroWedgeNoiseLimit;
  std::array<int32_t, GainWedges.size()> Gain{};
};

TFitLimits FixedLimits() {
  TFitLimits limits;
  for (size_t i = 0; i < GainWedges.size(); ++i) limits.Gain[i] = GainWedges[i].NoiseLimit;
  return limits;
}

struct TPoints {
  std::vector<double> X, V;
  int Count() const { return int(X.size()); }
  void Add(double x, double v) {
    X.push_back(x);
    V.push_back(v);
  }
};

// The zero level of every usable wedge 9 row.
TPoints ZeroPoints(std::span<const TNoaaLineStats> records, int wedgePhase,
                   const TFitLimits& limits, const std::vector<bool>& usable) {
  TPoints points;
  for (int y = 0; y < int(records.size()); ++y) {
    const TNoaaLineStats& r = records[y];
    if (!usable[size_t(y)] || !InWedgeWindow(y, wedgePhase, 0)) continue;
    if (r.TelemetryAStdDev + r.TelemetryBStdDev < limits.Zero) points.Add(y, MeanTelemetry(r));
  }
  return points;
}

// The gain of every usable row of wedges 7 .. 3 against the wedge's nominal
// height above the zero level: one point from both channels, or, when
// together they are too noisy, one from each channel quiet enough.
TPoints GainPoints(std::span<const TNoaaLineStats> records, int wedgePhase,
                   const TFitLimits& limits, const std::vector<bool>& usable,
                   const TPolynomial& zeroFit) {
  TPoints points;
  for (int y = 0; y < int(records.size()); ++y) {
    const TNoaaLineStats& r = records[y];
    if (!usable[size_t(y)]) continue;
    for (size_t i = 0; i < GainWedges.size(); ++i) {
      const TGainWedge& wedge = GainWedges[i];
      const int32_t limit = limits.Gain[i];
      if (!InWedgeWindow(y, wedgePhase, wedge.K)) continue;
      const double zero = RoundToInt(zeroFit(y));
      const auto add = [&](double level) { points.Add(y, (level - zero) / wedge.NominalHeight); };
      if (r.TelemetryAStdDev + r.TelemetryBStdDev < limit) {
        add(MeanTelemetry(r));
      } else {
        if (r.TelemetryAStdDev < limit) add(r.TelemetryAMean);
        if (r.TelemetryBStdDev < limit) add(r.TelemetryBMean);
      }
    }
  }
  return points;
}

// The fit over the whole pass: quadratics when a tenth of the rows give
// points (the zero level a straight line from 7 points up), the rows that
// carry signal judged by fixed noise limits.
TZeroAndGainFit FitPass(std::span<const TNoaaLineStats> records, int wedgePhase,
                        const std::vector<bool>& withSignal) {
  TZeroAndGainFit fit;
  const int enough = int(records.size()) / 10;
  const TFitLimits limits = FixedLimits();
  bool ok = true;
  const TPoints zero = ZeroPoints(records, wedgePhase, limits, withSignal);
  fit.ZeroPoints = zero.Count();
  if (fit.ZeroPoints >= enough) {
    fit.Zero = FitQuadratic(zero.X, zero.V);
  } else if (fit.ZeroPoints > 6) {
    fit.Zero = FitLine(zero.X, zero.V);
  } else {
    ok = false;
  }
  const TPoints gain = GainPoints(records, wedgePhase, limits, withSignal, fit.Zero);
  fit.GainPoints = gain.Count();
  fit.Gain = TPolynomial{1.0, 0.0, 0.0};
  if (fit.GainPoints >= enough) {
    fit.Gain = FitQuadratic(gain.X, gain.V);
    fit.Rows = {int(gain.X.front()), int(gain.X.back()) + 1};
  } else {
    ok = false;
    if (fit.GainPoints > 6) fit.Gain = FitLine(gain.X, gain.V);
  }
  fit.Ok = ok;
  return fit;
}

// A constant (degree 0), a straight line or a quadratic.
TPolynomial FitOfDegree(const TPoints& points, int degree) {
  if (degree >= 2) return FitQuadratic(points.X, points.V);
  if (degree == 1) return FitLine(points.X, points.V);
  double sum = 0;
  for (double v : points.V) sum += v;
  return TPolynomial{points.Count() > 0 ? sum / points.Count() : 0.0, 0.0, 0.0};
}

bool CarriesSignal(const TNoaaLineStats& r) { return r.SpaceBMean > SpaceBSignalLevel; }

// The noise the telemetry rows show: the median summed standard deviation
// of the two stretches over the rows that carry signal; 0 when none do.
int32_t TelemetryNoise(std::span<const TNoaaLineStats> records) {
  std::vector<int32_t> noise;
  noise.reserve(records.size());
  for (const TNoaaLineStats& r : records)
    if (CarriesSignal(r)) noise.push_back(r.TelemetryAStdDev + r.TelemetryBStdDev);
  if (noise.empty()) return 0;
  return MedianInPlace(noise);
}

// Wedges 1 .. 9 of one telemetry frame, each averaged over its rows.
struct TFrameStaircase {
  int FirstRow = 0;  // of wedge 1
  std::array<double, 10> Mean{};    // index 1 .. 9
  std::array<double, 10> Error{};   // standard error of the mean
  std::array<int, 10> Rows{};
  std::array<double, 10> Space{};  // mean channel B space view of the wedge's rows
  bool Seen = false;  // every wedge seen in enough rows
};

TFrameStaircase MeasureFrame(std::span<const TNoaaLineStats> records, int firstRow,
                             int32_t rowLimit) {
  TFrameStaircase frame;
  frame.FirstRow = firstRow;
  double squares = 0;
  int degrees = 0;
  frame.Seen = true;
  for (int w = 1; w <= 9; ++w) {
    double sum = 0, sumSquares = 0, space = 0;
    int n = 0;
    for (int y = firstRow + WedgeLines * (w - 1); y < firstRow + WedgeLines * w; ++y) {
      const TNoaaLineStats& r = records[size_t(y)];
      if (!CarriesSignal(r) || r.TelemetryAStdDev + r.TelemetryBStdDev >= rowLimit) continue;
      const double value = MeanTelemetry(r);
      sum += value;
      sumSquares += value * value;
      space += r.SpaceBMean;
      ++n;
    }
    frame.Rows[size_t(w)] = n;
    if (n < SeenWedgeRows) {
      frame.Seen = false;
      continue;
    }
    frame.Mean[size_t(w)] = sum / n;
    frame.Space[size_t(w)] = space / n;
    squares += std::max(0.0, sumSquares - sum * sum / n);
    degrees += n - 1;
  }
  if (!frame.Seen) return frame;
  // The spread of the rows within their wedges is the noise of one row.
  const double rowNoise = std::sqrt(squares / degrees);
  for (int w = 1; w <= 9; ++w) frame.Error[size_t(w)] = rowNoise / std::sqrt(frame.Rows[size_t(w)]);
  return frame;
}

// The grey scale shows through the noise: wedge 9 (zero modulation) below
// wedge 1, and wedges 1 .. 8 each above the one before by several standard
// errors and by a good share of the mean step.
bool StaircaseRises(const TFrameStaircase& f) {
  const auto clear = [&f](int lower, int upper, double least) {
    const double step = f.Mean[size_t(upper)] - f.Mean[size_t(lower)];
    const double error = std::hypot(f.Error[size_t(upper)], f.Error[size_t(lower)]);
    return step > StepErrors * error && step > least;
  };
  const double meanStep = (f.Mean[8] - f.Mean[1]) / 7;
  if (!(meanStep > 0) || !clear(9, 1, 0.0)) return false;
  for (int w = 1; w < 8; ++w)
    if (!clear(w, w + 1, StepShare * meanStep)) return false;
  return true;
}

// The signal level holds over the frame's gain wedges.
bool LevelSteady(const TFrameStaircase& f) {
  const double early = f.Space[3] - f.Mean[9], late = f.Space[7] - f.Mean[9];
  return early > 0 && std::fabs(late / early - 1) < LevelChange;
}

// The fit agrees with every frame it rests on: at the frame, its gain is
// within a share of the frame's own (wedges 3 .. 7 over wedge 9), and its
// zero level within half a wedge step of the frame's wedge 9.
bool FitAgreesWithFrames(const TZeroAndGainFit& fit, const std::vector<TFrameStaircase>& frames) {
  for (const TFrameStaircase& f : frames) {
    double levels = 0, heights = 0;
    for (const TGainWedge& wedge : GainWedges) {
      levels += f.Mean[size_t(9 - wedge.K / WedgeLines)] - f.Mean[9];
      heights += wedge.NominalHeight;
    }
    const double frameGain = levels / heights;
    // The middles of the gain wedges and of wedge 9.
    const double gainRow = f.FirstRow + 4.5 * WedgeLines - 0.5;
    const double zeroRow = f.FirstRow + 8.5 * WedgeLines - 0.5;
    if (!(std::fabs(fit.Gain(gainRow) / frameGain - 1) < GainAgreement)) return false;
    if (!(std::fabs(fit.Zero(zeroRow) - f.Mean[9]) < ZeroAgreement * frameGain)) return false;
  }
  return true;
}

// Below this share of the middle row's gain a row's own gain counts as
// raised by the floor.
constexpr double FlooredGainShare = 0.98;
// The fitted gain, a quadratic through the gain points, follows a pass's
// level near its peak but strays on its flanks: the rows from this share of
// the middle row's gain up.
constexpr double NearPeakGainShare = 0.8;

// A fit within the fixed limits whose gain the middle row's floor raises
// within the gain points' span on both sides of the middle row (a pass
// peaking between): the rows of that span at
// NearPeakGainShare of the middle row's gain and above; empty (First not
// below End) for any other fit.
TTrustedRows NearPeakRows(const TZeroAndGainFit& fit, double middle, int h) {
  TTrustedRows none{0, 0};
  if (fit.Noise > 0 || fit.GainPoints == 0 || !(middle > 0)) return none;
  const int first = std::max(fit.Rows.First, 0), end = std::min(fit.Rows.End, h);
  // Floored on both sides of the middle row: a gain that peaks between.
  bool flooredBefore = false, flooredAfter = false;
  TTrustedRows rows{h, 0};
  for (int y = first; y < end; ++y) {
    const double gain = fit.Gain(y);
    if (gain < FlooredGainShare * middle) (y < h / 2 ? flooredBefore : flooredAfter) = true;
    if (gain >= NearPeakGainShare * middle) rows = {std::min(rows.First, y), y + 1};
  }
  return flooredBefore && flooredAfter && rows.First < rows.End ? rows : none;
}

// Rows each side of a row whose space views give its signal level.
constexpr int LevelRows = 12;

// Each row's gain on a noisy pass. A line through a few frames does not
// follow a pass's level within them: channel B's space view, a constant
// scene level, does. Its level above zero, the median over 25 rows (minute
// markers and clicks left out), is taken against the same fit of it at the
// gain points as the gain's, so the fitted gain carries the trend and the
// space view the rest. Beyond the trusted rows the gain is held.
std::vector<float> FollowSpaceView(std::span<const TNoaaLineStats> records,
                                   const TZeroAndGainFit& fit, const TPoints& gain, int degree) {
  const int h = int(records.size());
  const TTrustedRows& rows = fit.Rows;
  std::vector<double> level(static_cast<size_t>(h), 0.0), window;
  for (int y = rows.First; y < rows.End; ++y) {
    window.clear();
    const int last = std::min(y + LevelRows, rows.End - 1);
    for (int k = std::max(y - LevelRows, rows.First); k <= last; ++k)
      window.push_back(records[size_t(k)].SpaceBMean - fit.Zero(k));
    level[size_t(y)] = MedianInPlace(window);
  }
  TPoints atGainPoints;
  for (double x : gain.X) atGainPoints.Add(x, level[size_t(x)]);
  const TPolynomial trend = FitOfDegree(atGainPoints, degree);
  std::vector<float> rowGain(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const int at = std::clamp(y, rows.First, rows.End - 1);
    const double expected = trend(at);
    const double share = expected > 0 && level[size_t(at)] > 0 ? level[size_t(at)] / expected : 1.0;
    rowGain[size_t(y)] = float(fit.Gain(at) * share);
  }
  return rowGain;
}

// A pass too noisy for the fixed limits: the fit from the rows of the frames
// whose staircase rises clearly through the noise, with the limits set by
// that noise. A looped or broken recording, whose rows do not follow the
// frame, shows no such staircase and gets no fit.
TZeroAndGainFit FitNoisyFrames(std::span<const TNoaaLineStats> records, int wedgePhase) {
  const int h = int(records.size());
  const int32_t noise = TelemetryNoise(records);
  const int32_t rowLimit = int32_t(std::lround(NoisyRowLimit * noise));
  std::vector<TFrameStaircase> frames;
  std::vector<bool> usable(size_t(h), false);
  // Wedge 1 starts 64 rows before wedge 9; frames start at every such row
  // that leaves the nine wedges inside the picture.
  int first = (wedgePhase + WedgeFrameLines / 2) % WedgeFrameLines;
  for (; first + 9 * WedgeLines <= h; first += WedgeFrameLines) {
    const TFrameStaircase frame = MeasureFrame(records, first, rowLimit);
    if (!frame.Seen || !StaircaseRises(frame) || !LevelSteady(frame)) continue;
    frames.push_back(frame);
    for (int y = first; y < std::min(first + WedgeFrameLines, h); ++y)
      usable[size_t(y)] = CarriesSignal(records[size_t(y)]);
  }
  TZeroAndGainFit fit;
  if (frames.empty()) return fit;
  TFitLimits limits;
  limits.Zero = rowLimit;
  limits.Gain.fill(rowLimit);
  // A frame fixes the levels near it: one gives constant levels, more a
  // straight line through them (a parabola through noisy frames strays
  // between and beyond them).
  const int degree = std::min(int(frames.size()) - 1, 1);
  const TPoints zero = ZeroPoints(records, wedgePhase, limits, usable);
  fit.ZeroPoints = zero.Count();
  fit.Zero = FitOfDegree(zero, degree);
  const TPoints gain = GainPoints(records, wedgePhase, limits, usable, fit.Zero);
  fit.GainPoints = gain.Count();
  fit.Gain = FitOfDegree(gain, degree);
  fit.Ok = fit.ZeroPoints > 0 && fit.GainPoints > 0;
  fit.Ok = fit.Ok && FitAgreesWithFrames(fit, frames);
  fit.Noise = noise;
  fit.Rows = {frames.front().FirstRow, std::min(frames.back().FirstRow + WedgeFrameLines, h)};
  fit.RowGain = FollowSpaceView(records, fit, gain, degree);
  return fit;
}

}  // namespace

TZeroAndGainFit FitZeroAndGain(std::span<TNoaaLineStats> records, int wedgePhase,
                               TStatisticsLog* log) {
  const int h = int(records.size());
  std::vector<bool> withSignal(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) withSignal[size_t(y)] = CarriesSignal(records[y]);
  TZeroAndGainFit fit = FitPass(records, wedgePhase, withSignal);
  if (!fit.Ok) {
    const TZeroAndGainFit noisy = FitNoisyFrames(records, wedgePhase);
    if (noisy.Ok) fit = noisy;
  }
  if (!fit.Ok && fit.GainPoints < h / 10 && log)
    log->Warn("NOAA: Poor signal, cannot determine gain for NOAA processing!");
  // A fit from noisy frames holds its levels beyond the frames, where its
  // polynomials rest on no rows.
  const auto at = [&fit](int y) {
    return fit.Noise > 0 ? std::clamp(y, fit.Rows.First, fit.Rows.End - 1) : y;
  };
  for (int y = 0; y < h; ++y) records[y].ZeroLevel = RoundToInt(fit.Zero(at(y)));
  if (!fit.RowGain.empty()) {
    for (int y = 0; y < h; ++y) records[y].Gain = fit.RowGain[size_t(y)];
    return fit;
  }
  // The gain is never let fall below its value at the middle row, so the
  // weak ends of a pass are not amplified into noise.
  const double middle = fit.Gain(at(h / 2));
  for (int y = 0; y < h; ++y) records[y].Gain = float(std::max(fit.Gain(at(y)), middle));
  const TTrustedRows nearPeak = NearPeakRows(fit, middle, h);
  if (nearPeak.First < nearPeak.End) {
    // That floor, on a pass strongest near its middle, would hold the whole
    // pass at the middle row's gain: the rows around the peak would read
    // low where the level falls, and a wedge table averaged over the pass
    // put the space view far below its level there (every colder scene
    // level beyond it, at 0 K). Near the peak each row has its own fitted
    // gain, held beyond.
    fit.GainFloored = true;
    fit.Rows = nearPeak;
    for (int y = 0; y < h; ++y)
      records[y].Gain = float(fit.Gain(std::clamp(y, nearPeak.First, nearPeak.End - 1)));
  }
  return fit;
}

}  // namespace noaa
