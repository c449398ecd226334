#include "decoder/ReferenceLevels.h"
#include "formats/Median.h"
#include "formats/DecodeFormats.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "decoder/Grey16Image.h"
#include "decoder/StretchStats.h"

namespace {

int32_t Round(double value) { return int32_t(std::nearbyint(value)); }

// NOAA APT words per second: the line has 2080 words at 2 lines per second.
// Words of the channel B sync (seven pulses of 832 pulses per second).
constexpr int32_t SyncBWords = 39;

// A dark run at h: avg[h], avg[h + step], ... avg[h + 5 step] all below the
// sync level (step -Q looks back, +Q forward). With wrap, indices are taken
// modulo W; without it, a run reaching outside the line does not count.
bool DarkRun(const float* avg, int32_t width, int32_t h, int32_t step, float level, bool wrap) {
  for (int32_t k = 0; k <= 5; ++k) {
    int64_t i = int64_t(h) + int64_t(k) * step;
    if (wrap) {
      i %= width;
      if (i < 0) i += width;
    } else if (i < 0 || i >= width) {
      return false;
    }
    if (!(avg[i] < level)) return false;
  }
  return true;
}

// The first h from `from` upward with a dark run; -1 when none.
int32_t FirstDarkRunUpward(const float* avg, int32_t width, int32_t from, int32_t step,
                           float level) {
  for (int32_t h = std::max(from, 0); h < width; ++h)
    if (DarkRun(avg, width, h, step, level, false)) return h;
  return -1;
}

void LogEstimatedWedge(TStatisticsLog* log, const char* first) {
  if (!log) return;
  log->Add(first);
  log->Add(EstimatedWedgeLine1);
  log->Add(EstimatedWedgeLine2);
}

// Over all rows whose stretch (from, count) has a standard deviation below
// the limit: the largest and smallest means (N up from its value, O down
// from its value); returns how many rows qualified.
int32_t QuietStretchExtremes(const IplImage& picture, int32_t from, int32_t count, int32_t limit,
                             int32_t& highest, int32_t& lowest) {
  int32_t qualified = 0;
  for (int32_t r = 0; r < picture.height; ++r) {
    const TStretchStats stats = MeasureStretch(Row16(picture, r), picture.width, from, count);
    if (stats.StdDev < limit) {
      highest = std::max(highest, stats.Mean);
      lowest = std::min(lowest, stats.Mean);
      ++qualified;
    }
  }
  return qualified;
}

// The white and black levels of a reference that is steady on most rows:
// rows steadier than the first limit; if fewer than a quarter of the rows
// are, the rows steadier than the second limit as well.
void SteadyLevels(const IplImage& picture, int32_t from, int32_t count, int32_t limit,
                  int32_t wideLimit, TReferenceStretches& ref) {
  ref.N = 0;
  ref.O = 100000;
  if (QuietStretchExtremes(picture, from, count, limit, ref.N, ref.O) < picture.height / 4)
    QuietStretchExtremes(picture, from, count, wideLimit, ref.N, ref.O);
}

// Rows averaged together for the levels of a noisy telemetry stretch: a
// wedge lasts 8 rows, so 5 in a row lie within one wedge at most phases.
constexpr int32_t NoisyLevelRows = 5;
// Wedge 8 (white) and wedge 9 (zero modulation) each fill 4 of the 128
// row positions whose 5-row averages lie wholly inside a wedge.
constexpr int32_t ExtremeShare = 32;
// Rows noisier than this many times the median row, struck by clicks of an
// FM receiver below its threshold or by interference, are left out. (One and
// a half times left out the white wedge of a recording at a CNR of 5 dB
// through the full detector band: white came out at half its level.)
constexpr double NoisyRowLimit = 5.0;

// The white and black levels of the NOAA telemetry stretch where noise
// leaves too few rows within the fixed limit: every run of 5 consecutive
// rows none of which is much noisier than the median row is averaged, and
// white and black are the medians of the highest and lowest 32nd of those
// averages, not extremes of noisy means. False when no run qualifies.
bool NoisyTelemetryLevels(const IplImage& picture, int32_t from, int32_t count,
                          TReferenceStretches& ref) {
  const size_t rows = size_t(std::max(picture.height, 0));
  std::vector<TStretchStats> stats(rows);
  std::vector<int32_t> noise(rows);
  for (size_t r = 0; r < rows; ++r) {
    stats[r] = MeasureStretch(Row16(picture, int32_t(r)), picture.width, from, count);
    noise[r] = stats[r].StdDev;
  }
  if (rows < size_t(NoisyLevelRows)) return false;
  const double limit = NoisyRowLimit * MedianInPlace(noise);
  std::vector<double> averages;
  averages.reserve(rows);
  for (size_t r = 0; r + NoisyLevelRows <= rows; ++r) {
    double sum = 0;
    bool quiet = true;
    for (size_t k = r; k < r + NoisyLevelRows && quiet; ++k) {
      quiet = stats[k].StdDev <= limit;
      sum += stats[k].Mean;
    }
    if (quiet) averages.push_back(sum / NoisyLevelRows);
  }
  if (averages.empty()) return false;
  std::sort(averages.begin(), averages.end());
  const size_t share = std::max<size_t>(1, averages.size() / ExtremeShare);
  ref.N = Round(averages[averages.size() - 1 - share / 2]);
  ref.O = Round(averages[share / 2]);
  return true;
}

// Sum over rows of the stretch means, div rows.
int32_t MeanOfStretchMeans(const IplImage& picture, int32_t from, int32_t count) {
  int64_t sum = 0;
  for (int32_t r = 0; r < picture.height; ++r)
    sum += StretchMean(Row16(picture, r), picture.width, from, count);
  return picture.height > 0 ? int32_t(sum / picture.height) : 0;
}

void LocateMeteor(const float* avg, const TAverageLineMeasures& m, int32_t rate,
                  TStatisticsLog* log, TReferenceStretches& ref) {
  const int32_t w = m.Width, q = m.QuarterCycle;
  ref.L = Round(0.0274 * rate);
  int32_t h = FirstDarkRunUpward(avg, w, m.SyncLength / 2 + 1, -q, m.SyncLevel);
  if (h < 0) h = w;  // ran off the line: not found
  ref.H = h;
  ref.M = ref.H - 1;
  ref.J = ref.M - 3 * q;
  if (ref.H > w / 2) {
    ref.H = w * 49 / 500;
    LogEstimatedWedge(log, MeteorWedgeNotFound);
  }
}

// Resurs and Okean: the wedge searched from the line's end downward, no
// lower than the middle; false when it falls back to 462/500 of the line.
void LocateWedgeFromTheEnd(const float* avg, const TAverageLineMeasures& m, TStatisticsLog* log,
                           TReferenceStretches& ref) {
  const int32_t w = m.Width;
  for (int32_t h = w - ref.L - 1; h >= w / 2; --h) {
    if (DarkRun(avg, w, h, m.QuarterCycle, m.SyncLevel, true)) {
      ref.H = h;
      return;
    }
  }
  ref.H = w * 462 / 500;
  LogEstimatedWedge(log, WedgeNotFound);
}

void LocateResurs(const float* avg, const TAverageLineMeasures& m, int32_t rate,
                  TStatisticsLog* log, TReferenceStretches& ref) {
  ref.L = Round(0.0295 * rate);
  LocateWedgeFromTheEnd(avg, m, log, ref);
  ref.M = ref.H + 2 * m.QuarterCycle;
  ref.J = ref.M - 6 * m.QuarterCycle;
}

// Okean's reference is one piano-key stretch a fixed time after the wedge
// edge, wrapping into the start of the line.
void LocateOkean(const IplImage& picture, const float* avg, const TAverageLineMeasures& m,
                 int32_t rate, TStatisticsLog* log, TReferenceStretches& ref) {
  constexpr double KeySeconds = 0.01624;
  const int32_t w = m.Width;
  ref.L = 0;
  LocateWedgeFromTheEnd(avg, m, log, ref);
  ref.J = int32_t((int64_t(Round(0.0465 * rate)) + ref.H + Round(0.05 * KeySeconds * rate) + w) % w);
  ref.L = Round(0.9 * KeySeconds * rate);
  ref.H = ref.J;
  ref.M = ref.J + ref.L;
  SteadyLevels(picture, ref.H, ref.L, 400, 1600, ref);
  if (float(ref.N) < m.SyncLevel) ref.N = Round(3.0 * m.SyncLevel);
}

void LocateNoaa(const IplImage& picture, const float* avg, const TAverageLineMeasures& m,
                int32_t rate, TStatisticsLog* log, TReferenceStretches& ref) {
  const int32_t q = m.QuarterCycle;
  const int32_t syncWords = SyncBWords * rate / AptWordsPerSecond;
  // Space A follows the sync A; without a dark run its nominal start serves.
  const int32_t j = FirstDarkRunUpward(avg, m.Width, m.SyncLength / 2 + 1, q, m.SyncLevel);
  ref.J = (j >= 0 ? j : syncWords) + 2;
  ref.M = ref.J + 10 * q - 3;

  const int32_t syncB = FindNoaaSyncB(avg, m.Width, m.Mean, rate);
  if (syncB < 0) {
    // Without the telemetry stretch, white is the brightest mean column and
    // black the mean of space A.
    ref.L = syncWords;
    ref.H = 0;
    ref.N = m.MaxVideo;
    double sum = 0;
    int32_t count = 0;
    for (int32_t i = std::max(ref.J, 0); i <= std::min(ref.M, m.Width - 1); ++i, ++count) sum += avg[i];
    ref.O = count > 0 ? Round(sum / count) : 0;
    if (log) log->Warn(NoaaSyncBNotFound);
    return;
  }
  ref.L = Round(38.0 * rate / AptWordsPerSecond);
  ref.H = syncB - syncWords - ref.L - Round(6.0 * rate / AptWordsPerSecond);
  constexpr int32_t Limit = 500, WideLimit = 1500;
  ref.N = 0;
  ref.O = 100000;
  if (QuietStretchExtremes(picture, ref.H, ref.L, Limit, ref.N, ref.O) >= picture.height / 4)
    return;
  if (!NoisyTelemetryLevels(picture, ref.H, ref.L, ref))
    QuietStretchExtremes(picture, ref.H, ref.L, WideLimit, ref.N, ref.O);
}

void LocateSich(const IplImage& picture, const float* avg, const TAverageLineMeasures& m,
                int32_t rate, TReferenceStretches& ref) {
  const int32_t w = m.Width;
  ref.J = 2;
  const int32_t last = std::min(w / 8 + 1, w - 1);
  int32_t rise = last;
  for (int32_t i = 3; i <= last; ++i) {
    if (avg[i] > m.SyncLevel) {
      rise = i;
      break;
    }
  }
  const int32_t g = w / 500;
  ref.M = rise - g;
  ref.H = rise + g;
  ref.L = 105 * rate / 10000 - 2 * g;

  int64_t white = 0, black = 0;
  int32_t count = 0;
  for (int32_t r = 0; r < picture.height; ++r) {
    const uint16_t* row = Row16(picture, r);
    const TStretchStats pulse = MeasureStretch(row, w, ref.H, ref.L);
    if (float(pulse.StdDev) < m.SyncLevel / 10) {
      white += pulse.Mean;
      black += StretchMean(row, w, ref.J, ref.M - ref.J + 1);
      ++count;
    }
  }
  if (count > 0) {
    ref.O = int32_t(black / count * 5 / 6);
    ref.N = int32_t(white / count);
  } else {
    ref.O = 0;
    ref.N = Round(2.0 * m.SyncLevel);
  }
}

void LocateOkeanO(const IplImage& picture, TReferenceStretches& ref) {
  const int32_t w = picture.width;
  ref.J = 215 * w / 250;
  ref.M = 28 * w / 250 + ref.J;
  ref.O = 0;
  ref.H = 201 * w / 250;
  ref.L = 115 * w / 2500;
  ref.N = 0;
  for (int32_t r = 0; r < picture.height; r += 10)
    ref.N = std::max(ref.N, BlockMaximum(Row16(picture, r), w, ref.H, ref.L, w / 250));
}

// Meteosat and WEFAX: a fixed stretch of the line, as 840ths of it.
void LocateFixedStretch(const IplImage& picture, int32_t from840, int32_t count840,
                        TReferenceStretches& ref) {
  const int32_t w = picture.width;
  ref.J = 4;
  ref.M = 6;
  ref.O = 0;
  ref.H = from840 * w / 840;
  ref.L = count840 * w / 840;
  ref.N = MeanOfStretchMeans(picture, ref.H, ref.L);
}

}  // namespace

