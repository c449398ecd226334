#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <vector>

#include "FirTestSignals.h"
#include "signal/SignalDetectors.h"
#include "signal/SignalFilters.h"

namespace {

using namespace firtest;

constexpr double Fs = 11025;

// The controller's two detector settings and the rate measurement's.
struct TDetectorSetting {
  int32_t taps, bandwidthHz;
};
constexpr TDetectorSetting ControllerPlain{21, 1350};
constexpr TDetectorSetting ControllerInputFilter{47, 1100};
constexpr TDetectorSetting InputFilterMeteor{47, 1250};
constexpr TDetectorSetting RateMeasurement{31, 1300};

// Configured in the controller's order: carrier, rate, taps, bandwidth.
template <typename Detector>
void Configure(Detector& d, TDetectorSetting s, int32_t rate = int32_t(Fs)) {
  d.SetCarrierFrequency(2400);
  d.SetSampleRate(rate);
  d.SetFilterTaps(s.taps);
  d.SetBandwidth(s.bandwidthHz);
}

// Taps of the low-pass prototype the pair is modulated from.
std::vector<float> Prototype(int32_t rate, int32_t taps, int32_t bandwidth, WindowFuncs w) {
  TSignalFIRFilter f;
  f.SetSampleRate(rate);
  f.SetWindowFunction(w);
  f.SetTaps(taps);
  f.SetPassFreq(bandwidth);
  return {f.TapSet1(), f.TapSet1() + f.Taps()};
}

TEST(HilbertDownshift, ConstructionDesignsTheDefaultPrototype) {
  TSignalHilbertAMDetector d;
  ASSERT_EQ(d.Taps(), 31);
  // Without a rate the pair is the unshifted low-pass prototype of the
  // defaults: 31 Blackman taps cutting at 1100 of 44100 Hz.
  const std::vector<float> p = Prototype(44100, 31, 1100, wfBlackmanOpt);
  for (int i = 0; i < 31; ++i) {
    EXPECT_EQ(d.InPhaseTaps()[i], p[size_t(i)]) << i;
    EXPECT_EQ(d.QuadratureTaps()[i], p[size_t(i)]) << i;
  }
}

// The cut-off is clamped at the rate that holds when Bandwidth is written,
// as the stage filter clamps its PassFreq; a later rate does not re-clamp.
TEST(HilbertDownshift, BandwidthIsClampedAtTheRateOfTheWrite) {
  struct {
    int32_t rateBefore, bandwidth, rateAfter, cutOff;
  } cases[] = {{11025, 9000, 44100, 5512}, {11025, 0, 44100, 2756}, {44100, 9000, 11025, 9000},
               {11025, 1350, 11025, 1350}};
  for (const auto& c : cases) {
    TSignalHilbertDownshift d;
    d.SetWindowFunction(wfRectangular);
    d.SetSampleRate(c.rateBefore);
    d.SetBandwidth(c.bandwidth);
    d.SetSampleRate(c.rateAfter);
    EXPECT_EQ(d.PrototypeCutOff(), c.cutOff) << c.rateBefore << " " << c.bandwidth;
    EXPECT_EQ(d.Bandwidth(), c.bandwidth);
    // Unwindowed, the centre tap is the normalised cut-off, doubled by the shift.
    EXPECT_FLOAT_EQ(d.InPhaseTaps()[15], 2.0f * float(c.cutOff) / float(c.rateAfter / 2));
  }
}

TEST(HilbertDownshift, TapsAreTheLowPassShiftedToTheCarrier) {
  struct {
    int32_t written, used;
  } cases[] = {{20, 21}, {21, 21}, {47, 47}, {200, 127}};
  for (const auto& c : cases) {
    TSignalHilbertDownshift d;
    Configure(d, {c.written, 1350});
    EXPECT_EQ(d.FilterTaps(), c.written);
    ASSERT_EQ(d.Taps(), c.used);
    const std::vector<float> p = Prototype(11025, c.written, 1350, wfBlackmanOpt);
    const int centre = c.used / 2;  // 10 for 20 taps written
    for (int i = 0; i < c.used; ++i) {
      const double x = 2 * (i - centre) * Pi * 2400 / Fs;
      // Single-precision angle and product: about one ulp of the tap.
      EXPECT_NEAR(d.InPhaseTaps()[i], p[size_t(i)] * 2 * std::cos(x), 1e-6) << i;
      EXPECT_NEAR(d.QuadratureTaps()[i], p[size_t(i)] * 2 * std::sin(x), 1e-6) << i;
    }
    EXPECT_EQ(d.QuadratureTaps()[centre], 0.0f);
  }
}

TEST(HilbertDownshift, WithoutARateItIsAPlainLowPass) {
  TSignalHilbertDownshift d;
  const std::vector<float> p = Prototype(44100, 31, 1100, wfBlackmanOpt);
  const std::vector<SCplx> input = NoiseBlock(1000, 3, true);
  std::vector<SCplx> block = input;
  d.ProcessBlock(block.data(), 1000);
  const std::vector<double> expected = Convolve(RealParts(input), p.data(), int(p.size()));
  for (size_t i = 0; i < block.size(); ++i) {
    ASSERT_NEAR(block[i].re, expected[i], 1e-5) << i;
    ASSERT_EQ(block[i].im, block[i].re) << i;
  }
}

TEST(HilbertDownshift, RejectsARateBelowTwoHertz) {
  TSignalHilbertAMDetector d;
  Configure(d, ControllerPlain);
  EXPECT_THROW(d.SetSampleRate(0), std::invalid_argument);
  EXPECT_EQ(d.SampleRate(), 11025);
  EXPECT_EQ(d.PrototypeRate(), 11025);
}

TEST(HilbertDownshift, BandPassPairResponses) {
  struct TCase {
    TDetectorSetting setting;
    std::vector<TResponseRegion> regions;
  };
  // Stop bands reach down to exact zeros (-inf dB), hence the open floor.
  const TCase cases[] = {
      {ControllerPlain, {{0, 200, -1000, -22}, {2100, 2700, -0.6, 0.1}, {4600, 5512, -1000, -22}}},
      {ControllerInputFilter,
       {{0, 700, -1000, -50}, {1900, 2900, -0.1, 0.1}, {4100, 5512, -1000, -50}}},
      {RateMeasurement, {{0, 400, -1000, -30}, {1800, 3000, -0.3, 0.1}, {4800, 5512, -1000, -30}}},
  };
  for (const auto& c : cases) {
    TSignalHilbertDownshift d;
    Configure(d, c.setting);
    const float* h1 = d.InPhaseTaps();
    const float* h2 = d.QuadratureTaps();
    const int n = d.Taps();
    for (const auto& r : c.regions) {
      for (const float* h : {h1, h2}) {
        const auto [lowest, highest] = ResponseRangeDb(h, n, r, Fs);
        EXPECT_GE(lowest, r.minDb) << c.setting.taps << " taps, " << r.fromHz << " to " << r.toHz;
        EXPECT_LE(highest, r.maxDb) << c.setting.taps << " taps, " << r.fromHz << " to " << r.toHz;
      }
    }
    // In the pass band the second set lags the first by a quarter period.
    for (double f = 2000; f <= 2800; f += 50) {
      const std::complex<double> a = TapResponse(h1, n, f, Fs), b = TapResponse(h2, n, f, Fs);
      EXPECT_NEAR(std::arg(b / a), -Pi / 2, 0.02) << f;
    }
  }
}

// Envelope of A cos(2 pi 2400 t) measured after the filter has filled.
TEST(HilbertAMDetector, ToneEnvelopeWithinOnePercentForTheControllerSettings) {
  for (const TDetectorSetting s : {ControllerPlain, ControllerInputFilter, InputFilterMeteor,
                                   RateMeasurement}) {
    for (double amplitude : {0.01, 1.0, 20000.0}) {
      TSignalHilbertAMDetector d;
      Configure(d, s);
      std::vector<SCplx> block = ToneBlock(8192, 2400, Fs, amplitude, 0, 0.7);
      d.ProcessBlock(block.data(), 8192);
      for (int i = s.taps; i < 8192; ++i) {
        ASSERT_NEAR(block[size_t(i)].re, amplitude, 0.01 * amplitude)
            << s.taps << " taps, " << s.bandwidthHz << " Hz, i " << i;
        ASSERT_EQ(block[size_t(i)].im, block[size_t(i)].re);
      }
    }
  }
}

TEST(HilbertAMDetector, ConstantInputGivesALowEnvelope) {
  // The band-pass pair lets through twice the prototype's response at the
  // carrier's distance: -25 dB for the short filter, far less for the long.
  struct {
    TDetectorSetting setting;
    double limit;
  } cases[] = {{ControllerPlain, 0.06}, {ControllerInputFilter, 1e-3}};
  for (const auto& c : cases) {
    TSignalHilbertAMDetector d;
    Configure(d, c.setting);
    std::vector<SCplx> block(4000, SCplx{1.0f, 0.0f});
    d.ProcessBlock(block.data(), 4000);
    for (int i = c.setting.taps; i < 4000; ++i) ASSERT_LT(block[size_t(i)].re, c.limit) << i;
  }
}

// Direct convolution with the detector's own tap sets, then the magnitude.
std::vector<double> ReferenceEnvelope(const TSignalHilbertDownshift& d, const std::vector<float>& x) {
  const int n = d.Taps();
  const std::vector<double> re = Convolve(x, d.InPhaseTaps(), n);
  const std::vector<double> im = Convolve(x, d.QuadratureTaps(), n);
  std::vector<double> env(x.size());
  for (size_t i = 0; i < x.size(); ++i) env[i] = std::hypot(re[i], im[i]);
  return env;
}

TEST(HilbertAMDetector, MatchesReferenceOverASeededSweep) {
  std::mt19937 rng(2718);
  std::uniform_int_distribution<int> taps(3, 127), bandwidth(300, 2000), length(16, 5000);
  for (int trial = 0; trial < 20; ++trial) {
    // The first trial is the program's own: its input-filter setting over
    // 8192-sample blocks.
    const bool program = trial == 0;
    TSignalHilbertAMDetector d;
    Configure(d, program ? ControllerInputFilter : TDetectorSetting{taps(rng), bandwidth(rng)});
    const int n = program ? 8192 : length(rng);
    const std::vector<SCplx> input = NoiseBlock(2 * n, 500 + uint32_t(trial));
    const std::vector<double> expected = ReferenceEnvelope(d, RealParts(input));
    std::vector<SCplx> block = input;
    d.ProcessBlock(block.data(), n);
    d.ProcessBlock(block.data() + n, n);
    for (size_t i = 0; i < block.size(); ++i) {
      // Float sums of up to 127 noise products, then a float magnitude.
      ASSERT_NEAR(block[i].re, expected[i], 3e-5 * (1 + expected[i])) << "trial " << trial << " i " << i;
      ASSERT_EQ(block[i].im, block[i].re);
    }
  }
}

// With a sync band, re stays the detector's own envelope and im is the
// envelope a detector of the sync band alone gives, delayed by the centre
// taps' difference; over several blocks, and again after a rate change.
TEST(HilbertAMDetector, SyncBandGivesTheNarrowEnvelopeLinedUpInIm) {
  struct TCase {
    TDetectorSetting picture, sync;
    int32_t block;
  };
  const TCase cases[] = {{{127, 2300}, ControllerPlain, 8192},
                         {{63, 2100}, ControllerInputFilter, 1000},
                         {{63, 2100}, ControllerPlain, 7}};
  for (const TCase& c : cases) {
    TSignalHilbertAMDetector both, alone, narrow;
    Configure(both, c.picture, 22050);
    both.SetSyncBand(c.sync.bandwidthHz, c.sync.taps);
    both.SetSampleRate(int32_t(Fs));
    Configure(alone, c.picture);
    Configure(narrow, c.sync);
    const int32_t delay = both.Taps() / 2 - narrow.Taps() / 2;
    const int32_t n = 3 * c.block;
    const std::vector<SCplx> input = NoiseBlock(n, 77);
    std::vector<SCplx> a = input, b = input, q = input;
    for (int32_t at = 0; at < n; at += c.block) {
      both.ProcessBlock(a.data() + at, c.block);
      alone.ProcessBlock(b.data() + at, c.block);
      narrow.ProcessBlock(q.data() + at, c.block);
    }
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(a[size_t(i)].re, b[size_t(i)].re) << i;
      const float expected = i < delay ? 0.0f : q[size_t(i - delay)].re;
      ASSERT_NEAR(a[size_t(i)].im, expected, 1e-5f * (1 + expected)) << c.block << " " << i;
    }
    both.SetSyncBand(0, 0);
    std::vector<SCplx> off = input;
    both.ProcessBlock(off.data(), c.block);
    for (int32_t i = 0; i < c.block; ++i) ASSERT_EQ(off[size_t(i)].im, off[size_t(i)].re) << i;
  }
}

