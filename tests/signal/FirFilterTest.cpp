/*
 * Checks the FIR filter stage and its two-set variant from outside: what a property write stores,
 * which taps the design then gives, and what ProcessBlock makes of a signal. Taps are held against
 * values worked by hand, a double-precision design written out here, and limits on their frequency
 * response. Filtering is held against direct convolution with the stage's own taps, so design and
 * filtering are judged apart. Blocks are filtered in place, and the delay line carries over
 * between them until a write starts it afresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "FirTestSignals.h"
#include "signal/SignalFilters.h"

namespace {

using namespace firtest;

// An untouched filter is a 31-tap low-pass at 3000 of 44100 Hz with a
// rectangular window: its taps are the bare sinc sin(pi F k) / (pi k), F =
// 3000 / 22050, worked by hand: 0.136054 at the centre, 0.131949 beside
// it, 0.0027136 at the ends (k = 15).
TEST(FirFilter, AnUntouchedFilterIsTheBareSincOfItsDefaults) {
  TSignalFIRFilter f;
  ASSERT_EQ(f.Taps(), 31);
  const struct {
    int tap;
    double value;
  } cases[] = {{15, 0.1360544}, {14, 0.1319494}, {16, 0.1319494}, {0, 0.0027136}, {30, 0.0027136}};
  for (const auto& k : cases) EXPECT_NEAR(f.TapSet1()[k.tap], k.value, 1e-6) << k.tap;
}

// An even count goes up to the next odd one, which gives the taps a centre to be symmetric about,
// and the result is held to 1 .. 127: 20 becomes 21, 128 becomes 127, and 0 or less becomes 1.
TEST(FirFilter, TapCountIsOddAndAtMost127) {
  struct {
    int32_t written, stored;
  } cases[] = {{32, 33}, {31, 31}, {200, 127}, {127, 127}, {128, 127}, {126, 127},
               {20, 21}, {1, 1}, {0, 1}, {-4, 1}, {-7, 1}};
  for (const auto& c : cases) {
    TSignalFIRFilter f;
    f.SetTaps(c.written);
    EXPECT_EQ(f.Taps(), c.stored) << "written " << c.written;
  }
}

// Zero or less selects a quarter of the rate, 11025 / 4 = 2756 in integers; anything above half
// the rate, 11025 / 2 = 5512, is cut to that.
TEST(FirFilter, FrequenciesClampToTheRateAtTheTimeOfTheCall) {
  struct {
    int32_t written, stored;
  } cases[] = {{0, 2756}, {-100, 2756}, {9000, 5512}, {5512, 5512}, {5513, 5512}, {1100, 1100}};
  for (const auto& c : cases) {
    TSignalFIRFilter f;
    f.SetSampleRate(11025);
    f.SetPassFreq(c.written);
    EXPECT_EQ(f.PassFreq(), c.stored) << "pass written " << c.written;
    f.SetFilterType(ftBandPass);
    f.SetStopFreq(c.written);
    // A stop frequency below the pass frequency is raised to pass + 1 by the
    // design; here both follow the same rule, so they are equal.
    EXPECT_EQ(f.StopFreq(), c.stored) << "stop written " << c.written;
  }
  // A later rate change does not clamp again.
  TSignalFIRFilter f;
  // The order matters: 9000 is cut to 5512 while the rate is 11025, and the move to 44100 changes
  // only the half rate it is divided by.
  f.SetSampleRate(11025);
  f.SetPassFreq(9000);
  f.SetSampleRate(44100);
  EXPECT_EQ(f.PassFreq(), 5512);
  EXPECT_FLOAT_EQ(f.NormalisedPassFreq(), 5512.0f / 22050.0f);
}

TEST(FirFilter, StopBelowPassIsRaisedByTheDesign) {
  TSignalFIRFilter f;
  f.SetSampleRate(11025);
  f.SetPassFreq(1100);
  f.SetStopFreq(1000);
  EXPECT_EQ(f.StopFreq(), 1101);
  EXPECT_FLOAT_EQ(f.NormalisedStopFreq(), 1101.0f / 5512.0f);
}

// The half rate is an integer division and the divisor of the normalised frequencies; a rate of 1
// would make it 0. A refused rate must leave the earlier one in force.
TEST(FirFilter, RejectsARateWithoutAHalfRate) {
  TSignalFIRFilter f;
  f.SetSampleRate(11025);
  EXPECT_THROW(f.SetSampleRate(0), std::invalid_argument);
  EXPECT_THROW(f.SetSampleRate(-11025), std::invalid_argument);
  EXPECT_THROW(f.SetSampleRate(1), std::invalid_argument);
  EXPECT_EQ(f.SampleRate(), 11025);
}

TEST(FirFilter, LowPassTapsByHand) {
  TSignalFIRFilter f;
  f.SetSampleRate(11025);
  f.SetPassFreq(1100);  // 31 taps, low-pass, rectangular by default
  // About 0.1996, the cut-off as a fraction of half the rate. It is also the centre tap, the limit
  // of sin(pi fp k) / (pi k) as k goes to 0.
  const float fp = 1100.0f / 5512.0f;
  const float* h = f.TapSet1();
  EXPECT_FLOAT_EQ(f.NormalisedPassFreq(), fp);
  EXPECT_FLOAT_EQ(h[15], fp);
  EXPECT_FLOAT_EQ(h[14], float(std::sin(Pi * fp) / Pi));
  EXPECT_FLOAT_EQ(h[16], h[14]);
  EXPECT_FLOAT_EQ(h[0], float(std::sin(15 * Pi * fp) / (15 * Pi)));
  EXPECT_FLOAT_EQ(h[30], h[0]);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(f.TapSet2()[i], h[i]) << i;
}

// The window formulas, written out for the reference design: symmetric over
// n points, t = i / (n - 1).
double ReferenceWindow(WindowFuncs w, int i, int n) {
  // A single point would divide by n - 1 = 0.
  if (n == 1) return 1.0;
  const double t = double(i) / (n - 1);
  // With a = -0.16 this is the usual 0.42 - 0.5 cos(2 pi t) + 0.08 cos(4 pi t).
  auto blackman = [t](double a) {
    return (1 + a) / 2 - std::cos(2 * Pi * t) / 2 - a / 2 * std::cos(4 * Pi * t);
  };
  switch (w) {
    case wfRectangular: return 1.0;
    case wfBartlett: return 1.0 - std::fabs(2 * t - 1);
    case wfHann: return 0.5 - 0.5 * std::cos(2 * Pi * t);
    case wfHamming: return 0.54 - 0.46 * std::cos(2 * Pi * t);
    case wfBlackmanStd: return blackman(-0.16);
    // This a makes the points next to the two ends zero, as the ends themselves are for any a.
    // With 3 points the cosine is -1 and c vanishes, so the standard -0.16 is taken; for long
    // windows a nears -0.25.
    case wfBlackmanOpt: {
      const double c = 1 + std::cos(2 * Pi / (n - 1));
      return blackman(std::fabs(c) < 1e-12 ? -0.16 : -0.5 / c);
    }
  }
  return 0.0;
}

// The impulse response of the ideal filter, centred on tap n / 2, times the window. High-pass is a
// unit impulse less the low-pass, hence 1 - fp at the centre and the minus sign elsewhere;
// band-pass is the low-pass at fq less the one at fp. n should be odd, or the window's centre
// falls between two taps.
std::vector<double> ReferenceDesign(FilterTypes type, WindowFuncs w, int n, double fp, double fq) {
  std::vector<double> h(static_cast<size_t>(n));
  const int m = n / 2;
  for (int i = 0; i < n; ++i) {
    const int k = std::abs(i - m);
    double ideal;
    if (k == 0)
      ideal = type == ftLowPass ? fp : type == ftHighPass ? 1 - fp : fq - fp;
    else if (type == ftLowPass)
      ideal = std::sin(Pi * fp * k) / (Pi * k);
    else if (type == ftHighPass)
      ideal = -std::sin(Pi * fp * k) / (Pi * k);
    else
      ideal = (std::sin(Pi * fq * k) - std::sin(Pi * fp * k)) / (Pi * k);
    h[size_t(i)] = ideal * ReferenceWindow(w, i, n);
  }
  return h;
}

TEST(FirFilter, DesignMatchesReferenceOverASweep) {
  std::mt19937 rng(31337);
  std::uniform_int_distribution<int> type(0, 2), window(0, 5), taps(1, 127), hz(50, 5400);
  for (int trial = 0; trial < 300; ++trial) {
    TSignalFIRFilter f;
    f.SetSampleRate(11025);
    f.SetFilterType(FilterTypes(type(rng)));
    f.SetWindowFunction(WindowFuncs(window(rng)));
    f.SetTaps(taps(rng));
    f.SetPassFreq(hz(rng));
    f.SetStopFreq(hz(rng));
    // The settings are read back from the filter, not taken from the draws: an even tap count has
    // become odd, and a stop frequency drawn below the pass frequency has been raised to pass + 1.
    const std::vector<double> h =
        ReferenceDesign(f.FilterType(), f.WindowFunction(), f.Taps(), f.NormalisedPassFreq(),
                        f.NormalisedStopFreq());
    for (int i = 0; i < f.Taps(); ++i) {
      // Single-precision storage of taps below 1 in magnitude, plus the
      // window's single-precision product: a few ulps of 1.
      ASSERT_NEAR(f.TapSet1()[i], h[size_t(i)], 1e-6) << "trial " << trial << " tap " << i;
      ASSERT_EQ(f.TapSet2()[i], f.TapSet1()[i]);
    }
  }
}

TEST(FirFilter, FilteringMatchesDirectConvolutionAcrossBlocks) {
  std::mt19937 rng(4242);
  std::uniform_int_distribution<int> taps(1, 127), blockLength(1, 3000), window(0, 5);
  for (int trial = 0; trial < 25; ++trial) {
    // The first trial is the program's own: 47 Hamming taps, 8192-sample blocks.
    const bool program = trial == 0;
    TSignalFIRFilter f;
    f.SetSampleRate(11025);
    f.SetWindowFunction(program ? wfHamming : WindowFuncs(window(rng)));
    f.SetTaps(program ? 47 : taps(rng));
    f.SetPassFreq(1500);
    // A drawn block may be shorter than the filter, so an output can need input from more than one
    // block back.
    const int n = program ? 8192 : blockLength(rng);
    const int blocks = 3;
    std::vector<SCplx> signal = NoiseBlock(n * blocks, 100 + uint32_t(trial), true);
    // Worked out before the loop below overwrites the signal with its output.
    const std::vector<double> expected = Convolve(RealParts(signal), f.TapSet1(), f.Taps());
    for (int b = 0; b < blocks; ++b) f.ProcessBlock(signal.data() + b * n, n);
    for (size_t i = 0; i < signal.size(); ++i) {
      // Float accumulation of up to 127 products of unit-variance noise with
      // taps summing to about 1: errors of order 1e-6.
      ASSERT_NEAR(signal[i].re, expected[i], 2e-5) << "trial " << trial << " i " << i;
      ASSERT_EQ(signal[i].im, 0.0f);
    }
  }
}

TEST(FirFilter, ConstantInputSettlesAtTheTapSum) {
  for (WindowFuncs w : {wfRectangular, wfBartlett, wfBlackmanOpt}) {
    TSignalFIRFilter f;
    f.SetSampleRate(11025);
    f.SetWindowFunction(w);
    f.SetTaps(21);
    f.SetPassFreq(800);
    // For constant input, an output is that input times the sum of the taps that reach it. From
    // sample 20 on all 21 taps lie within the block, so the value stays at 0.75 * sum.
    const double sum = std::accumulate(f.TapSet1(), f.TapSet1() + 21, 0.0);
    std::vector<SCplx> block(200, SCplx{0.75f, 3.0f});
    f.ProcessBlock(block.data(), 200);
    for (int i = 20; i < 200; ++i) {
      EXPECT_NEAR(block[size_t(i)].re, 0.75 * sum, 1e-6) << i;
      EXPECT_EQ(block[size_t(i)].im, 0.0f);
    }
    EXPECT_NE(block[5].re, block[25].re);  // still rising inside the first taps
  }
}

TEST(FirFilter, EveryPropertyWriteRestartsFromAnEmptyDelayLine) {
  using Setter = void (*)(TSignalFIRFilter&);
  // Each entry ends with the settings it found, so the taps stay the same and only the history can
  // differ. The rate has to go to 22050 and back because writing an unchanged rate does nothing.
  const Setter setters[] = {
      [](TSignalFIRFilter& f) { f.SetTaps(f.Taps()); },
      [](TSignalFIRFilter& f) { f.SetPassFreq(f.PassFreq()); },
      [](TSignalFIRFilter& f) { f.SetStopFreq(f.StopFreq()); },
      [](TSignalFIRFilter& f) { f.SetFilterType(f.FilterType()); },
      [](TSignalFIRFilter& f) { f.SetWindowFunction(f.WindowFunction()); },
      [](TSignalFIRFilter& f) { f.SetSampleRate(22050), f.SetSampleRate(11025); },
  };
  const std::vector<SCplx> first = NoiseBlock(512, 1), second = NoiseBlock(512, 2);
  ExpectWritesRestartHistory<TSignalFIRFilter>(
      [](TSignalFIRFilter& f) {
        f.SetSampleRate(11025);
        f.SetPassFreq(2000);
        f.SetStopFreq(4000);
      },
      setters, first, second);
  // The same rate again does not design, so the history survives.
  TSignalFIRFilter f, g;
  for (auto* x : {&f, &g}) x->SetSampleRate(11025);
  std::vector<SCplx> a = first, b = second, c = first, d = second;
  f.ProcessBlock(a.data(), 512);
  f.SetSampleRate(11025);
  f.ProcessBlock(b.data(), 512);
  g.ProcessBlock(c.data(), 512);
  g.ProcessBlock(d.data(), 512);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(b[size_t(i)].re, d[size_t(i)].re) << i;
}

TEST(FirFilter, BlockLengthChangesResizeTheBuffers) {
  TSignalFIRFilter f;
  std::vector<SCplx> block = NoiseBlock(300, 5);
  f.ProcessBlock(block.data(), 300);
  EXPECT_EQ(f.BlockSamples(), 300);
  block.resize(1000);
  f.ProcessBlock(block.data(), 1000);
  EXPECT_EQ(f.BlockSamples(), 1000);
  f.ProcessBlock(block.data(), 0);  // nothing to do
  EXPECT_EQ(f.BlockSamples(), 1000);
}

// One filter setting with the limits its response must keep. Frequencies outside the regions, on
// the slopes between pass and stop band, are not checked. stopHz is written only for a band-pass.
struct TDesignCase {
  const char* name;
  FilterTypes type;
  WindowFuncs window;
  int taps;
  int passHz, stopHz;
  std::vector<TResponseRegion> regions;
};

TEST(FirFilter, DesignedFrequencyResponses) {
  const double fs = 11025;
  // The single point at 1100 Hz expects about half amplitude at the cut-off: 20 log10(0.5) = -6.02
  // dB, hence -7 .. -5.
  const TDesignCase cases[] = {
      {"low-pass 1100 Hz, 47 taps, Hamming", ftLowPass, wfHamming, 47, 1100, 0,
       {{0, 700, -0.1, 0.1}, {1100, 1100, -7, -5}, {1600, 5512, -200, -50}}},
      {"low-pass 400 Hz, 127 taps, Bartlett", ftLowPass, wfBartlett, 127, 400, 0,
       {{0, 150, -0.6, 0.1}, {900, 5512, -200, -25}}},  // the triangle window droops
      {"high-pass 2000 Hz, 63 taps, Blackman", ftHighPass, wfBlackmanStd, 63, 2000, 0,
       {{0, 1400, -200, -60}, {2700, 5512, -0.05, 0.05}}},
      {"band-pass 1500-3300 Hz, 63 taps, Hann", ftBandPass, wfHann, 63, 1500, 3300,
       {{0, 900, -200, -40}, {2000, 2800, -0.1, 0.1}, {4000, 5512, -200, -40}}},
  };
  for (const auto& c : cases) {
    TSignalFIRFilter f;
    f.SetSampleRate(int32_t(fs));
    f.SetFilterType(c.type);
    f.SetWindowFunction(c.window);
    f.SetTaps(c.taps);
    f.SetPassFreq(c.passHz);
    if (c.type == ftBandPass) f.SetStopFreq(c.stopHz);
    for (const auto& r : c.regions) {
      const auto [lowest, highest] = ResponseRangeDb(f.TapSet1(), f.Taps(), r, fs);
      EXPECT_GE(lowest, r.minDb) << c.name << ", " << r.fromHz << " to " << r.toHz << " Hz";
      EXPECT_LE(highest, r.maxDb) << c.name << ", " << r.fromHz << " to " << r.toHz << " Hz";
    }
  }
}

TEST(FirQuadFilter, RunsBothTapSetsOverTheRealPart) {
  TSignalFIRQuadFilter q;
  q.SetSampleRate(11025);
  q.SetTaps(15);
  q.SetPassFreq(1000);
  // Make the second set a pure delay of 3 samples to tell the outputs apart.
  for (int i = 0; i < 15; ++i) q.TapSet2()[i] = i == 3 ? 1.0f : 0.0f;
  // The loop above writes through the pointer and calls no setter, so the reload has to come after
  // the edit and before the first block.
  q.ReloadTaps();
  const std::vector<SCplx> input = NoiseBlock(400, 17, true);
  std::vector<SCplx> block = input;
  q.ProcessBlock(block.data(), 200);
  q.ProcessBlock(block.data() + 200, 200);
  const std::vector<double> expected = Convolve(RealParts(input), q.TapSet1(), 15);
  for (size_t i = 0; i < input.size(); ++i) {
    ASSERT_NEAR(block[i].re, expected[i], 1e-5) << i;
    // Multiplying by 1 and 0 is exact, so equality is asked for. The first three outputs reach
    // back before the start and are 0; at i = 200 the value is input 197, from the block before.
    ASSERT_EQ(block[i].im, i >= 3 ? input[i - 3].re : 0.0f) << i;
  }
}

}  // namespace
