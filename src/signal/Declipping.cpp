#include "signal/Declipping.h"

#include <algorithm>
#include <cmath>

namespace {

// Detection. The band of values counted as clipped, as a share of the
// extreme: a recorder's clip level may wander by a few units.
constexpr double BandShare = 0.002;
// The clip level is looked for down to this share of the extreme (clicks
// may reach full scale above a recorder that clips a little under it).
constexpr double SearchShare = 0.7;
// A clipped band holds this many times the samples of the band below it.
// An unclipped carrier of constant amplitude holds about 2.4 times near
// its peak; noise and modulation spread that out to fewer.
constexpr double SpikeRatio = 8.0;
// Clipping that touches fewer samples than this (on each sign) leaves the
// picture as it is, and a few clicks stay below it.
constexpr double MinimumClippedShare = 1e-4;
constexpr int64_t MinimumClippedSamples = 64;
// Runs on one sign with a run on the other within a carrier period: a
// clipped carrier gives them by the thousand, clicks by the few.
constexpr int64_t MinimumPairedRuns = 32;

// Reconstruction: the unclipped samples fitted on each side of a run, and
// how far from it they are looked for (about two carrier periods).
constexpr int Neighbours = 2;
constexpr int SearchDistance = 7;
// A run longer than this is no clipped carrier peak (a burst, a stuck
// converter): left at the clip level.
constexpr int LongestRun = 16;
// Fits: the first on the unclipped samples, each further one also holding
// the clipped samples it left short at the clip level.
constexpr int FitPasses = 4;
// A fit from too few samples may run wild: at most this multiple of the
// clip level.
constexpr double LargestRise = 4.0;

constexpr int32_t Magnitudes = 32769;  // 0 .. 32768

// The lowest magnitude of one sign's clip band, 0 when it does not clip.
// counts[v]: the samples of magnitude v on that sign.
int32_t ClipLevel(const std::vector<int64_t>& counts, int64_t total) {
  int32_t extreme = Magnitudes - 1;
  while (extreme > 0 && counts[size_t(extreme)] == 0) --extreme;
  if (extreme <= 0) return 0;
  std::vector<int64_t> below(size_t(extreme) + 2, 0);  // below[v]: samples of magnitude < v
  for (int32_t v = 0; v <= extreme; ++v) below[size_t(v) + 1] = below[size_t(v)] + counts[size_t(v)];
  const auto within = [&](int32_t from, int32_t to) {  // magnitudes from .. to
    from = std::max(from, 0);
    return to < from ? int64_t(0) : below[size_t(to) + 1] - below[size_t(from)];
  };
  const int32_t band = std::max<int32_t>(2, int32_t(std::lround(extreme * BandShare)));
  const double minimum = std::max(double(MinimumClippedSamples), MinimumClippedShare * double(total));
  for (int32_t top = extreme; top >= SearchShare * extreme; --top) {
    const int64_t inside = within(top - band + 1, top);
    if (double(inside) < minimum) continue;
    // The first band from the top that holds enough samples decides.
    const int64_t next = within(top - 2 * band + 1, top - band);
    return double(inside) >= SpikeRatio * double(next) ? top - band + 1 : 0;
  }
  return 0;
}

struct TRun {
  int64_t First = 0;
  int64_t Last = 0;
  bool Positive = true;
};

template <typename Visit>
void ForEachRun(std::span<const int16_t> samples, int32_t high, int32_t low, Visit visit) {
  const int64_t n = int64_t(samples.size());
  for (int64_t i = 0; i < n;) {
    const int32_t x = samples[size_t(i)];
    if (x < high && x > low) {
      ++i;
      continue;
    }
    TRun run{i, i, x >= high};
    while (run.Last + 1 < n && (run.Positive ? samples[size_t(run.Last + 1)] >= high
                                             : samples[size_t(run.Last + 1)] <= low))
      ++run.Last;
    visit(run);
    i = run.Last + 1;
  }
}

}  // namespace

