#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include "signal/SignalToneDetect.h"

namespace {

constexpr int Fs = 11025;
constexpr double Pi = std::numbers::pi;

TEST(PhasorTable, ClockwisePhasorsInsideTheUnitCircle) {
  const SCplx* t = PhasorTable();
  EXPECT_EQ(t[0].re, 1.0f);
  EXPECT_EQ(t[0].im, 0.0f);
  EXPECT_EQ(t[8192].re, 0.0f);
  EXPECT_EQ(t[8192].im, -1.0f);
  EXPECT_EQ(t[16384].re, -1.0f);
  EXPECT_EQ(t[24576].im, 1.0f);
  for (int k = 0; k < PhasorTableSize; ++k) {
    if (k % 8192 == 0) continue;
    const std::complex<double> expected = 0.99995 * std::polar(1.0, -2.0 * Pi * k / PhasorTableSize);
    // Entries are single precision: within a few float units of the ideal.
    ASSERT_NEAR(t[k].re, expected.real(), 2e-7) << k;
    ASSERT_NEAR(t[k].im, expected.imag(), 2e-7) << k;
  }
}

TEST(Oscillator, StepAndDriftAt256Hz) {
  TSignalOscillator osc;
  osc.SetSampleRate(Fs);
  osc.SetFrequency(256.0f);
  EXPECT_EQ(osc.PhaseStep(), 24932236);

  // 11025 samples in two calls: the phase continues between them.
  const SCplx* first = osc.Generate(8192);
  const SCplx* t = PhasorTable();
  uint32_t expected = 0;
  for (int i = 0; i < 8192; ++i) {
    ASSERT_EQ(first[i].re, t[expected >> 15].re) << i;
    ASSERT_EQ(first[i].im, t[expected >> 15].im) << i;
    expected = (expected + 24932236u) & TSignalOscillator::PhaseMask;
  }
  osc.Generate(11025 - 8192);
  // 256 turns less 5044 units of 2^-30 turn.
  EXPECT_EQ(osc.Accumulator(), TSignalOscillator::PhaseUnitsPerTurn - 5044u);
}

TEST(Oscillator, NeedsASampleRate) {
  TSignalOscillator osc;
  osc.SetFrequency(100.0f);
  EXPECT_THROW(osc.Generate(10), std::logic_error);
}

TEST(Oscillator, SetPhaseWrapsAndOffsetsTheAccumulator) {
  struct Case {
    float angle;
    double stored;
  };
  const Case cases[] = {{4.0f, 4.0 - 2 * Pi}, {-4.0f, 2 * Pi - 4.0}, {1.0f, 1.0}, {20.0f, 20.0 - 6 * Pi}};
  for (const auto& c : cases) {
    TSignalOscillator osc;
    osc.SetPhase(c.angle);
    const float stored = float(c.stored);
    EXPECT_EQ(osc.Phase(), stored) << c.angle;
    const int64_t units = std::llrint(double(stored) * (1 << 30) / (2 * Pi));
    EXPECT_EQ(osc.Accumulator(), uint32_t(units) & TSignalOscillator::PhaseMask) << c.angle;
  }

  // The float nearest pi lies just above it, so it wraps to just above -pi;
  // setting the stored value again changes nothing.
  TSignalOscillator osc;
  osc.SetPhase(float(Pi));
  EXPECT_EQ(osc.Phase(), float(double(float(Pi)) - 2 * Pi));
  EXPECT_GE(osc.Phase(), -Pi);
  const uint32_t before = osc.Accumulator();
  osc.SetPhase(osc.Phase());
  EXPECT_EQ(osc.Accumulator(), before);
  EXPECT_THROW(osc.SetPhase(INFINITY), std::invalid_argument);
}

// The tone power at every sample written out directly: the last W inputs
// turned by the generator's phasors, summed, divided by W, squared and
// divided by the block's variance.
std::vector<double> ReferenceTonePower(const std::vector<float>& input, int blockLength, int w,
                                       double hz) {
  TSignalOscillator osc;
  osc.SetSampleRate(Fs);
  osc.SetFrequency(float(hz));
  std::vector<std::complex<double>> turned;
  std::vector<double> power;
  for (size_t start = 0; start < input.size(); start += size_t(blockLength)) {
    const SCplx* p = osc.Generate(blockLength);
    double mean = 0.0, var = 0.0;
    for (int i = 0; i < blockLength; ++i) mean += input[start + size_t(i)];
    mean /= blockLength;
    for (int i = 0; i < blockLength; ++i) var += std::pow(input[start + size_t(i)] - mean, 2);
    var /= blockLength;
    for (int i = 0; i < blockLength; ++i) {
      turned.push_back(double(input[start + size_t(i)]) * std::complex<double>(p[i].re, p[i].im));
      std::complex<double> sum = 0.0;
      for (int m = 0; m < w && m < int(turned.size()); ++m) sum += turned[turned.size() - 1 - size_t(m)];
      power.push_back(std::norm(sum / double(w)) / var);
    }
  }
  return power;
}

TEST(ToneDetect, MatchesDirectWindowSumsAndDelaysTheInput) {
  constexpr int N = 2048, W = 93;
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 200.0f);
  std::vector<float> input;
  for (int i = 0; i < 3 * N; ++i)
    input.push_back(float(1000.0 * std::sin(2 * Pi * 832.0 * i / Fs) + 300.0) + noise(rng));
  const auto expected = ReferenceTonePower(input, N, W, 832.0);

