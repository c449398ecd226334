#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include "FirTestSignals.h"
#include "signal/Resonator.h"
#include "signal/SignalDetectors.h"

namespace {

using firtest::Pi;
using firtest::TResponseRegion;

// Response of the designed filter, including the 1/G input scaling.
std::complex<double> Response(const TResonatorCoefficients& c, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * Pi * f / fs);  // z^-1
  return (1.0 - z1 * z1) / (1.0 - c.c1 * z1 - c.c2 * z1 * z1) / c.G;
}

double ResponseDb(const TResonatorCoefficients& c, double f, double fs) {
  return 20.0 * std::log10(std::abs(Response(c, f, fs)));
}

// The lowest and highest frequency (1 mHz steps around the centre) where the
// response is still within 3 dB of the peak.
std::pair<double, double> MinusThreeDbEdges(const TResonatorCoefficients& c, double f0, double fs) {
  const double limit = -10.0 * std::log10(2.0);
  double lo = f0, hi = f0;
  while (ResponseDb(c, lo - 0.001, fs) >= limit) lo -= 0.001;
  while (ResponseDb(c, hi + 0.001, fs) >= limit) hi += 0.001;
  return {lo, hi};
}

TEST(Resonator, DesignAtTheDetectorSettingsHasUnitZeroPhasePeak) {
  const double fs = 11025, f0 = 2400, Q = 72;
  const TResonatorCoefficients c = DesignResonator(fs, f0, Q);
  const double theta = 2 * Pi * f0 / fs;
  const double r = std::exp(-theta / (2 * Q));
  // Conjugate poles r e^(+-jt): c2 = -r^2 whatever the angle found.
  EXPECT_NEAR(c.c2, -r * r, 1e-15);
  // The tuned angle stays close to theta for a narrow resonator.
  const double t = std::acos(c.c1 / (2 * r));
  EXPECT_NEAR(t, theta, 1e-3);

  const std::complex<double> atCentre = Response(c, f0, fs);
  EXPECT_NEAR(atCentre.real(), 1.0, 1e-9);
  EXPECT_NEAR(atCentre.imag(), 0.0, 1e-9);
  // The centre is the maximum of the magnitude response.
  for (double df : {-5.0, -1.0, -0.1, 0.1, 1.0, 5.0})
    EXPECT_LT(std::abs(Response(c, f0 + df, fs)), 1.0) << df;

  // -3 dB width f0/Q = 33.3 Hz; the two-pole approximation 2(1 - r) of the
  // bandwidth in radians is good to a few percent at this Q.
  const auto [lo, hi] = MinusThreeDbEdges(c, f0, fs);
  EXPECT_NEAR(hi - lo, f0 / Q, 0.03 * f0 / Q);
}

TEST(Resonator, FrequencyResponseRegions) {
  const double fs = 11025;
  const TResonatorCoefficients c = DesignResonator(fs, 2400, 72);
  const TResponseRegion regions[] = {
      {1.0, 2000, -200, -20},   // zero at DC, far skirt
      {2200, 2300, -30, -8},    // near skirt
      {2395, 2405, -1.5, 1e-9},  // top of the peak (1 at the centre)
      {2500, 2600, -30, -8},
      {2800, 5510, -200, -20},  // zero at Nyquist
  };
  for (const auto& reg : regions)
    for (double f = reg.fromHz; f <= reg.toHz; f += (reg.toHz - reg.fromHz) / 200) {
      const double db = ResponseDb(c, f, fs);
      EXPECT_GE(db, reg.minDb) << f << " Hz";
      EXPECT_LE(db, reg.maxDb) << f << " Hz";
    }
}

TEST(Resonator, DesignOverASweepOfSettingsPeaksAtTheCentre) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> fraction(0.02, 0.45), q(2.0, 200.0);
  for (int i = 0; i < 40; ++i) {
    const double fs = 11025, f0 = fraction(rng) * fs, Q = q(rng);
    const TResonatorCoefficients c = DesignResonator(fs, f0, Q);
    const std::complex<double> h = Response(c, f0, fs);
    // Zero phase to the bisection's tolerance, hence unit gain.
    EXPECT_NEAR(h.real(), 1.0, 1e-9) << f0 << " Hz, Q " << Q;
    EXPECT_NEAR(h.imag(), 0.0, 1e-9) << f0 << " Hz, Q " << Q;
  }
}