TEST(HilbertAMDetector, EveryPropertyWriteRestartsTheFilterHistory) {
  using Setter = void (*)(TSignalHilbertAMDetector&);
  const Setter setters[] = {
      [](TSignalHilbertAMDetector& d) { d.SetBandwidth(d.Bandwidth()); },
      [](TSignalHilbertAMDetector& d) { d.SetFilterTaps(d.FilterTaps()); },
      [](TSignalHilbertAMDetector& d) { d.SetCarrierFrequency(d.CarrierFrequency()); },
      [](TSignalHilbertAMDetector& d) { d.SetWindowFunction(d.WindowFunction()); },
      [](TSignalHilbertAMDetector& d) { d.SetSampleRate(d.SampleRate()); },
  };
  const std::vector<SCplx> first = ToneBlock(600, 2400, Fs, 1.0), second = NoiseBlock(600, 9);
  ExpectWritesRestartHistory<TSignalHilbertAMDetector>(
      [](TSignalHilbertAMDetector& d) { Configure(d, ControllerPlain); }, setters, first, second);
}

// The stage's ticks must hold the filtering's time once: with it counted
// twice they would exceed the time around the call, since the filter is most
// of the work.
template <typename Detector>
void ExpectTicksCoverTheFilteringOnce() {
  Detector d;
  Configure(d, {127, 1100});  // long filter: its time dominates
  std::vector<SCplx> block = NoiseBlock(8192, 11);
  for (int run = 0; run < 20; ++run) {
    const int64_t before = d.ProcessingTicks();
    const int64_t start = PerformanceCounter();
    d.ProcessBlock(block.data(), 8192);
    const int64_t wall = PerformanceCounter() - start;
    const int64_t ticks = d.ProcessingTicks() - before;
    EXPECT_GT(ticks, 0);
    EXPECT_LE(ticks, wall);
  }
}

TEST(HilbertAMDetector, ProcessingTicksCoverTheFilteringOnce) {
  ExpectTicksCoverTheFilteringOnce<TSignalHilbertAMDetector>();
  ExpectTicksCoverTheFilteringOnce<TSignalHilbertDownshift>();
  ExpectTicksCoverTheFilteringOnce<TSignalHilbertSyncAMDetector>();
}

TEST(HilbertAMDetector, ForwardsTheEnvelopeDownTheChain) {
  TSignalHilbertAMDetector d;
  TSignalProcessor sink;
  d.SetDataSink(&sink);
  Configure(d, ControllerPlain);
  EXPECT_EQ(sink.SampleRate(), 11025);
  std::vector<SCplx> block = ToneBlock(1024, 2400, Fs, 2.0);
  d.ReceiveBlock(nullptr, block.data(), 1024);
  EXPECT_NEAR(block[1000].re, 2.0, 0.02);
}

}  // namespace
