#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "signal/SignalDetectors.h"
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

// The first outputs for an impulse of 1000, worked by hand from the printed
// coefficients: the first is the newest input weight times 1000 / G, the
// second adds the next input weight and the last feedback weight a[N-1].
// 6 poles: 1000 / 771.3490168 = 1.29643, then (6 + 2.5234082441) x 1.29643.
// 12 poles: 1000 / 17.09142015 = 58.50889, then 1.2513754487 x 58.50889.
// 20 poles: 1000 / 105.0885015 = 9.51579, then (1.8373714492 +
// 1.6663067087) x 9.51579.
TEST(FixedIir, ImpulseResponseOpensWithThePrintedCoefficients) {
  auto impulse = [](TSignalProcessor& filter) {
    std::vector<SCplx> block{{1000.0f, 5.0f}, {0.0f, 0.0f}};
    filter.ProcessBlock(block.data(), 2);
    EXPECT_EQ(block[0].im, block[0].re);
    return std::vector<float>{block[0].re, block[1].re};
  };
  TSignalIIRFilter6pole low;
  TSignalIIRFilter12pole band12;
  TSignalIIRFilter20pole band20;
  const struct {
    TSignalProcessor* filter;
    double first, second;
  } cases[] = {{&low, 1.2964300, 11.050002}, {&band12, 58.508889, 73.216587},
               {&band20, 9.5157889, 33.340262}};
  for (const auto& k : cases) {
    const auto out = impulse(*k.filter);
    EXPECT_NEAR(out[0], k.first, 1e-6 * k.first);
    EXPECT_NEAR(out[1], k.second, 1e-6 * k.second);
  }
}

// The state carries over between blocks: a seeded stream cut into blocks of
// the given lengths gives exactly what it gives as one block.
template <class Stage>
void ExpectBlockLengthsChangeNothing(std::initializer_list<int> lengths) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> value(-5000.0f, 5000.0f);
  size_t total = 0;
  for (int length : lengths) total += size_t(length);
  std::vector<SCplx> stream(total);
  for (auto& v : stream) v = {value(rng), value(rng)};
  auto whole = stream;
  Stage one;
  one.ProcessBlock(whole.data(), int32_t(whole.size()));
  Stage pieces;
  size_t at = 0;
  for (int length : lengths) {
    pieces.ProcessBlock(stream.data() + at, length);
    at += size_t(length);
  }
  for (size_t i = 0; i < stream.size(); ++i) {
    ASSERT_EQ(stream[i].re, whole[i].re) << i;
    ASSERT_EQ(stream[i].im, whole[i].im) << i;
  }
}

TEST(FixedIir, BlockLengthsChangeNothing) {
  ExpectBlockLengthsChangeNothing<TSignalIIRFilter6pole>({1, 2, 37, 8192, 500, 21});
  ExpectBlockLengthsChangeNothing<TSignalIIRFilter12pole>({1, 2, 37, 8192, 500, 21});
  ExpectBlockLengthsChangeNothing<TSignalIIRFilter20pole>({1, 2, 37, 8192, 500, 21});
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
      // The far stop bands, below 0.1 % (the 20-pole filter's at 5 kHz).
      {6, 4000, 0.0, 0.001},   {12, 5000, 0.0, 0.002},  {20, 5000, 0.0, 0.001},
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

// The measured stages count the time of each call once: within the time
// around the call, and not nothing. The two-channel resonator adds nothing.
TEST(StageTimes, FixedFiltersAndTheDemodulatorMeasureThemselves) {
  TSignalIIRFilter6pole low;
  TSignalIIRFilter12pole band12;
  TSignalIIRFilter20pole band20;
  TSignalSyncDemod envelope;
  TSignalSyncDemod synchronous;
  synchronous.SetSampleRate(Fs);
  synchronous.SetIsSynchronous(true);
  TSignal2ChResonator resonator;
  const struct {
    const char* name;
    TSignalProcessor* stage;
    bool measured;
  } cases[] = {{"6 pole", &low, true},          {"12 pole", &band12, true},
               {"20 pole", &band20, true},       {"envelope", &envelope, true},
               {"synchronous", &synchronous, true}, {"resonator", &resonator, false}};
  for (const auto& k : cases) {
    auto block = Sine(1000, 1.0, 8192);
    const int64_t start = PerformanceCounter();
    k.stage->ProcessBlock(block.data(), 8192);
    const int64_t wall = PerformanceCounter() - start;
    if (k.measured) {
      EXPECT_GT(k.stage->ProcessingTicks(), 0) << k.name;
      EXPECT_LE(k.stage->ProcessingTicks(), wall) << k.name;
    } else {
      EXPECT_EQ(k.stage->ProcessingTicks(), 0) << k.name;
    }
  }
}

// ---------------------------------------------------------------------------
// Envelope demodulator

// Worked by hand: re 2, -4, 6 (im 1, 3, -5, which the doubled stream never
// uses) after a previous input of 0. The doubled stream is 1 (the mean of 0
// and 2), 2, -1, -4, 1, 6; rectified, each pair averages to 1.5, 2.5, 3.5.
TEST(SyncDemod, EnvelopeDoublesTheRateRectifiesAndPairs) {
  TSignalSyncDemod demod;
  std::vector<SCplx> block{{2.0f, 1.0f}, {-4.0f, 3.0f}, {6.0f, -5.0f}};
  demod.ProcessBlock(block.data(), 3);
  EXPECT_EQ(block[0].re, 1.5f);
  EXPECT_EQ(block[1].re, 2.5f);
  EXPECT_EQ(block[2].re, 3.5f);
  EXPECT_EQ(block[0].im, 1.0f);  // im is left as it came in
  EXPECT_EQ(block[2].im, -5.0f);
}

TEST(SyncDemod, EnvelopeBlockLengthsChangeNothing) {
  ExpectBlockLengthsChangeNothing<TSignalSyncDemod>({5, 1, 8192, 300});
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
