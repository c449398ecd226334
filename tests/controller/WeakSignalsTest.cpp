// NOAA products of weak recordings through the whole program, against the
// synthesizer's scene: the telemetry is judged against the noise its own
// rows show, so the channel pictures, the identification and the
// temperatures come out where fixed noise limits refuse every row.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ControllerFixture.h"
#include "RecordingTruth.h"

using namespace testsupport;

namespace {

// The program's default decode of a synthesized recording, with the levels
// as sent (no sharpening, gamma, equalisation or noise crop).
struct TRun {
  TControllerFixture f;
  synth::Recording recording;
  bool produced = false;

  explicit TRun(const synth::Options& options, int32_t detector = dbAuto)
      : recording(synth::Synthesize(options)) {
    const auto file = f.dir / "pass.wav";
    synth::WriteWave(file, recording);
    auto& c = *f.controller;
    c.Commands().SetSharpen(0);
    c.Commands().SetGammaCorrect(0);
    c.Commands().SetEqualiseHistogram(false);
    c.Commands().SetCropNoise(false);
    c.Commands().SetDetectorBandwidth(detector);
    produced = c.OpenSource(file.string());
  }
  TProcessingController& c() { return *f.controller; }
  const std::vector<std::string>& lines() const { return f.frontEnd.statistics; }
};

TEST(WeakSignals, NoaaChannelsIdentificationAndTemperatures) {
  struct TCase {
    const char* name;
    std::function<void(synth::Options&)> set;
    const char* content;        // the identification logged
    int switchLine;
    int firstRow, endRow;       // rows compared
    double channelA, channelB;  // least correlation of each channel with its scene
    double worstPatch;          // C: largest error of a scene patch's mean temperature
  };
  // Measured (channels A / B, errors of the patches' mean temperatures):
  // - 10 dB throughout, channel A switching to the 3.7 um sensor on line
  //   128: 0.862 (channel A compared with the visible scene also after the
  //   switch) / 0.756, -2.9 .. +6.4 C (the coldest patch is the brightest,
  //   and its noisy samples are cut at white; the warmest likewise at black).
  // - A pass peaking at 10 dB, on the rows of the telemetry frame at its
  //   peak (wedge 1 on row 256), the one frame whose level holds: 0.886 /
  //   0.738, -3.6 .. +7.6 C (-11.0 .. -4.8 C while the gain did not follow
  //   the level within the frame). The rest of the pass is weaker still.
  // - A pass peaking at a CNR of 7 dB, likewise: 0.963 / 0.955, -0.8 ..
  //   +0.6 C, with hard steps; through the transmitter's filter the bright
  //   patches read low, -3.1 .. +0.7 C.
  const std::vector<TCase> cases = {
      {"10 dB throughout",
       [](synth::Options& o) {
         o.Seconds = 100;
         o.Impair.SnrDb = 10;
         o.ChannelA = synth::ChannelAContent::VisibleThenInfrared;
         o.SwitchLine = 128;
       },
       "NOAA: Chan A is sensor 2 then sensor 3", 128, 0, 1 << 30, 0.83, 0.72, 7.5},
      {"pass peaking at 10 dB",
       [](synth::Options& o) { o.Seconds = 300; o.Impair.Pass = true; o.Impair.SnrDb = 10; },
       "NOAA: Chan A is all sensor 2", -1, 256, 384, 0.85, 0.7, 9},
      // A strong pass calibrates within the fixed noise limits, and each row
      // near its peak with its own gain: -1.1 .. -0.2 C (-265 .. +10 C, the
      // cold patches at 0 K, while the wedge table was averaged over the
      // whole pass held at the middle row's gain).
      {"pass peaking at 30 dB",
       [](synth::Options& o) { o.Seconds = 300; o.Impair.Pass = true; o.Impair.SnrDb = 30; },
       "NOAA: Chan A is all sensor 2", -1, 256, 384, 0.85, 0.7, 9},
      {"pass peaking at CNR 7 dB",
       [](synth::Options& o) { o.Seconds = 300; o.HardSteps = true; o.Impair.Pass = true; o.Impair.FmCnrDb = 7; },
       "NOAA: Chan A is all sensor 2", -1, 256, 384, 0.94, 0.93, 1.2},
  };
  for (const TCase& k : cases) {
    synth::Options options;
    k.set(options);
    TRun run(options);
    ASSERT_TRUE(run.produced) << k.name;
    auto& c = run.c();
    const auto& lines = run.lines();
    EXPECT_FALSE(HasLine(lines, "NOAA: Poor signal, cannot determine gain for NOAA processing!"))
        << k.name;
    EXPECT_TRUE(HasLine(lines, k.content)) << k.name;
    EXPECT_TRUE(HasLine(lines, "NOAA: Channel switch line: " + std::to_string(k.switchLine)))
        << k.name;
    ASSERT_FALSE(c.Pictures().ChannelA.Empty()) << k.name;
    const TTemperatureMatch match = TemperatureMatch(c, run.recording.Truth, k.firstRow, k.endRow);
    EXPECT_GT(match.ChannelA, k.channelA) << k.name;
    EXPECT_GT(match.ChannelB, k.channelB) << k.name;
    EXPECT_GE(match.MeanError.size(), 8u) << k.name;
    EXPECT_LT(match.WorstMean, k.worstPatch) << k.name;
  }
}

// The main picture's black and white come from the telemetry stretch: where
// noise leaves few rows within the fixed limit, from averages of several
// rows rather than extremes of noisy ones, so the picture's levels follow
// the scene instead of washing out towards white.
TEST(WeakSignals, MainPictureLevelsFollowTheScene) {
  struct TCase {
    const char* name;
    std::function<void(synth::Options&)> set;
    double least, most;  // picture levels per scene level
    double psnr;         // dB, the least against the words as sent (measured, less about 1 dB)
    int32_t detector = dbAuto;
  };
  // Measured, against the words as sent over the whole line: clean 1.001 at
  // 37.7 dB (the wide band; narrow 27.3 dB), 10 dB 0.976 at 16.9 dB, 8 dB 0.953 at 15.4 dB, the pass 0.466
  // at 11.6 dB, CNR 5 dB full band 1.007 at 20.1 dB. (With the rows opened
  // two samples after the sync every word read the mean of two, 22.3 dB
  // clean; the scene measure, which averages the scene over each column's
  // span at the offset that fits best, gave the blur 41.2 dB.)
  const std::vector<TCase> cases = {
      {"clean", [](synth::Options&) {}, 0.99, 1.01, 36.7},
      {"10 dB", [](synth::Options& o) { o.Impair.SnrDb = 10; }, 0.95, 1.05, 15.9},
      {"8 dB", [](synth::Options& o) { o.Impair.SnrDb = 8; }, 0.9, 1.05, 14.4},
      // A pass's amplitude falls to nothing at its ends while the picture
      // has one gain: at 30 dB it follows with 0.45.
      {"pass peaking at 10 dB",
       [](synth::Options& o) {
         o.Impair.Pass = true;
         o.Impair.SnrDb = 10;
       },
       0.38, 0.6, 10.6},
      // Clicks through the receiver below its threshold, in the full band:
      // the rows they strike are left out, not the white wedge with them.
      {"CNR 5 dB, full band", [](synth::Options& o) { o.Impair.FmCnrDb = 5; }, 0.95, 1.1, 19.1, dbFull},
  };
  for (const TCase& k : cases) {
    synth::Options options;
    options.Seconds = 100;
    k.set(options);
    TRun run(options, k.detector);
    ASSERT_TRUE(run.produced) << k.name;
    const synth::SceneFit fit = MainPictureBestFit(run.c(), run.recording);
    // The slope of the picture on the scene, which noise does not dilute.
    const double follow = fit.Correlation * fit.Correlation / fit.Slope;
    EXPECT_GT(follow, k.least) << k.name;
    EXPECT_LT(follow, k.most) << k.name;
    const synth::SentFit sent = MainPictureAgainstSent(run.c(), run.recording);
    EXPECT_GT(sent.Psnr, k.psnr) << k.name;
  }
}

}  // namespace
