/*
 * Chooses between dpMeteor and dpResurs from the folded average. The burst centre is searched in
 * MeanIm, moved on by the integration count, and used as a position in MeanRe, where the same
 * descending staircase is scored at two offsets; the lower score wins. Positions stay unwrapped
 * while they are worked on and are reduced modulo the length on access, so a search or a wedge can
 * run across the end of the period.
 */
#include "analysis/WedgeTest.h"

#include <cmath>

namespace {

constexpr double MeteorWedgeOffset = -0.0025;  // s after the burst centre
constexpr double ResursWedgeOffset = 0.412;
constexpr double WedgeStepSeconds = 0.00389;
constexpr int WedgeSteps = 8;
constexpr int LevelSamples = 5;  // averaged per step
constexpr int BurstSkip = 100;   // samples after the burst start not searched for its end

int32_t Wrap(int64_t index, int32_t length) {
  const int64_t r = index % length;
  // The % operator keeps the dividend's sign: -3 with length 10 gives -3, which becomes 7.
  return int32_t(r < 0 ? r + length : r);
}

// First index from `from` (at most one period on) whose value lies on the
// wanted side of the level; from + one period when none does.
template <class Condition>
int64_t FindFrom(std::span<const float> w, int64_t from, Condition condition) {
  const int32_t n = int32_t(w.size());
  int64_t i = from;
  for (int32_t step = 0; step < n; ++step, ++i)
    if (condition(w[size_t(Wrap(i, n))])) return i;
  return i;
}

}  // namespace

int32_t SyncBurstCentre(std::span<const float> w, double m) {
  if (w.empty()) return 0;
  auto below = [m](float v) { return v < m; };
  auto above = [m](float v) { return v > m; };
  // Going below the level first keeps a fold that begins inside a burst from passing its tail off
  // as a rise.
  const int64_t quiet = FindFrom(w, 1, below);
  const int64_t r = FindFrom(w, quiet, above);
  const int64_t f = FindFrom(w, r + BurstSkip + 1, below);
  return int32_t((r + BurstSkip + f) / 2);
}

double WedgeMismatch(std::span<const float> a, int32_t p, double offsetSeconds, int32_t fs) {
  const int32_t n = int32_t(a.size());
  if (n == 0) return 0.0;
  auto at = [&](int64_t i) { return double(a[size_t(Wrap(i, n))]); };
  const int32_t k = int32_t(std::nearbyint(12.0 * fs / 256.0));
  double sum = 0.0;
  for (int32_t i = 0; i < k; ++i) sum += at(int64_t(p) - i);
  const double reference = 2.0 * sum / k;
  const int64_t step = std::llrint(fs * WedgeStepSeconds);
  int64_t s = p + std::llrint(fs * offsetSeconds);
  double mismatch = 0.0;
  for (int level = WedgeSteps - 1; level >= 0; --level) {
    // The step is added before sampling. At 11025 Hz the Meteor offset is -28 and a step 43, so
    // level 7/8 is read from p + 16 to p + 20.
    s += step;
    double mean = 0.0;
    for (int j = 1; j <= LevelSamples; ++j) mean += at(s + j);
    mean /= LevelSamples;
    mismatch += std::fabs(mean / reference - double(level) / WedgeSteps);
  }
  return mismatch;
}

TDecodeParameters MeteorOrResurs(const TSignalAverage& average, double tonePeak,
                                 int32_t integrationCount, int32_t fs) {
  const int32_t p = SyncBurstCentre(average.MeanIm(), tonePeak) + integrationCount;
  const double atBurst = WedgeMismatch(average.MeanRe(), p, MeteorWedgeOffset, fs);
  const double later = WedgeMismatch(average.MeanRe(), p, ResursWedgeOffset, fs);
  // A tie, as with an empty signal where both scores are 0, gives dpMeteor.
  return atBurst > later ? dpResurs : dpMeteor;
}