TClipping FindClipping(std::span<const int16_t> samples, double carrierCyclesPerSample) {
  TClipping clipping;
  if (samples.empty() || !(carrierCyclesPerSample > 0.0)) return clipping;
  std::vector<int64_t> positive(Magnitudes, 0), negative(Magnitudes, 0);
  for (const int16_t x : samples) {
    if (x > 0) ++positive[size_t(x)];
    if (x < 0) ++negative[size_t(-int32_t(x))];
  }
  const int64_t total = int64_t(samples.size());
  const int32_t high = ClipLevel(positive, total);
  const int32_t low = -ClipLevel(negative, total);
  if (high == 0 || low == 0) return clipping;

  const int64_t period = int64_t(std::ceil(1.0 / carrierCyclesPerSample));
  const int64_t n = total;
  int64_t runs = 0, paired = 0, clipped = 0;
  ForEachRun(samples, high, low, [&](const TRun& run) {
    ++runs;
    clipped += run.Last - run.First + 1;
    const int64_t from = std::max<int64_t>(0, run.First - period);
    const int64_t to = std::min(n - 1, run.Last + period);
    for (int64_t j = from; j <= to; ++j) {
      const int32_t x = samples[size_t(j)];
      if (run.Positive ? x <= low : x >= high) {
        ++paired;
        break;
      }
    }
  });
  if (paired < MinimumPairedRuns || 2 * paired < runs) return clipping;
  clipping.High = high;
  clipping.Low = low;
  clipping.Samples = clipped;
  clipping.Runs = runs;
  return clipping;
}

std::vector<float> ReconstructClipped(std::span<const int16_t> samples, const TClipping& clipping,
                                      double carrierCyclesPerSample) {
  std::vector<float> out(samples.begin(), samples.end());
  if (!clipping.Found()) return out;
  // The carrier's phase at offsets from a run's first sample.
  constexpr int Offset = SearchDistance;
  constexpr int Span = SearchDistance + LongestRun + SearchDistance;
  double cosine[Span], sine[Span];
  for (int d = 0; d < Span; ++d) {
    const double phase = 2.0 * M_PI * carrierCyclesPerSample * (d - Offset);
    cosine[d] = std::cos(phase);
    sine[d] = std::sin(phase);
  }
  const int64_t n = int64_t(samples.size());
  const auto unclipped = [&](int64_t i) {
    return samples[size_t(i)] < clipping.High && samples[size_t(i)] > clipping.Low;
  };
  ForEachRun(samples, clipping.High, clipping.Low, [&](const TRun& run) {
    const int64_t length = run.Last - run.First + 1;
    if (length > LongestRun) return;
    // The window: Neighbours unclipped samples on either side, no further
    // than SearchDistance.
    int64_t from = run.First, to = run.Last;
    for (int found = 0; from - 1 >= 0 && run.First - (from - 1) <= SearchDistance && found < Neighbours;)
      if (unclipped(--from)) ++found;
    for (int found = 0; to + 1 < n && (to + 1) - run.Last <= SearchDistance && found < Neighbours;)
      if (unclipped(++to)) ++found;
    double a = 0.0, b = 0.0;
    bool fitted = false;
    for (int pass = 0; pass < FitPasses; ++pass) {
      double cc = 0.0, cs = 0.0, ss = 0.0, xc = 0.0, xs = 0.0;
      int used = 0, raised = 0;
      for (int64_t i = from; i <= to; ++i) {
        const int d = int(i - run.First) + Offset;
        const double x = samples[size_t(i)];
        if (!unclipped(i)) {
          // A clipped sample the fit leaves short of its recorded value
          // tells that the carrier reached at least that far there.
          const double predicted = a * cosine[d] + b * sine[d];
          if (!fitted || (x > 0 ? predicted >= x : predicted <= x)) continue;
          ++raised;
        }
        cc += cosine[d] * cosine[d];
        cs += cosine[d] * sine[d];
        ss += sine[d] * sine[d];
        xc += x * cosine[d];
        xs += x * sine[d];
        ++used;
      }
      const double determinant = cc * ss - cs * cs;
      if (used < 3 || !(determinant > 1e-6)) break;
      a = (xc * ss - xs * cs) / determinant;
      b = (xs * cc - xc * cs) / determinant;
      const bool first = !fitted;
      fitted = true;
      if (!first && raised == 0) break;
    }
    if (!fitted) return;
    const double level = run.Positive ? clipping.High : clipping.Low;
    for (int64_t i = run.First; i <= run.Last; ++i) {
      const int d = int(i - run.First) + Offset;
      const double x = samples[size_t(i)];
      const double value = a * cosine[d] + b * sine[d];
      // Clipped means it was at least what was recorded.
      out[size_t(i)] = float(run.Positive ? std::clamp(value, x, LargestRise * level)
                                          : std::clamp(value, LargestRise * level, x));
    }
  });
  return out;
}
