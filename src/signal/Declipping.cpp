#include "signal/Declipping.h"
#include "formats/Median.h"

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

// Reconstruction. Each run is fitted twice: widely (WideNeighbours unclipped
// samples on either side, within WideDistance), as a steady carrier wants,
// for each rebuilt sample carries its fit's error into the picture; and
// narrowly (Neighbours within SearchDistance), as a carrier whose amplitude
// changes near the run (a sync pulse, an edge) wants. The wide fit is taken
// when it leaves its samples no further off than SteadyResidual times the
// residual a wide fit leaves in the middle (the noise).
constexpr int WideNeighbours = 8;
constexpr int WideDistance = 20;
constexpr int Neighbours = 2;
constexpr int SearchDistance = 7;
constexpr double SteadyResidual = 1.5;
constexpr int64_t NoiseSampling = 16;
// A run longer than this is no clipped carrier peak (a burst, a stuck
// converter): left as recorded.
constexpr int LongestRun = 16;
// Fits: the first on the unclipped samples, each further one also holding
// the clipped samples it left short of their recorded values at them.
constexpr int FitPasses = 4;
// A fit from few samples may run wild: at most this multiple of the clip
// level.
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

// The carrier a cos + b sin fitted about the recording's offset from zero
// on the samples around a run; a and b are relative to the run's first
// sample.
struct TCarrierFit {
  double A = 0.0, B = 0.0;
  double Residual = 0.0;  // RMS over the unclipped samples, before the clipped ones are held
  bool Ok = false;
};

class TCarrierFitter {
  // The normal equations of a cos + b sin.
  struct TSums {
    double CC = 0.0, CS = 0.0, SS = 0.0, XC = 0.0, XS = 0.0;
    void Add(double x, double c, double s) {
      CC += c * c;
      CS += c * s;
      SS += s * s;
      XC += x * c;
      XS += x * s;
    }
    bool Solve(double& a, double& b) const {
      const double determinant = CC * SS - CS * CS;
      if (!(determinant > 1e-6)) return false;
      a = (XC * SS - XS * CS) / determinant;
      b = (XS * CC - XC * CS) / determinant;
      return true;
    }
  };

public:
  TCarrierFitter(std::span<const int16_t> samples, const TClipping& clipping, double cyclesPerSample)
      : FSamples(samples), FClipping(clipping) {
    for (int d = 0; d < Span; ++d) {
      const double phase = 2.0 * M_PI * cyclesPerSample * (d - Reach);
      FCosine[d] = std::cos(phase);
      FSine[d] = std::sin(phase);
    }
    for (const int16_t x : samples) FOffset += x;
    FOffset /= double(samples.size());
  }

  // On neighbours unclipped samples on either side of run, no further than
  // distance (at most WideDistance).
  TCarrierFit Fit(const TRun& run, int neighbours, int distance) const {
    const int64_t n = int64_t(FSamples.size());
    int64_t from = run.First, to = run.Last;
    for (int found = 0; from > 0 && run.First - (from - 1) <= distance && found < neighbours;)
      if (Unclipped(--from)) ++found;
    for (int found = 0; to + 1 < n && (to + 1) - run.Last <= distance && found < neighbours;)
      if (Unclipped(++to)) ++found;
    // The unclipped samples' sums, and where the clipped ones lie.
    TSums unclipped;
    double squares = 0.0;
    int used = 0;
    int clipped[Span];
    int clippedCount = 0;
    for (int64_t i = from; i <= to; ++i) {
      const int d = Index(run, i);
      if (!Unclipped(i)) {
        clipped[clippedCount++] = d;
        continue;
      }
      const double x = FSamples[size_t(i)] - FOffset;
      unclipped.Add(x, FCosine[d], FSine[d]);
      squares += x * x;
      ++used;
    }
    TCarrierFit fit;
    if (used < 3 || !unclipped.Solve(fit.A, fit.B)) return fit;
    fit.Ok = true;
    const double rss = squares - 2.0 * (fit.A * unclipped.XC + fit.B * unclipped.XS) +
                       fit.A * fit.A * unclipped.CC + 2.0 * fit.A * fit.B * unclipped.CS +
                       fit.B * fit.B * unclipped.SS;
    fit.Residual = used > 2 ? std::sqrt(std::max(0.0, rss) / (used - 2)) : 0.0;
    // A clipped sample the fit leaves short of its recorded value tells that
    // the carrier reached at least that far there: held at that value, as
    // long as the fit leaves any short.
    bool held[Span] = {};
    for (int pass = 1; pass < FitPasses; ++pass) {
      int raised = 0;
      for (int k = 0; k < clippedCount; ++k) {
        const int d = clipped[k];
        const double x = FSamples[size_t(run.First + d - Reach)] - FOffset;
        const double fitted = fit.A * FCosine[d] + fit.B * FSine[d];
        if (!held[k] && (x > 0 ? fitted < x : fitted > x)) held[k] = true, ++raised;
      }
      if (raised == 0) break;
      TSums all = unclipped;
      for (int k = 0; k < clippedCount; ++k) {
        if (!held[k]) continue;
        const int d = clipped[k];
        all.Add(FSamples[size_t(run.First + d - Reach)] - FOffset, FCosine[d], FSine[d]);
      }
      if (!all.Solve(fit.A, fit.B)) break;
    }
    return fit;
  }