  TSignalToneDetect2 tone;
  tone.SetSampleRate(Fs);
  tone.SetFrequency(832);
  tone.SetIntegrationCount(W);
  for (int b = 0; b < 3; ++b) {
    std::vector<SCplx> block(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) block[size_t(i)] = {input[size_t(b * N + i)], 0.0f};
    tone.ProcessBlock(block.data(), N);
    for (int i = 0; i < N; ++i) {
      const int g = b * N + i;
      // re: the input W samples earlier, zeros before the stream began.
      ASSERT_EQ(block[size_t(i)].re, g < W ? 0.0f : input[size_t(g - W)]) << g;
      // The running sums are single precision over a few thousand updates of
      // values near 10: a drift of about 1e-4 in the normalised power.
      ASSERT_NEAR(block[size_t(i)].im, expected[size_t(g)], 1e-3) << g;
    }
  }
}

TEST(ToneDetect, SteadyToneAndNoiseLevels) {
  constexpr int N = 8192, W = 93;
  TSignalToneDetect2 tone;
  tone.SetSampleRate(Fs);
  tone.SetFrequency(832);
  tone.SetIntegrationCount(W);
  std::vector<SCplx> block(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) block[size_t(i)] = {float(700.0 * std::cos(2 * Pi * 832.0 * i / Fs)), 0.0f};
  tone.ProcessBlock(block.data(), N);
  for (int i = W; i < N; i += 97) EXPECT_NEAR(block[size_t(i)].im, 0.5, 0.01) << i;

  TSignalToneDetect2 noiseTone;
  noiseTone.SetSampleRate(Fs);
  noiseTone.SetFrequency(832);
  noiseTone.SetIntegrationCount(W);
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 1000.0f);
  double mean = 0.0;
  for (int b = 0; b < 4; ++b) {
    for (auto& s : block) s = {noise(rng), 0.0f};
    noiseTone.ProcessBlock(block.data(), N);
    if (b > 0)
      for (const auto& s : block) mean += s.im;
  }
  mean /= 3.0 * N;
  EXPECT_NEAR(mean, 1.0 / W, 0.2 / W);
}

TEST(ToneDetect, SilenceGivesNoPowerAndShortBlocksAreRefused) {
  TSignalToneDetect2 tone;
  tone.SetSampleRate(Fs);
  tone.SetFrequency(1200);
  tone.SetIntegrationCount(110);
  std::vector<SCplx> block(512, SCplx{0.0f, 5.0f});
  tone.ProcessBlock(block.data(), 512);
  for (const auto& s : block) ASSERT_EQ(s.im, 0.0f);
  EXPECT_THROW(tone.ProcessBlock(block.data(), 100), std::invalid_argument);
  EXPECT_THROW(tone.SetIntegrationCount(0), std::invalid_argument);
  TSignalToneDetect2 unset;
  EXPECT_THROW(unset.ProcessBlock(block.data(), 512), std::logic_error);
}

TEST(ToneDetect, NewWindowForgetsThePreviousStream) {
  constexpr int N = 4096;
  std::mt19937 rng(21);
  std::normal_distribution<float> noise(0.0f, 100.0f);
  std::vector<SCplx> noiseBlock(static_cast<size_t>(N));
  for (auto& s : noiseBlock) s = {noise(rng), 0.0f};

  // One detector first hears a strong 256 Hz tone (the sums end near half its
  // amplitude), then is set up for 832 Hz and hears noise.
  TSignalToneDetect2 used;
  used.SetSampleRate(Fs);
  used.SetFrequency(256);
  used.SetIntegrationCount(517);
  std::vector<SCplx> block(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) block[size_t(i)] = {float(20000.0 * std::sin(2 * Pi * 256.0 * i / Fs)), 0.0f};
  used.ProcessBlock(block.data(), N);
  used.SetFrequency(832);
  used.SetIntegrationCount(93);
  auto heard = noiseBlock;
  used.ProcessBlock(heard.data(), N);

  TSignalToneDetect2 fresh;
  fresh.SetSampleRate(Fs);
  fresh.SetFrequency(832);
  fresh.SetIntegrationCount(93);
  auto expected = noiseBlock;
  fresh.ProcessBlock(expected.data(), N);

  // The oscillators differ in phase only; the powers agree to the rounding
  // of the phasor table index.
  for (int i = 0; i < N; ++i)
    ASSERT_NEAR(heard[size_t(i)].im, expected[size_t(i)].im, 2e-3 * (1.0 + expected[size_t(i)].im)) << i;
}

TEST(ToneDetect, FrequencyReachesTheOscillator) {
  TSignalToneDetect2 tone;
  tone.SetSampleRate(Fs);
  tone.SetFrequency(840);
  EXPECT_EQ(tone.Oscillator().Frequency(), 840.0f);
  EXPECT_EQ(tone.Oscillator().SampleRate(), Fs);
}

}  // namespace