TEST(Resonator, RejectsParametersWithoutAStableDesign) {
  EXPECT_THROW(DesignResonator(0, 2400, 72), std::invalid_argument);
  EXPECT_THROW(DesignResonator(-11025, 2400, 72), std::invalid_argument);
  EXPECT_THROW(DesignResonator(11025, 0, 72), std::invalid_argument);
  EXPECT_THROW(DesignResonator(11025, 5512.5, 72), std::invalid_argument);
  EXPECT_THROW(DesignResonator(11025, 2400, 0), std::invalid_argument);
  EXPECT_THROW(DesignResonator(11025, 2400, -3), std::invalid_argument);
  EXPECT_THROW(DesignResonator(11025, std::nan(""), 72), std::invalid_argument);
}

TEST(Resonator, ImpulseResponseByHand) {
  const TResonatorCoefficients c{2.0, -0.25, 0.5};
  TResonatorState s;
  std::vector<float> data{4, 0, 0, 0};
  RunResonator(s, data.data(), 4, c);
  // x = 2, 0, 0, 0 after the 1/G scaling.
  // y0 = 2; y1 = 0.5*2 = 1; y2 = -2 + 0.5*1 - 0.25*2 = -2; y3 = 0.5*-2 - 0.25*1 = -1.25
  EXPECT_FLOAT_EQ(data[0], 2.0f);
  EXPECT_FLOAT_EQ(data[1], 1.0f);
  EXPECT_FLOAT_EQ(data[2], -2.0f);
  EXPECT_FLOAT_EQ(data[3], -1.25f);
  EXPECT_DOUBLE_EQ(s.Inputs.v2, 0.0);
  EXPECT_DOUBLE_EQ(s.Inputs.v0, 0.0);
  EXPECT_DOUBLE_EQ(s.Outputs.v2, -1.25);
  EXPECT_DOUBLE_EQ(s.Outputs.v1, -2.0);
}

// Straight from the difference equation over whole arrays.
std::vector<float> ReferenceResonator(const std::vector<float>& v, const TResonatorCoefficients& c) {
  std::vector<double> x(v.size()), y(v.size());
  std::vector<float> out(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    x[i] = v[i] / c.G;
    const double x2back = i >= 2 ? x[i - 2] : 0.0;
    const double y1back = i >= 1 ? y[i - 1] : 0.0;
    const double y2back = i >= 2 ? y[i - 2] : 0.0;
    y[i] = (x[i] - x2back) + c.c2 * y2back + c.c1 * y1back;
    out[i] = float(y[i]);
  }
  return out;
}

TEST(Resonator, MatchesReferenceAndStreamsAcrossCalls) {
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::uniform_int_distribution<int> length(1, 3000);
  const TResonatorCoefficients c = DesignResonator(11025, 2400, 36);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<float> v(size_t(length(rng)));
    for (auto& s : v) s = noise(rng);
    const std::vector<float> expected = ReferenceResonator(v, c);

    // The same signal cut at a random point and fed in two calls.
    std::vector<float> got = v;
    TResonatorState state;
    const int cut = std::uniform_int_distribution<int>(0, int(v.size()))(rng);
    RunResonator(state, got.data(), cut, c);
    RunResonator(state, got.data() + cut, int(v.size()) - cut, c);
    // Same operations in the same order: identical results.
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "trial " << trial << " i " << i;
  }
}

