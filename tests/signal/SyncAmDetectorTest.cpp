#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "FirTestSignals.h"
#include "signal/SignalDetectors.h"

namespace {

using namespace firtest;

constexpr double Fs = 11025;
constexpr int BlockLength = 8192;  // the source's block length

struct TSyncSetting {
  int32_t taps, bandwidthHz;
};

// The controller's order: carrier, Q, rate, taps, bandwidth.
void Configure(TSignalHilbertSyncAMDetector& d, TSyncSetting s) {
  d.SetCarrierFrequency(2400);
  d.SetQFactor(72);
  d.SetSampleRate(int32_t(Fs));
  d.SetFilterTaps(s.taps);
  d.SetBandwidth(s.bandwidthHz);
}

// The count as the video decoder reads it: the truncated re of the last
// eleven elements, low 8 bits, from the end backwards, must spell the word.
int32_t DecoderCount(const std::vector<SCplx>& block) {
  const size_t n = block.size();
  std::string word;
  for (size_t i = 0; i < 11; ++i) word += char(int(block[n - 1 - i].re) & 0xFF);
  return word == "DATASTREAM " ? int32_t(block[n - 12].re) : int32_t(n);
}

void ExpectTrailerLayout(const std::vector<SCplx>& block, int32_t k) {
  const size_t n = block.size();
  EXPECT_EQ(block[n - 12].re, float(k));
  EXPECT_EQ(block[n - 12].im, -float(k));
  const char word[] = "DATASTREAM ";
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(block[n - 1 - i].re, float(word[i])) << i;
    EXPECT_EQ(block[n - 1 - i].im, -float(word[i])) << i;
  }
  for (size_t i = 0; i < n - 12; ++i) {
    ASSERT_EQ(block[i].im, 0.0f) << i;
    if (i >= size_t(k)) {
      ASSERT_EQ(block[i].re, 0.0f) << i;
    }
  }
  EXPECT_EQ(DecoderCount(block), k);
  EXPECT_EQ(ValidSampleCount(block.data(), int32_t(n)), k);
}

TEST(SyncAmDetector, ConstructionDesignsTheDefaultResonator) {
  TSignalHilbertSyncAMDetector d;
  // Q 36 at 2400 of 44100 Hz.
  const TResonatorCoefficients expected = DesignResonator(44100, 2400, 36);
  EXPECT_EQ(d.ResonatorCoefficients().G, expected.G);
  EXPECT_EQ(d.ResonatorCoefficients().c2, expected.c2);
  EXPECT_EQ(d.ResonatorCoefficients().c1, expected.c1);
  // Not remixed for the stored rate: still two equal low-pass tap sets.
  for (int i = 0; i < d.Taps(); ++i) EXPECT_EQ(d.QuadratureTaps()[i], d.InPhaseTaps()[i]) << i;
  EXPECT_GT(d.InPhaseTaps()[d.Taps() / 2], 0.0f);
}

TEST(SyncAmDetector, SteadyToneGivesFourSamplesPerCarrierCycle) {
  // 4 x 2400 x 8192 / 11025 = 7133.2 crossings per block.
  for (const TSyncSetting s : {TSyncSetting{21, 1350}, TSyncSetting{47, 1100}}) {
    const double amplitude = 0.5;
    TSignalHilbertSyncAMDetector d;
    Configure(d, s);
    int64_t total = 0;
    const int blocks = 8;
    for (int b = 0; b < blocks; ++b) {
      std::vector<SCplx> block = ToneBlock(BlockLength, 2400, Fs, amplitude, int64_t(b) * BlockLength, 0.3);
      d.ProcessBlock(block.data(), BlockLength);
      const int32_t k = int32_t(block[8180].re);  // element n - 12
      ExpectTrailerLayout(block, k);
      total += k;
      if (b == 0) continue;  // filters and resonators settle in the first block
      EXPECT_NEAR(k, 7133, 1) << s.taps << " taps, block " << b;
      for (int i = 0; i < k; ++i)
        ASSERT_NEAR(block[size_t(i)].re, amplitude, 0.01 * amplitude) << s.taps << " taps, block " << b << " i " << i;
    }
    // Over the whole stream the count follows the carrier exactly, give or
    // take the crossing still pending at either end.
    EXPECT_NEAR(double(total), 4.0 * 2400 * blocks * BlockLength / Fs, 2.0) << s.taps << " taps";
  }
}

TEST(SyncAmDetector, SilenceFromTheStartGivesNoSamples) {
  TSignalHilbertSyncAMDetector d;
  Configure(d, {21, 1350});
  for (int b = 0; b < 2; ++b) {
    std::vector<SCplx> block(BlockLength, SCplx{0.0f, 0.0f});
    d.ProcessBlock(block.data(), BlockLength);
    ExpectTrailerLayout(block, 0);
    EXPECT_EQ(block[BlockLength - 12].im, 0.0f);
  }
}

