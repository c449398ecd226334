// Matched sampling: each envelope value integrated over one picture
// element's span, the sliced values delayed to match.

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "Measure.h"
#include "SynthCases.h"
#include "decoder/SpanIntegrator.h"

namespace {

using namespace decodertest;

TEST(SpanIntegrator, TapsAreTheSamplesShareOfTheSpan) {
  struct Case {
    double span;
    std::vector<double> taps;  // before division by the span
  };
  const Case cases[] = {
      {0.5, {1}},  // at least one sample
      {1, {1}},
      {2, {0.5, 1, 0.5}},
      {11025.0 / 4160, {0.825, 1, 0.825}},          // an APT word at 11025 Hz
      {11025.0 / 2120, {0.1, 1, 1, 1, 1, 1, 0.1}},  // a Meteor element, 5.2 samples
  };
  for (const Case& c : cases) {
    const std::vector<float> taps = SpanIntegratorTaps(c.span);
    ASSERT_EQ(taps.size(), c.taps.size()) << c.span;
    const double span = std::max(c.span, 1.0);
    for (size_t i = 0; i < taps.size(); ++i) EXPECT_NEAR(taps[i], c.taps[i] / span, 2e-3) << c.span;
    EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1.0, 1e-6) << c.span;
  }
}

// Any split of the stream into blocks, blocks shorter than the delay
// included, gives the centred means, Delay() positions late, with the
// sliced values delayed as much.
TEST(SpanIntegrator, BlocksOfAnyLengthGiveTheCentredMeanAndDelayedSlices) {
  const double span = 11025.0 / 2120;  // delay 3
  const std::vector<float> taps = SpanIntegratorTaps(span);
  const int n = 600;
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<SCplx> input(n);
  for (auto& s : input) s = {noise(rng), noise(rng) > 0 ? 1.0f : -1.0f};
  for (const std::vector<int>& split : {std::vector<int>{600}, {1, 2, 1, 7, 289, 300}}) {
    TSpanIntegrator integrator;
    integrator.SetSpan(span);
    ASSERT_TRUE(integrator.Active());
    ASSERT_EQ(integrator.Delay(), 3);
    std::vector<SCplx> block = input;
    int at = 0;
    for (int count : split) integrator.Process(block.data() + at, count), at += count;
    for (int i = 0; i < n; ++i) {
      const int centre = i - 3;
      double mean = 0;
      for (int k = -3; k <= 3; ++k)
        if (centre + k >= 0) mean += taps[size_t(k + 3)] * input[size_t(centre + k)].re;
      ASSERT_NEAR(block[size_t(i)].re, mean, 1e-5) << i;
      ASSERT_EQ(block[size_t(i)].im, centre >= 0 ? input[size_t(centre)].im : -1.0f) << i;
    }
  }
}

TEST(SpanIntegrator, BelowOneSampleItIsOff) {
  TSpanIntegrator integrator;
  integrator.SetSpan(2.65);
  integrator.SetSpan(0.9);
  EXPECT_FALSE(integrator.Active());
  std::vector<SCplx> block = {{1, 1}, {2, -1}, {3, 1}};
  const std::vector<SCplx> before = block;
  integrator.Process(block.data(), 3);
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block[i].re, before[i].re);
}

// With matched sampling a clean NOAA recording still puts every row on its
// line, one sample (the integrator's delay) later than point sampling.
TEST(SpanIntegrator, MatchedSamplingKeepsTheRowsInPlace) {
  const synth::Recording recording = Synthesize(synth::Format::Noaa, 40);
  double offsets[2] = {};
  for (bool matched : {false, true}) {
    TDecodeChain chain(dpNOAAapt);
    chain.Decoder.SetMatchedSampling(matched);
    DecodeRecording(chain, recording);
    EXPECT_EQ(chain.Decoder.SpanIntegrator().Active(), matched);
    const synth::LinePlacement p =
        synth::MeasurePlacement(recording.Truth, chain.Decoder.RowStarts());
    EXPECT_EQ(p.InPlace, p.Rows) << matched;
    EXPECT_GT(p.Rows, 70);
    offsets[matched] = p.Offset;
  }
  EXPECT_NEAR(offsets[1] - offsets[0], 1.0, 0.5);
}

}  // namespace
