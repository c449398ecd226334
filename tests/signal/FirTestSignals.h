#pragma once

// Test signals and slow references shared by the filter and detector tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vendor/nsp/nsp.h"

namespace firtest {

constexpr double Pi = std::numbers::pi;

// Samples first .. first + n - 1 of A cos(2 pi f t + phase) at fs, in re.
inline std::vector<SCplx> ToneBlock(int n, double f, double fs, double amplitude,
                                    int64_t first = 0, double phase = 0.0) {
  std::vector<SCplx> block(size_t(n), SCplx{0.0f, 0.0f});
  for (int i = 0; i < n; ++i)
    block[size_t(i)].re =
        float(amplitude * std::cos(2.0 * Pi * f * double(first + i) / fs + phase));
  return block;
}

// Gaussian noise of unit variance in re (and, when asked, in im).
inline std::vector<SCplx> NoiseBlock(int n, uint32_t seed, bool fillIm = false) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<SCplx> block(static_cast<size_t>(n));
  for (auto& s : block) {
    s.re = noise(rng);
    s.im = fillIm ? noise(rng) : 0.0f;
  }
  return block;
}

inline std::vector<float> RealParts(const std::vector<SCplx>& block) {
  std::vector<float> re(block.size());
  for (size_t i = 0; i < block.size(); ++i) re[i] = block[i].re;
  return re;
}

// Direct-form convolution in double: y[i] = sum_j h[j] x[i - j], x = 0 before
// the start.
inline std::vector<double> Convolve(const std::vector<float>& x, const float* h, int taps) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (int j = 0; j < taps && size_t(j) <= i; ++j) y[i] += double(h[j]) * double(x[i - size_t(j)]);
  return y;
}

// Frequency response of taps h at f Hz (sample rate fs).
inline std::complex<double> TapResponse(const float* h, int taps, double f, double fs) {
  std::complex<double> sum = 0.0;
  for (int j = 0; j < taps; ++j) sum += double(h[j]) * std::polar(1.0, -2.0 * Pi * f * j / fs);
  return sum;
}

inline double TapResponseDb(const float* h, int taps, double f, double fs) {
  return 20.0 * std::log10(std::abs(TapResponse(h, taps, f, fs)) + 1e-30);
}

// A region of a designed response: every frequency in [fromHz, toHz] lies
// between minDb and maxDb.
struct TResponseRegion {
  double fromHz, toHz, minDb, maxDb;
};

// Lowest and highest response in dB over a region, in 1 Hz steps.
inline std::pair<double, double> ResponseRangeDb(const float* h, int taps, const TResponseRegion& r,
                                                 double fs) {
  double lowest = 1e300, highest = -1e300;
  for (double hz = r.fromHz; hz <= r.toHz; hz += 1.0) {
    const double db = TapResponseDb(h, taps, hz, fs);
    lowest = std::min(lowest, db);
    highest = std::max(highest, db);
  }
  return {lowest, highest};
}

// For each write: a stage that has filtered `first` and then had the write
// applied must filter `second` exactly as a freshly configured stage does,
// i.e. the write emptied its history.
template <typename Stage, typename Configure, typename Write, size_t N>
void ExpectWritesRestartHistory(Configure configure, const Write (&writes)[N],
                                const std::vector<SCplx>& first, const std::vector<SCplx>& second) {
  for (size_t w = 0; w < N; ++w) {
    Stage used, fresh;
    configure(used);
    configure(fresh);
    std::vector<SCplx> a = first, b = second, c = second;
    used.ProcessBlock(a.data(), int32_t(a.size()));
    writes[w](used);
    used.ProcessBlock(b.data(), int32_t(b.size()));
    fresh.ProcessBlock(c.data(), int32_t(c.size()));
    for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i].re, c[i].re) << "write " << w << " i " << i;
  }
}

}  // namespace firtest
