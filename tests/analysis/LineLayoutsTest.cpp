// Recognition by the line layouts, on the synthesizer's recordings of every
// format (whose truth is the format it was asked for) and on recordings that
// carry no lines at all.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "AnalysisTestSignals.h"
#include "SynthRecording.h"
#include "analysis/LineLayouts.h"
#include "analysis/RecordingMeasures.h"

namespace {

using synth::Format;

using analysistest::TSynthRecording;

// The tone tests' verdict as the wave path takes it: at the middle, then at
// 0.4 and 0.6 while nothing is recognised.
std::optional<TDecodeParameters> ToneVerdict(const TAnalysisInput& input) {
  std::optional<TDecodeParameters> result = std::nullopt;
  for (double position : {0.5, 0.4, 0.6}) {
    TSignalAverage average;
    result = AnalyseFile(input, false, nullptr, &average, position).Result;
    if (result != std::nullopt) break;
  }
  return result;
}

std::optional<TDecodeParameters> Recognise(TSynthRecording& recording) {
  const TAnalysisInput input = recording.Input();
  return RecogniseLineLayout(input, 11025, recording.Frames(), ToneVerdict(input)).Result;
}

TEST(LineLayouts, EveryFormatIsRecognisedCleanAndThroughNoise) {
  const std::pair<Format, std::optional<TDecodeParameters>> formats[] = {
      {Format::Noaa, dpNOAAapt},     {Format::Meteor, dpMeteor},     {Format::Resurs, dpResurs},
      {Format::Okean, dpOkean},   {Format::Sich, dpSich},         {Format::OkeanO, dpOkeanO},
      {Format::Meteosat, dpMeteosat}, {Format::Wefax, dpWEFAX},
  };
  for (std::optional<double> snr : {std::optional<double>(), std::optional<double>(20.0),
                                    std::optional<double>(10.0)}) {
    for (const auto& [format, expected] : formats) {
      synth::Options options;
      options.Format = format;
      options.Seconds = 30;
      options.Impair.SnrDb = snr;
      TSynthRecording recording(options);
      EXPECT_EQ(CodeOfFormat(Recognise(recording)), CodeOfFormat(expected))
          << synth::FormatName(format) << (snr ? " at " + std::to_string(int(*snr)) + " dB" : " clean");
    }
  }
}

// The tone tests look at 9 s in the middle: a pass that peaks at -1 dB (3 dB
// in the 2080 Hz about the carrier) shows them too little, its whole
// recording enough.
TEST(LineLayouts, AWeakPassIsJudgedFromTheWholeRecording) {
  synth::Options options;
  options.Format = Format::Noaa;
  options.Seconds = 600;
  options.Impair.Pass = true;
  options.Impair.SnrDb = -1;
  TSynthRecording recording(options);
  const TAnalysisInput input = recording.Input();
  EXPECT_EQ(ToneVerdict(input), std::nullopt);
  EXPECT_EQ(RecogniseLineLayout(input, 11025, recording.Frames(), std::nullopt).Result, dpNOAAapt);
}

// What the tone tests find stands: the layouts only decide where they
// cannot (nothing found, or four lines a second without a burst).
TEST(LineLayouts, OtherVerdictsOfTheToneTestsStand) {
  synth::Options options;
  options.Format = Format::Sich;
  options.Seconds = 30;
  TSynthRecording sich(options);
  const TAnalysisInput input = sich.Input();
  for (TDecodeParameters verdict : {dpMeteor, dpNOAAapt, dpOkean, dpOkeanO, dpMeteosat, dpWEFAX})
    EXPECT_EQ(RecogniseLineLayout(input, 11025, sich.Frames(), verdict).Result, verdict)
        << LayoutFormatName(verdict);
  EXPECT_EQ(RecogniseLineLayout(input, 11025, sich.Frames(), dpSich).Result, dpSich);
}

// A recording of nothing but noise, and a steady carrier (the detector's
// ripple alone moves its envelope), carry no lines: neither is recognised,
// whatever the tone tests said, and the clock is not measured from them.
TEST(LineLayouts, NoiseAndASteadyCarrierAreNeverRecognised) {
  using namespace analysistest;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    // A full-scale 2400 Hz sine with triangular dither of one step, as a
    // tone generator writes it; each seed another dither.
    const size_t n = 60 * 11025;
    std::vector<int16_t> samples(n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dither(-0.5, 0.5);
    for (size_t i = 0; i < n; ++i) {
      const double v = 32734.0 * std::sin(2.0 * std::numbers::pi * 2400.0 * double(i) / 11025.0) +
                       dither(rng) + dither(rng);
      samples[i] = int16_t(std::clamp(std::lround(v), -32768L, 32767L));
    }
    TMemoryRecording tone(samples);
    const TLayoutRecognition layouts =
        RecogniseLineLayout(tone.Input(), 11025, tone.Frames(), dpNOAAapt);
    EXPECT_TRUE(layouts.SteadyCarrier) << seed;
    EXPECT_EQ(layouts.Result, std::nullopt) << seed;
    const TClockMeasurement clock = RefineSamplingRate(tone.Input(), 11025, tone.Frames(), 10483);
    EXPECT_EQ(clock.BaselineSeconds, 0.0) << seed;
    EXPECT_EQ(clock.Rate, 10483.0) << seed;

    TRecordingSpec spec;
    spec.NoiseRms = 8000;
    spec.Seed = seed;
    spec.Amplitude = 0;
    TMemoryRecording noise(AmSamples(spec, [](double) { return 0.0; }));
    const TLayoutRecognition noiseLayouts =
        RecogniseLineLayout(noise.Input(), 11025, noise.Frames(), std::nullopt);
    EXPECT_FALSE(noiseLayouts.SteadyCarrier) << seed;
    EXPECT_EQ(noiseLayouts.Result, std::nullopt) << seed;
    EXPECT_EQ(RecogniseLineLayout(noise.Input(), 11025, noise.Frames(), dpSich).Result,
              std::nullopt)
        << seed;
  }
}

// Four lines a second, no burst, and neither SICH's pulse nor WEFAX's black
// to white step at the line start (a white mark after a grey picture): no
// format can be decided, and none is guessed.
TEST(LineLayouts, AFourLineSignalOfNoKnownLayoutIsNotRecognised) {
  using namespace analysistest;
  TMemoryRecording recording(AmSamples(TRecordingSpec{}, DoubleSpeedEnvelope));
  ASSERT_EQ(ToneVerdict(recording.Input()), dpSich);
  const TLayoutRecognition layouts =
      RecogniseLineLayout(recording.Input(), 11025, recording.Frames(), dpSich);
  EXPECT_FALSE(layouts.Result);
  EXPECT_FALSE(layouts.SteadyCarrier);
}

}  // namespace