// Tone, then `setting` applied, then silence: returns the count of the first
// silent block.
int32_t CountAfterToneThenSilence(void (*setting)(TSignalHilbertSyncAMDetector&)) {
  TSignalHilbertSyncAMDetector d;
  Configure(d, {21, 1350});
  std::vector<SCplx> tone = ToneBlock(BlockLength, 2400, Fs, 0.5);
  d.ProcessBlock(tone.data(), BlockLength);
  setting(d);
  std::vector<SCplx> silence(BlockLength, SCplx{0.0f, 0.0f});
  d.ProcessBlock(silence.data(), BlockLength);
  return ValidSampleCount(silence.data(), BlockLength);
}

TEST(SyncAmDetector, ResonatorsRingOnAfterTheSignalAndRedesignsKeepThem) {
  // The resonators' ring-down keeps crossing (about 0.87 per sample) while
  // their output is still representable; the filter output is then silent.
  EXPECT_GT(CountAfterToneThenSilence([](TSignalHilbertSyncAMDetector&) {}), 5000);
  // Each redesign keeps the resonator states (the carrier and rate writes
  // also restart the band-pass pair, which does not stop the ringing). A
  // lower Q rings down sooner. Cleared states would give no crossing at all.
  EXPECT_GT(CountAfterToneThenSilence([](TSignalHilbertSyncAMDetector& d) { d.SetQFactor(50); }), 5000);
  EXPECT_GT(CountAfterToneThenSilence([](TSignalHilbertSyncAMDetector& d) { d.SetCarrierFrequency(2400); }), 5000);
  EXPECT_GT(CountAfterToneThenSilence([](TSignalHilbertSyncAMDetector& d) { d.SetSampleRate(11025); }), 5000);

  // Ringing dies out within a few blocks.
  TSignalHilbertSyncAMDetector d;
  Configure(d, {21, 1350});
  std::vector<SCplx> block = ToneBlock(BlockLength, 2400, Fs, 0.5);
  d.ProcessBlock(block.data(), BlockLength);
  for (int b = 0; b < 4; ++b) {
    block.assign(BlockLength, SCplx{0.0f, 0.0f});
    d.ProcessBlock(block.data(), BlockLength);
  }
  ExpectTrailerLayout(block, 0);
}

// The crossing sampler written out per sample over the whole stream, fed with
// the quadrature output of an identically configured downshift (whose FIR is
// tested on its own).
std::vector<float> ReferenceCrossingSamples(const std::vector<SCplx>& quadrature,
                                            const TResonatorCoefficients& c) {
  double xi[3] = {}, yi[3] = {}, xq[3] = {}, yq[3] = {};
  auto resonate = [&c](double (&x)[3], double (&y)[3], float v) {
    x[0] = x[1], x[1] = x[2], x[2] = v / c.G;
    y[0] = y[1], y[1] = y[2], y[2] = (x[2] - x[0]) + c.c2 * y[0] + c.c1 * y[1];
    return float(y[2]);
  };
  bool iPositive = false, qPositive = false;
  float previous = 0.0f;
  std::vector<float> out;
  for (const SCplx s : quadrature) {
    const float m = std::sqrt(s.re * s.re + s.im * s.im);
    const float I = resonate(xi, yi, s.re), Q = resonate(xq, yq, s.im);
    bool crossed = false;
    if (iPositive ? I < 0 : I > 0) iPositive = !iPositive, crossed = true;
    if (qPositive ? Q < 0 : Q > 0) qPositive = !qPositive, crossed = true;
    if (crossed) {
      const float phase = I == 0 ? 0.0f : float(std::atan2(double(Q), double(I)) + 2 * Pi);
      const double quadrants = phase / (Pi / 2);
      const double w = (quadrants - std::floor(quadrants)) / (Pi / 2);
      out.push_back(float(w * previous + (1 - w) * m));
    }
    previous = m;
  }
  return out;
}

