// NOAA products of weak recordings through the whole program, against the
// synthesizer's scene: the telemetry is judged against the noise its own
// rows show, so the channel pictures, the identification and the
// temperatures come out where fixed noise limits refuse every row.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "ControllerFixture.h"
#include "RecordingTruth.h"

using namespace testsupport;

namespace {

bool Logged(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(WeakSignals, NoaaChannelsIdentificationAndTemperatures) {
  struct TCase {
    const char* name;
    std::function<void(synth::Options&)> set;
    double channelA, channelB;  // least correlation of each channel with its scene
    double worstPatch;          // C: largest error of a scene patch's mean temperature
  };
  // Measured: 10 dB throughout, channels 0.886 / 0.756, patch errors -3.4 ..
  // +5.5 C (the coldest patch is brightest, and its noisy samples are cut
  // at white).
  const std::vector<TCase> cases = {
      {"10 dB throughout", [](synth::Options& o) { o.Seconds = 100; o.Impair.SnrDb = 10; }, 0.85,
       0.72, 6.5},
  };
  for (const TCase& k : cases) {
    synth::Options options;
    k.set(options);
    TControllerFixture f;
    const synth::Recording recording = synth::Synthesize(options);
    const auto file = f.dir / "pass.wav";
    synth::WriteWave(file, recording);
    auto& c = *f.controller;
    c.SetSharpen(0);  // levels as sent, for the temperatures
    c.SetGammaCorrect(0);
    c.SetEqualiseHistogram(false);
    c.SetCropNoise(false);
    ASSERT_TRUE(c.OpenSource(file.string())) << k.name;
    const auto& lines = f.frontEnd.statistics;
    EXPECT_FALSE(Logged(lines, "NOAA: Poor signal, cannot determine gain for NOAA processing!"))
        << k.name;
    EXPECT_TRUE(Logged(lines, "NOAA: Chan A is all sensor 2")) << k.name;
    ASSERT_FALSE(c.ChannelAPicture().Empty()) << k.name;
    const TTemperatureMatch match = TemperatureMatch(c, recording.Truth);
    EXPECT_GT(match.ChannelA, k.channelA) << k.name;
    EXPECT_GT(match.ChannelB, k.channelB) << k.name;
    EXPECT_GE(match.MeanError.size(), 8u) << k.name;
    EXPECT_LT(match.WorstMean, k.worstPatch) << k.name;
    std::printf("%s: channels %.3f / %.3f, worst patch %.2f C\n", k.name, match.ChannelA,
                match.ChannelB, match.WorstMean);
  }
}

}  // namespace
