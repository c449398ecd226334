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
TAnalysisResult ToneVerdict(const TAnalysisInput& input) {
  TAnalysisResult result = arNotRecognised;
  for (double position : {0.5, 0.4, 0.6}) {
    TSignalAverage average;
    result = AnalyseFile(input, false, nullptr, &average, position).Result;
    if (result != arNotRecognised) break;
  }
  return result;
}

TAnalysisResult Recognise(TSynthRecording& recording) {
  const TAnalysisInput input = recording.Input();
  return RecogniseLineLayout(input, 11025, recording.Frames(), ToneVerdict(input)).Result;
}

TEST(LineLayouts, EveryFormatIsRecognisedCleanAndThroughNoise) {
  const std::pair<Format, TAnalysisResult> formats[] = {
      {Format::Noaa, arNOAA},     {Format::Meteor, arMeteor},     {Format::Resurs, arResurs},
      {Format::Okean, arOkean},   {Format::Sich, arSich},         {Format::OkeanO, arOkeanO},
      {Format::Meteosat, arMeteosat}, {Format::Wefax, arWEFAX},
  };
  for (std::optional<double> snr : {std::optional<double>(), std::optional<double>(20.0),
                                    std::optional<double>(10.0)}) {
    for (const auto& [format, expected] : formats) {
      synth::Options options;
      options.Format = format;
      options.Seconds = 30;
      options.Impair.SnrDb = snr;
      TSynthRecording recording(options);
      EXPECT_EQ(int(Recognise(recording)), int(expected))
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
  EXPECT_EQ(ToneVerdict(input), arNotRecognised);
  EXPECT_EQ(RecogniseLineLayout(input, 11025, recording.Frames(), arNotRecognised).Result, arNOAA);
}

// What the tone tests find stands: the layouts only decide where they
// cannot (nothing found, or four lines a second without a burst).
TEST(LineLayouts, OtherVerdictsOfTheToneTestsStand) {
  synth::Options options;
  options.Format = Format::Sich;
  options.Seconds = 30;
  TSynthRecording sich(options);
  const TAnalysisInput input = sich.Input();
  for (TAnalysisResult verdict : {arMeteor, arNOAA, arOkean, arOkeanO, arMeteosat, arWEFAX})
    EXPECT_EQ(RecogniseLineLayout(input, 11025, sich.Frames(), verdict).Result, verdict) << verdict;
  EXPECT_EQ(RecogniseLineLayout(input, 11025, sich.Frames(), arSich).Result, arSich);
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
        RecogniseLineLayout(tone.Input(), 11025, tone.Frames(), arNOAA);
    EXPECT_TRUE(layouts.SteadyCarrier) << seed;
    EXPECT_EQ(layouts.Result, arNotRecognised) << seed;
    const TClockMeasurement clock = RefineSamplingRate(tone.Input(), 11025, tone.Frames(), 10483);
    EXPECT_EQ(clock.BaselineSeconds, 0.0) << seed;
    EXPECT_EQ(clock.Rate, 10483.0) << seed;

    TRecordingSpec spec;
    spec.NoiseRms = 8000;
    spec.Seed = seed;
    spec.Amplitude = 0;
    TMemoryRecording noise(AmSamples(spec, [](double) { return 0.0; }));
    const TLayoutRecognition noiseLayouts =
        RecogniseLineLayout(noise.Input(), 11025, noise.Frames(), arNotRecognised);
    EXPECT_FALSE(noiseLayouts.SteadyCarrier) << seed;
    EXPECT_EQ(noiseLayouts.Result, arNotRecognised) << seed;
    EXPECT_EQ(RecogniseLineLayout(noise.Input(), 11025, noise.Frames(), arSich).Result,
              arNotRecognised)
        << seed;
  }
}

// Four lines a second, no burst, and neither SICH's pulse nor WEFAX's black
// to white step at the line start (a white mark after a grey picture): no
// format can be decided, and none is guessed.
TEST(LineLayouts, AFourLineSignalOfNoKnownLayoutIsNotRecognised) {
  using namespace analysistest;
  TMemoryRecording recording(AmSamples(TRecordingSpec{}, DoubleSpeedEnvelope));
  ASSERT_EQ(int(ToneVerdict(recording.Input())), int(arSich));
  const TLayoutRecognition layouts =
      RecogniseLineLayout(recording.Input(), 11025, recording.Frames(), arSich);
  EXPECT_EQ(int(layouts.Result), int(arNotRecognised));
  EXPECT_FALSE(layouts.SteadyCarrier);
}

}  // namespace