TAverageLineMeasures MeasureAverageLine(const float* average, int32_t width,
                                        TDecodeParameters format, int32_t rate,
                                        int32_t syncCycles, int32_t syncFrequency) {
  TAverageLineMeasures m;
  m.Width = width;
  if (width < 1) return m;
  double sum = 0;
  float highest = average[0];
  for (int32_t i = 0; i < width; ++i) {
    sum += average[i];
    highest = std::max(highest, average[i]);
  }
  m.Mean = float(sum / width);
  m.Max = highest;
  m.Flat = m.Mean > 0.8f * m.Max;
  if (syncFrequency > 0) {
    m.SyncLength = int32_t(int64_t(syncCycles) * rate / syncFrequency);
    m.QuarterCycle = int32_t(rate / (4 * int64_t(syncFrequency)));
  }
  const int32_t from = std::min(format == dpSich ? m.SyncLength / 2 : 0, width - 1);
  const int32_t count = std::min(m.SyncLength, width - from);
  double syncSum = 0;
  for (int32_t i = 0; i < count; ++i) syncSum += average[from + i];
  m.SyncLevel = count > 0 ? float(syncSum / count) : 0.0f;
  m.MaxVideo = std::max(1, Round(highest));
  return m;
}

int32_t FindNoaaSyncB(const float* average, int32_t width, float mean, int32_t rate) {
  const int32_t length = SyncBWords * rate / AptWordsPerSecond;
  // The 39-word pattern +2 +2 -3 -3 +2, repeated, sampled at the rate.
  std::vector<float> pattern(static_cast<size_t>(std::max(length, 0)));
  for (int32_t k = 0; k < length; ++k) {
    const int32_t word = int32_t(int64_t(k) * AptWordsPerSecond / rate);
    pattern[size_t(k)] = (word % 5 == 2 || word % 5 == 3) ? -3.0f : 2.0f;
  }
  int32_t best = -1;
  double bestScore = 0;
  for (int32_t c = 9 * width / 20; c < 11 * width / 20; ++c) {
    double score = 0;
    for (int32_t k = 0; k < length && k <= c; ++k) score += (average[c - k] - mean) * pattern[size_t(k)];
    if (score > bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

TReferenceStretches LocateReferences(const IplImage& picture, const float* average,
                                     const TAverageLineMeasures& measures,
                                     TDecodeParameters format, int32_t rate, TStatisticsLog* log,
                                     bool trackedRows) {
  TReferenceStretches ref;
  if (measures.Width < 1) return ref;
  switch (format) {
    case dpMeteor: LocateMeteor(average, measures, rate, log, ref); break;
    case dpResurs: LocateResurs(average, measures, rate, log, ref); break;
    case dpOkean: LocateOkean(picture, average, measures, rate, log, ref); break;
    case dpNOAAapt: LocateNoaa(picture, average, measures, rate, log, ref); break;
    case dpSich: LocateSich(picture, average, measures, rate, ref); break;
    case dpOkeanO: LocateOkeanO(picture, ref); break;
    case dpMeteosat: LocateFixedStretch(picture, 29, 8, ref); break;
    case dpWEFAX:
      LocateFixedStretch(picture, trackedRows ? WefaxTrackedWhiteFrom840 : WefaxWhiteFrom840, 14, ref);
      break;
  }
  return ref;
}
