#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "signal/SignalIIRFilters.h"

namespace {

constexpr int Fs = 11025;

std::vector<SCplx> Sine(double hz, double amplitude, int n, int start = 0) {
  std::vector<SCplx> block(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    block[size_t(i)] = {float(amplitude * std::sin(2.0 * std::numbers::pi * hz * (start + i) / Fs)),
                        0.0f};
  return block;
}

// Runs the stage over whole blocks of a long stream and returns the largest
// magnitude of the last `tail` samples, once transients have died away.
template <class Filter>
double SettledAmplitude(Filter& filter, double hz, int blocks, int tail) {
  constexpr int N = 8192;
  double peak = 0.0;
  for (int b = 0; b < blocks; ++b) {
    auto block = Sine(hz, 1.0, N, b * N);
    filter.ProcessBlock(block.data(), N);
    if (b == blocks - 1)
      for (int i = N - tail; i < N; ++i) peak = std::max(peak, double(std::fabs(block[size_t(i)].re)));
  }
  return peak;
}

// A literal form of the recursion, written from the filter's textbook
// definition: plain weights b[k] on the scaled inputs, shifting histories.
struct ReferenceIir {
  long double gain;
  std::vector<long double> b;  // N + 1 numerator weights
  std::vector<long double> a;  // N feedback weights
  std::vector<long double> x, y;

  ReferenceIir(long double g, std::vector<long double> num, std::vector<long double> den)
      : gain(g), b(std::move(num)), a(std::move(den)), x(b.size(), 0.0L), y(b.size(), 0.0L) {}

  float Step(float v) {
    const size_t n = a.size();
    std::rotate(x.begin(), x.begin() + 1, x.end());
    std::rotate(y.begin(), y.begin() + 1, y.end());
    x[n] = double(v / gain);
    long double sum = 0.0L;
    for (size_t k = 0; k <= n; ++k) sum += b[k] * x[k];
    for (size_t j = 0; j < n; ++j) sum += a[j] * y[j];
    y[n] = double(sum);
    return float(double(sum));
  }
};

ReferenceIir Reference6() {
  return ReferenceIir(771.3490168L, {1, 6, 15, 20, 15, 6, 1},
                      {-0.0189567013L, 0.1904844861L, -0.8315765361L, 2.0356488446L,
                       -2.9819798569L, 2.5234082441L});
}

ReferenceIir Reference12() {
  return ReferenceIir(17.09142015L, {1, 0, -6, 0, 15, 0, -20, 0, 15, 0, -6, 0, 1},
                      {-0.0013412765L, -0.0027573905L, 0.015272392L, 0.0381666413L,
                       -0.0927250031L, -0.1758550095L, 0.2331209694L, 0.6387022619L,
                       -0.6620895317L, -0.8307062378L, 0.5103321638L, 1.2513754487L});
}

ReferenceIir Reference20() {
  const long double c1 = 1.8373714492L, c3 = 16.536343043L, c5 = 66.145372172L,
                    c7 = 154.33920173L, c9 = 231.5088026L;
  return ReferenceIir(105.0885015L,
                      {-1, -c1, 8, c3, -27, -c5, 48, c7, -42, -c9, 0,
                       c9, 42, -c7, -48, c5, 27, -c3, -8, c1, 1},
                      {0, 0, 0.0002430555L, 0.0006476892L, -0.0038441267L, -0.0108960755L,
                       0.0275798579L, 0.0834484507L, -0.1199457043L, -0.3797255637L,
                       0.3497539704L, 1.1487866655L, -0.756653048L, -2.3452783313L,
                       1.1896624183L, 3.3593793609L, -1.5815220707L, -2.9589019833L,
                       1.3215317231L, 1.6663067087L});
}

// Feeds a seeded noise stream to the stage in blocks of changing length and
// to the reference sample by sample.
template <class Filter>
void ExpectMatchesReference(ReferenceIir reference) {
  Filter filter;
  std::mt19937 rng(1234);
  std::normal_distribution<float> noise(0.0f, 3000.0f);
  double worst = 0.0;
  for (int length : {1, 2, 37, 8192, 500, 8192, 21, 4096}) {
    std::vector<SCplx> block(static_cast<size_t>(length));
    for (auto& s : block) s = {noise(rng), noise(rng)};
    std::vector<float> expected;
    for (const auto& s : block) expected.push_back(reference.Step(s.re));
    filter.ProcessBlock(block.data(), length);
    for (int i = 0; i < length; ++i) {
      ASSERT_EQ(block[size_t(i)].re, block[size_t(i)].im);
      worst = std::max(worst, double(std::fabs(block[size_t(i)].re - expected[size_t(i)])));
    }
  }
  // Both sums are extended precision and differ only in the order of the
  // numerator terms, so the outputs (up to about 10000) may differ by at most
  // about two units of the last float place (0.001 at that size).
  EXPECT_LE(worst, 0.002);
}

TEST(FixedIir, MatchesLiteralRecursionAcrossBlockLengths) {
  ExpectMatchesReference<TSignalIIRFilter6pole>(Reference6());
  ExpectMatchesReference<TSignalIIRFilter12pole>(Reference12());
  ExpectMatchesReference<TSignalIIRFilter20pole>(Reference20());
}

TEST(FixedIir, ConstantInputSettles) {
  const float c = 1234.5f;
  auto settle = [&](TSignalProcessor& filter) {
    std::vector<SCplx> block(8192);
    for (int b = 0; b < 4; ++b) {
      std::fill(block.begin(), block.end(), SCplx{c, -7.0f});
      filter.ProcessBlock(block.data(), 8192);
    }
    EXPECT_EQ(block.back().re, block.back().im);
    return block.back().re;
  };
  TSignalIIRFilter6pole low;
  TSignalIIRFilter12pole band12;
  TSignalIIRFilter20pole band20;
  EXPECT_NEAR(settle(low), c, 1e-3 * c);
  EXPECT_NEAR(settle(band12), 0.0f, 1e-4 * c);
  EXPECT_NEAR(settle(band20), 0.0f, 1e-4 * c);
}

TEST(FixedIir, SineResponse) {
  struct Case {
    int filter;  // 6, 12 or 20 poles
    double hz;
    double gain;
    double tolerance;
  };
  // The quoted responses at 11025 Hz.
  const Case cases[] = {
      {6, 100, 1.0, 0.01},     {6, 900, 0.707, 0.04},   {6, 2400, 0.0, 0.03},
      {12, 2400, 1.0, 0.01},   {12, 1200, 0.707, 0.04}, {12, 3600, 0.707, 0.04},
      {12, 300, 0.0, 0.02},    {20, 2400, 0.83, 0.02},  {20, 1650, 1.03, 0.02},
      {20, 1020, 0.707, 0.05}, {20, 2620, 0.707, 0.05}, {20, 200, 0.0, 0.02},
  };
  for (const auto& k : cases) {
    std::unique_ptr<TSignalProcessor> filter;
    double amplitude = 0.0;
    if (k.filter == 6) {
      TSignalIIRFilter6pole f;
      amplitude = SettledAmplitude(f, k.hz, 3, 2000);
    } else if (k.filter == 12) {
      TSignalIIRFilter12pole f;
      amplitude = SettledAmplitude(f, k.hz, 3, 2000);
    } else {
      TSignalIIRFilter20pole f;
      amplitude = SettledAmplitude(f, k.hz, 3, 2000);
    }
    EXPECT_NEAR(amplitude, k.gain, k.tolerance) << k.filter << " poles at " << k.hz << " Hz";
  }
}

TEST(FixedIir, MeasuresItsTime) {
  TSignalIIRFilter20pole filter;
  auto block = Sine(1000, 1.0, 8192);
  filter.ProcessBlock(block.data(), 8192);
  EXPECT_GT(filter.ProcessingTicks(), 0);
}

// ---------------------------------------------------------------------------
// Envelope demodulator

// The envelope mode as its steps read: the block's (re, im) pairs copied
// behind one slot, every even slot replaced by the mean of its neighbours
// (slot 0 by the mean of the previous input and re0), rectified, paired.
struct ReferenceEnvelope {
  float previous = 0.0f;
  void Run(SCplx* block, int n) {
    std::vector<float> work(2 * size_t(n) + 2);
    for (int i = 0; i < n; ++i) {
      work[1 + 2 * size_t(i)] = block[i].re;
      work[2 + 2 * size_t(i)] = block[i].im;
    }
    work[0] = (previous + work[1]) * 0.5f;
    for (int i = 1; i < n; ++i) work[2 * size_t(i)] = (work[2 * size_t(i) - 1] + work[2 * size_t(i) + 1]) * 0.5f;
    for (int j = 0; j < 2 * n; ++j) work[size_t(j)] = std::fabs(work[size_t(j)]);
    previous = block[n - 1].re;
    for (int i = 0; i < n; ++i) block[i].re = 0.5f * work[2 * size_t(i)] + 0.5f * work[2 * size_t(i) + 1];
  }
};

TEST(SyncDemod, EnvelopeMatchesItsStepsAcrossBlocks) {
  TSignalSyncDemod demod;
  ReferenceEnvelope reference;
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> value(-5000.0f, 5000.0f);
  for (int length : {5, 1, 8192, 300, 8192}) {
    std::vector<SCplx> block(static_cast<size_t>(length));
    for (auto& s : block) s = {value(rng), value(rng)};
    auto expected = block;
    reference.Run(expected.data(), length);
    demod.ProcessBlock(block.data(), length);
    for (int i = 0; i < length; ++i) {
      ASSERT_EQ(block[size_t(i)].re, expected[size_t(i)].re) << length << " " << i;
      ASSERT_EQ(block[size_t(i)].im, expected[size_t(i)].im);
    }
  }
}

TEST(SyncDemod, EnvelopeOfCarrier) {
  const double a = 8000.0;
  TSignalSyncDemod demod;
  demod.SetSampleRate(Fs);
  auto block = Sine(2400, a, 8192);
  for (int i = 0; i < 8192; ++i) block[size_t(i)].im = float(i);
  demod.ProcessBlock(block.data(), 8192);
  double sum = 0.0, lo = 1e30, hi = -1e30;
  for (int i = 0; i < 8192; ++i) {
    const double v = block[size_t(i)].re;
    sum += v;
    // Element 0 follows a silent "previous input" and the sine's zero.
    if (i > 0) lo = std::min(lo, v);
    hi = std::max(hi, v);
    ASSERT_EQ(block[size_t(i)].im, float(i));
  }
  EXPECT_NEAR(sum / 8192 / a, 0.565, 0.005);
  EXPECT_GT(lo, 0.24 * a);
  EXPECT_LT(hi, 0.85 * a);
}

TEST(SyncDemod, PreviousInputCarriesIntoTheNextBlock) {
  TSignalSyncDemod demod;
  std::vector<SCplx> first(16, SCplx{3.0f, 0.0f});
  first.back().re = 10.0f;
  demod.ProcessBlock(first.data(), 16);
  std::vector<SCplx> zeros(16, SCplx{0.0f, 0.0f});
  demod.ProcessBlock(zeros.data(), 16);
  EXPECT_EQ(zeros[0].re, 2.5f);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(zeros[size_t(i)].re, 0.0f) << i;
}

TEST(SyncDemod, SmoothingKeepsTheLevelOfASteadyInput) {
  TSignalSyncDemod demod;
  demod.SetBoxcarIntegration(true);
  std::vector<SCplx> block(8192);
  for (int b = 0; b < 3; ++b) {
    std::fill(block.begin(), block.end(), SCplx{-200.0f, 0.0f});
    demod.ProcessBlock(block.data(), 8192);
  }
  // The single-precision recursion settles within float rounding of the
  // rectified level (its poles lie close to z = 1).
  EXPECT_NEAR(block.back().re, 200.0f, 2.0f);
}

TEST(SyncDemod, SynchronousModeMultipliesByTheRegeneratedCarrier) {
  const double a = 5000.0;
  TSignalSyncDemod demod;
  demod.SetSampleRate(Fs);
  demod.SetIsSynchronous(true);
  std::vector<SCplx> block;
  for (int b = 0; b < 4; ++b) {
    block = Sine(2400, a, 8192, b * 8192);
    demod.ProcessBlock(block.data(), 8192);
  }
  double sum = 0.0;
  for (const auto& s : block) sum += s.re;
  EXPECT_NEAR(sum / 8192 / a, 0.64, 0.03);
  EXPECT_GT(demod.ProcessingTicks(), 0);

  // Back to envelope mode with the same block length: its doubled-rate work
  // needs twice the room the synchronous mode used.
  demod.SetIsSynchronous(false);
  block = Sine(2400, a, 8192);
  demod.ProcessBlock(block.data(), 8192);
  double envelope = 0.0;
  for (const auto& s : block) envelope += s.re;
  EXPECT_NEAR(envelope / 8192 / a, 0.565, 0.01);
}

}  // namespace