TEST(SyncAmDetector, MatchesTheReferenceOverASeededSweepOfBlockLengths) {
  std::mt19937 rng(1618);
  std::uniform_real_distribution<double> carrier(2250, 2550), depth(0.0, 0.9), noise(0.0, 0.3);
  std::uniform_int_distribution<int> blockLength(200, 9000), taps(11, 63), q(10, 100);
  for (int trial = 0; trial < 12; ++trial) {
    const TSyncSetting s{taps(rng), 1100 + 50 * (trial % 6)};
    TSignalHilbertSyncAMDetector d;
    Configure(d, s);
    d.SetQFactor(q(rng));
    TSignalHilbertDownshift shift;
    shift.SetCarrierFrequency(2400);
    shift.SetSampleRate(int32_t(Fs));
    shift.SetFilterTaps(s.taps);
    shift.SetBandwidth(s.bandwidthHz);

    // A carrier off the nominal frequency, amplitude-modulated at 2 Hz, in noise.
    const int total = 30000;
    const double f = carrier(rng), m = depth(rng), sigma = noise(rng);
    std::vector<SCplx> input = NoiseBlock(total, 900 + uint32_t(trial));
    for (int i = 0; i < total; ++i) {
      const double t = i / Fs;
      input[size_t(i)].re = float(sigma * input[size_t(i)].re +
                                  (1 + m * std::sin(2 * Pi * 2 * t)) * std::cos(2 * Pi * f * t));
    }
    std::vector<SCplx> quadrature = input;
    shift.ProcessBlock(quadrature.data(), total);
    const std::vector<float> expected = ReferenceCrossingSamples(quadrature, d.ResonatorCoefficients());

    std::vector<float> got;
    for (int start = 0; start < total;) {
      const int n = std::min(blockLength(rng), total - start);
      if (n < 200) break;  // every block long enough that no crossing is dropped
      std::vector<SCplx> block(input.begin() + start, input.begin() + start + n);
      d.ProcessBlock(block.data(), n);
      const int32_t k = ValidSampleCount(block.data(), n);
      ASSERT_LT(k, n - 12) << "trial " << trial;
      for (int i = 0; i < k; ++i) got.push_back(block[size_t(i)].re);
      start += n;
    }
    ASSERT_LE(got.size(), expected.size()) << "trial " << trial;
    ASSERT_GT(got.size(), expected.size() * 8 / 10) << "trial " << trial;
    for (size_t i = 0; i < got.size(); ++i) {
      // Identical arithmetic except the magnitude, which the vector routine
      // may round differently by an ulp.
      ASSERT_NEAR(got[i], expected[i], 1e-6 * (1 + std::fabs(expected[i]))) << "trial " << trial << " i " << i;
    }
  }
}

TEST(SyncAmDetector, CrossingsBeyondTheTrailerAreDroppedNotOverwritten) {
  TSignalHilbertSyncAMDetector d;
  Configure(d, {21, 1350});
  std::vector<SCplx> settle = ToneBlock(BlockLength, 2400, Fs, 0.5);
  d.ProcessBlock(settle.data(), BlockLength);
  // 16 samples hold about 14 crossings but leave room for only 4.
  std::vector<SCplx> block = ToneBlock(16, 2400, Fs, 0.5, BlockLength);
  d.ProcessBlock(block.data(), 16);
  ExpectTrailerLayout(block, 4);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(block[size_t(i)].re, 0.5, 0.01) << i;
  // The smallest block holds the trailer alone.
  std::vector<SCplx> tiny = ToneBlock(12, 2400, Fs, 0.5, BlockLength + 16);
  d.ProcessBlock(tiny.data(), 12);
  ExpectTrailerLayout(tiny, 0);
}

TEST(SyncAmDetector, RejectsBlocksTooShortForTheTrailer) {
  TSignalHilbertSyncAMDetector d;
  std::vector<SCplx> block(11);
  EXPECT_THROW(d.ProcessBlock(block.data(), 11), std::invalid_argument);
  EXPECT_THROW(d.ProcessBlock(block.data(), 0), std::invalid_argument);
}

TEST(SyncAmDetector, SettingsWithoutAStableResonatorChangeNothing) {
  TSignalHilbertSyncAMDetector d;
  Configure(d, {21, 1350});
  const TResonatorCoefficients before = d.ResonatorCoefficients();
  EXPECT_THROW(d.SetCarrierFrequency(6000), std::invalid_argument);  // above 11025 / 2
  EXPECT_THROW(d.SetCarrierFrequency(0), std::invalid_argument);
  EXPECT_THROW(d.SetQFactor(0), std::invalid_argument);
  EXPECT_THROW(d.SetSampleRate(4000), std::invalid_argument);  // 2400 Hz above its half
  EXPECT_THROW(d.SetSampleRate(0), std::invalid_argument);
  EXPECT_EQ(d.CarrierFrequency(), 2400);
  EXPECT_EQ(d.QFactor(), 72);
  EXPECT_EQ(d.SampleRate(), 11025);
  EXPECT_EQ(d.ResonatorCoefficients().c1, before.c1);
  EXPECT_EQ(d.ResonatorCoefficients().G, before.G);
}

TEST(SyncAmDetector, ForwardsItsBlockDownTheChain) {
  TSignalHilbertSyncAMDetector d;
  TSignalProcessor sink;
  d.SetDataSink(&sink);
  Configure(d, {47, 1100});
  EXPECT_EQ(sink.SampleRate(), 11025);
  std::vector<SCplx> block = ToneBlock(BlockLength, 2400, Fs, 1.0);
  d.ReceiveBlock(nullptr, block.data(), BlockLength);
  EXPECT_GT(DecoderCount(block), 7000);
}

}  // namespace
