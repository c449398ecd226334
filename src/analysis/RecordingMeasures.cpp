#include "analysis/RecordingMeasures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/AnalysisPosition.h"
#include "analysis/EnvelopeStretch.h"

namespace {

// Level: stretches of two seconds at evenly spread places, the percentile of
// their envelope values taken as the peak level. One sample in a hundred may
// be a click or an overshoot without moving it.
constexpr int LevelStretches = 16;
constexpr double LevelStretchSeconds = 2.0;
constexpr double PeakPercentile = 0.99;

// Clock: the matched window, the lags searched about each prediction and the
// share of the recording at either end left out (a pass's weak start and end).
constexpr double MatchSeconds = 2.0;
constexpr int32_t SearchLags = 4;
constexpr double EndShare = 0.05;
// A match must stand out at least this much (correlation coefficient) to be
// trusted; picture content differs from second to second, the line structure
// does not.
constexpr double MinimumMatch = 0.1;
// An envelope that varies by less than this share of its mean carries no
// lines: a steady carrier, whose detector ripple alone would match at any
// lag that is a whole number of the ripple's periods.
constexpr double MinimumEnvelopeVariation = 0.01;

// Pearson correlation of a and b (equal lengths).
double Correlation(std::span<const float> a, std::span<const float> b) {
  const size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0.0;
  double ma = 0.0, mb = 0.0;
  for (size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= double(n);
  mb /= double(n);
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double x = a[i] - ma, y = b[i] - mb;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Standard deviation of values over their mean; 0 for a mean of 0 or less.
double RelativeDeviation(std::span<const float> values) {
  if (values.empty()) return 0.0;
  double mean = 0.0;
  for (float v : values) mean += v;
  mean /= double(values.size());
  if (mean <= 0.0) return 0.0;
  double sum = 0.0;
  for (float v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / double(values.size())) / mean;
}

struct TMatch {
  bool Found = false;
  double Lag = 0.0;  // from the target's first sample, interpolated
};

// Where reference fits target best, among lags 0 .. target.size() -
// reference.size(); not found when the best lies at an end of the range or
// does not stand out.
TMatch BestMatch(std::span<const float> reference, std::span<const float> target) {
  TMatch match;
  if (target.size() < reference.size() + 3) return match;
  const size_t lags = target.size() - reference.size() + 1;
  std::vector<double> c(lags);
  for (size_t j = 0; j < lags; ++j) c[j] = Correlation(reference, target.subspan(j, reference.size()));
  const size_t best = size_t(std::max_element(c.begin(), c.end()) - c.begin());
  if (best == 0 || best + 1 == lags || c[best] < MinimumMatch) return match;
  // Vertex of the parabola through the peak and its neighbours.
  const double curvature = c[best - 1] - 2.0 * c[best] + c[best + 1];
  const double shift = curvature < 0.0 ? 0.5 * (c[best - 1] - c[best + 1]) / curvature : 0.0;
  match.Found = true;
  match.Lag = double(best) + std::clamp(shift, -0.5, 0.5);
  return match;
}

}  // namespace

TSignalLevel MeasureSignalLevel(const TAnalysisInput& input, int32_t sampleRate,
                                int32_t totalSamples) {
  TSignalLevel level;
  const int64_t started = PerformanceCounter();
  const int32_t stretch = int32_t(LevelStretchSeconds * sampleRate);
  TEnvelopeStretches envelope(input, sampleRate);
  std::vector<float> values;
  values.reserve(size_t(LevelStretches) * size_t(stretch));
  for (int i = 0; i < LevelStretches; ++i) {
    const double position = (i + 0.5) / LevelStretches;
    const auto read = envelope.Read(StretchStart(totalSamples, stretch, position), stretch);
    values.insert(values.end(), read.begin(), read.end());
  }
  if (!values.empty()) {
    const auto at = values.begin() + std::ptrdiff_t(double(values.size() - 1) * PeakPercentile);
    std::nth_element(values.begin(), at, values.end());
    level.PeakLevel = std::max(0.0f, *at);
  }
  level.ElapsedSeconds = TicksToSeconds(PerformanceCounter() - started);
  return level;
}

TClockMeasurement RefineSamplingRate(const TAnalysisInput& input, int32_t sampleRate,
                                     int32_t totalSamples, double coarseRate) {
  TClockMeasurement result;
  result.Rate = coarseRate;
  const int64_t started = PerformanceCounter();
  const int32_t window = int32_t(MatchSeconds * sampleRate);
  const int32_t first = int32_t(totalSamples * EndShare);
  const int32_t limit = totalSamples - first;  // no stretch reaches beyond it
  if (coarseRate <= 0.0 || first + window + coarseRate + SearchLags >= limit) return result;

  TEnvelopeStretches envelope(input, sampleRate);
  const auto readReference = envelope.Read(first, window);
  const std::vector<float> reference(readReference.begin(), readReference.end());
  if (reference.size() < size_t(window)) return result;
  if (RelativeDeviation(reference) < MinimumEnvelopeVariation) return result;

  double rate = coarseRate;
  int64_t seconds = 1;
  int64_t longest = int64_t((limit - window - SearchLags - first) / coarseRate);
  for (;;) {
    const double predicted = first + double(seconds) * rate;
    const int32_t from = int32_t(std::lround(predicted)) - SearchLags;
    const TMatch match = BestMatch(reference, envelope.Read(from, window + 2 * SearchLags));
    if (!match.Found) break;
    rate = (from + match.Lag - first) / double(seconds);
    result.Rate = rate;
    result.BaselineSeconds = double(seconds);
    if (seconds == longest) break;
    seconds = std::min(seconds * 2, longest);
  }
  result.ElapsedSeconds = TicksToSeconds(PerformanceCounter() - started);
  return result;
}

TLineStartFit FitLineStarts(std::span<const double> rowStarts, double samplesPerLine,
                            int32_t linesPerSecond) {
  TLineStartFit fit;
  if (rowStarts.size() < 3 || samplesPerLine <= 0.0) return fit;
  // Line numbers from the gaps between rows: a gap of two lines means a
  // line was lost; one under half a line, a start found twice.
  std::vector<double> line(rowStarts.size(), 0.0);
  std::vector<bool> used(rowStarts.size(), true);
  for (size_t i = 1; i < rowStarts.size(); ++i) {
    const double lines = std::round((rowStarts[i] - rowStarts[i - 1]) / samplesPerLine);
    if (lines < 1.0) used[i] = false;
    line[i] = line[i - 1] + std::max(lines, 0.0);
  }
  double slope = samplesPerLine, intercept = rowStarts[0], rms = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < rowStarts.size(); ++i) {
      if (!used[i]) continue;
      n += 1;
      sx += line[i];
      sy += rowStarts[i];
      sxx += line[i] * line[i];
      sxy += line[i] * rowStarts[i];
    }
    const double d = n * sxx - sx * sx;
    if (n < 3 || d <= 0.0) return fit;
    slope = (n * sxy - sx * sy) / d;
    intercept = (sy - slope * sx) / n;
    double sum = 0.0;
    for (size_t i = 0; i < rowStarts.size(); ++i)
      if (used[i]) sum += std::pow(rowStarts[i] - intercept - slope * line[i], 2);
    rms = std::sqrt(sum / n);
    fit.Rows = int32_t(n);
    // The refit leaves out rows that did not start on their sync.
    const double keep = std::max(3.0 * rms, 2.0);
    for (size_t i = 0; i < rowStarts.size(); ++i)
      if (used[i] && std::abs(rowStarts[i] - intercept - slope * line[i]) > keep) used[i] = false;
  }
  fit.Rate = slope * linesPerSecond;
  fit.ResidualRms = rms;
  return fit;
}