TEST(Resonator, SteadyToneAtTheCentreComesOutAtItsAmplitude) {
  const double fs = 11025, f0 = 2400;
  const TResonatorCoefficients c = DesignResonator(fs, f0, 72);
  std::vector<float> v(20000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(0.7 * std::cos(2 * Pi * f0 * double(i) / fs));
  const std::vector<float> input = v;
  TResonatorState s;
  RunResonator(s, v.data(), int(v.size()), c);
  // After settling (time constant Q/(pi f0) = 10 ms, here 1.8 s) the output is
  // the input itself: unit gain, zero phase.
  for (size_t i = 19000; i < v.size(); ++i) EXPECT_NEAR(v[i], input[i], 1e-4) << i;
}

// Runs the stage over `blocks` consecutive pieces of the signal and checks re
// and im against one RunResonator pass per channel over the whole signal.
void ExpectTwoChannelOutput(TSignal2ChResonator& stage, const std::vector<SCplx>& input, int blocks,
                            const TResonatorCoefficients& left, const TResonatorCoefficients& right) {
  std::vector<float> expectedLeft = firtest::RealParts(input), expectedRight = expectedLeft;
  TResonatorState l, r;
  RunResonator(l, expectedLeft.data(), int(input.size()), left);
  RunResonator(r, expectedRight.data(), int(input.size()), right);
  std::vector<SCplx> block = input;
  const int n = int(input.size()) / blocks;
  for (int b = 0; b < blocks; ++b) stage.ProcessBlock(block.data() + b * n, n);
  for (size_t i = 0; i < input.size(); ++i) {
    ASSERT_EQ(block[i].re, expectedLeft[i]) << i;
    ASSERT_EQ(block[i].im, expectedRight[i]) << i;
  }
}

TEST(TwoChannelResonator, DefaultsFilterRealPartIntoBothChannels) {
  TSignal2ChResonator stage;
  EXPECT_EQ(stage.SampleRate(), 44100);
  EXPECT_EQ(stage.LeftFrequency(), 2125);
  EXPECT_EQ(stage.LeftQfactor(), 7);
  EXPECT_EQ(stage.RightFrequency(), 2975);
  EXPECT_EQ(stage.RightQfactor(), 7);
  // The imaginary input is ignored: both channels come from re.
  ExpectTwoChannelOutput(stage, firtest::NoiseBlock(4096, 21, true), 2,
                         DesignResonator(44100, 2125, 7), DesignResonator(44100, 2975, 7));
}

TEST(TwoChannelResonator, RateAndSettingsRedesign) {
  TSignal2ChResonator stage;
  stage.SetSampleRate(11025);
  stage.SetLeftFrequency(1200);
  stage.SetLeftQfactor(20);
  stage.SetRightFrequency(2400);
  stage.SetRightQfactor(72);
  ExpectTwoChannelOutput(stage, firtest::NoiseBlock(3000, 22), 3, DesignResonator(11025, 1200, 20),
                         DesignResonator(11025, 2400, 72));
}

TEST(TwoChannelResonator, EqualSettingsGiveEqualChannels) {
  TSignal2ChResonator stage;
  stage.SetSampleRate(11025);
  stage.SetRightFrequency(2125);
  std::vector<SCplx> block = firtest::ToneBlock(2048, 2100, 11025, 1.0);
  stage.ProcessBlock(block.data(), 2048);
  for (const SCplx s : block) ASSERT_EQ(s.re, s.im);
  EXPECT_GT(std::fabs(block[2000].re), 0.5f);
}

TEST(TwoChannelResonator, RedesignKeepsTheStates) {
  TSignal2ChResonator stage;
  std::vector<SCplx> tone = firtest::ToneBlock(1000, 2125, 44100, 1.0);
  stage.ProcessBlock(tone.data(), 1000);
  stage.SetLeftQfactor(8);
  std::vector<SCplx> silence(100, SCplx{0.0f, 0.0f});
  stage.ProcessBlock(silence.data(), 100);
  EXPECT_NE(silence[0].re, 0.0f);  // still ringing
  EXPECT_NE(silence[0].im, 0.0f);
}

TEST(TwoChannelResonator, ImpossibleSettingsThrowAndChangeNothing) {
  TSignal2ChResonator stage;
  EXPECT_THROW(stage.SetLeftFrequency(30000), std::invalid_argument);  // above 44100 / 2
  EXPECT_THROW(stage.SetRightQfactor(0), std::invalid_argument);
  EXPECT_THROW(stage.SetSampleRate(5000), std::invalid_argument);     // 2975 Hz above its half
  EXPECT_EQ(stage.LeftFrequency(), 2125);
  EXPECT_EQ(stage.RightQfactor(), 7);
  EXPECT_EQ(stage.SampleRate(), 44100);
  ExpectTwoChannelOutput(stage, firtest::NoiseBlock(512, 23), 1, DesignResonator(44100, 2125, 7),
                         DesignResonator(44100, 2975, 7));
}

}  // namespace