  // The fitted carrier at sample i, within reach of run.
  double Value(const TCarrierFit& fit, const TRun& run, int64_t i) const {
    const int d = Index(run, i);
    return FOffset + fit.A * FCosine[d] + fit.B * FSine[d];
  }

private:
  static constexpr int Reach = WideDistance;
  static constexpr int Span = WideDistance + LongestRun + WideDistance;

  bool Unclipped(int64_t i) const {
    return FSamples[size_t(i)] < FClipping.High && FSamples[size_t(i)] > FClipping.Low;
  }
  static int Index(const TRun& run, int64_t i) { return int(i - run.First) + Reach; }

  std::span<const int16_t> FSamples;
  const TClipping& FClipping;
  double FCosine[Span] = {};
  double FSine[Span] = {};
  double FOffset = 0.0;
};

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
  const TCarrierFitter fitter(samples, clipping, carrierCyclesPerSample);
  // The noise about a steady carrier: the median residual of the wide fits
  // (of every NoiseSampling-th run: the median does not need them all).
  std::vector<float> residuals;
  int64_t counted = 0;
  ForEachRun(samples, clipping.High, clipping.Low, [&](const TRun& run) {
    if (run.Last - run.First + 1 > LongestRun || counted++ % NoiseSampling != 0) return;
    const TCarrierFit fit = fitter.Fit(run, WideNeighbours, WideDistance);
    if (fit.Ok) residuals.push_back(float(fit.Residual));
  });
  if (residuals.empty()) return out;
  const double noise = MedianInPlace(residuals);

  ForEachRun(samples, clipping.High, clipping.Low, [&](const TRun& run) {
    if (run.Last - run.First + 1 > LongestRun) return;
    TCarrierFit fit = fitter.Fit(run, WideNeighbours, WideDistance);
    if (!fit.Ok || fit.Residual > SteadyResidual * noise) fit = fitter.Fit(run, Neighbours, SearchDistance);
    if (!fit.Ok) return;
    const double limit = LargestRise * (run.Positive ? clipping.High : clipping.Low);
    for (int64_t i = run.First; i <= run.Last; ++i) {
      const double x = samples[size_t(i)];
      const double value = fitter.Value(fit, run, i);
      // Clipped means it was at least what was recorded.
      out[size_t(i)] = float(run.Positive ? std::clamp(value, x, limit) : std::clamp(value, limit, x));
    }
  });
  return out;
}

double GainWithinFullScale(std::span<const float> rebuilt) {
  constexpr float fullScale = 32767.0f;
  float peak = 0.0f;
  for (const float x : rebuilt) peak = std::max(peak, std::abs(x));
  return peak > fullScale ? double(fullScale) / double(peak) : 1.0;
}
