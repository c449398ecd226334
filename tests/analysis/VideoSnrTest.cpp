#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Synth.h"
#include "analysis/VideoSnr.h"

namespace {

const TEnvelopeDetectorSetup FullBand{2100, 63};

TVideoSnr Measure(const synth::Options& options, double seconds = 10.0) {
  const synth::Recording recording = synth::Synthesize(options);
  const std::vector<uint8_t> bytes = synth::EncodeWave(recording);
  TWaveMemoryInput input(bytes.data(), bytes.size());
  return MeasureAptVideoSnr(TAnalysisInput(input, "synth.wav"), 11025,
                            int32_t(recording.Samples.size()), 0.5, FullBand, seconds);
}

// The measure follows the recording's SNR (white carrier over the noise in
// the whole band) about 1.5 dB above it: the space views' noise is the
// full-band detector's share of the band, against the sync's full swing.
TEST(VideoSnr, FollowsTheSnrOfNoaaRecordings) {
  struct Case {
    std::optional<double> SnrDb;
    double Low, High;
  };
  const Case cases[] = {{std::nullopt, 45, MaxVideoSnrDb},
                        {40, 40.0, 43.5},
                        {30, 30.0, 33.5},
                        {20, 20.0, 23.5},
                        {10, 10.0, 13.5}};
  for (const Case& c : cases) {
    synth::Options options;
    options.Seconds = 30;
    options.Impair.SnrDb = c.SnrDb;
    const TVideoSnr snr = Measure(options);
    ASSERT_TRUE(snr.Measured) << c.SnrDb.value_or(0);
    EXPECT_EQ(snr.Lines, 20);
    EXPECT_GE(snr.Db, c.Low) << c.SnrDb.value_or(0);
    EXPECT_LE(snr.Db, c.High) << c.SnrDb.value_or(0);
  }
}

// A receiver's FM noise rises towards the band's top and turns to clicks
// below its threshold: the measure falls with the carrier-to-noise ratio.
TEST(VideoSnr, FallsWithTheReceiversCarrierToNoiseRatio) {
  double previous = MaxVideoSnrDb;
  for (double cnr : {20.0, 11.0, 7.0}) {
    synth::Options options;
    options.Seconds = 12;
    options.Impair.FmCnrDb = cnr;
    const TVideoSnr snr = Measure(options);
    ASSERT_TRUE(snr.Measured) << cnr;
    EXPECT_LT(snr.Db, previous) << cnr;
    previous = snr.Db;
  }
}

// The detail near the band edge: a resolution chart's bars stand above the
// noise there, the natural scene's smooth land and sea do not; a clean
// recording has no noise to measure it against.
TEST(VideoSnr, DetailTellsAChartFromASmoothScene) {
  synth::Options options;
  options.Seconds = 120;  // the middle ten seconds cross the chart's bars
  options.Impair.SnrDb = 20;
  const TVideoSnr natural = Measure(options);
  options.Scene = synth::BuiltInScene::Chart;
  const TVideoSnr chart = Measure(options);
  ASSERT_TRUE(natural.Measured && chart.Measured);
  EXPECT_LT(natural.DetailDb, 1.0);
  EXPECT_GT(chart.DetailDb, 6.0);
  options.Impair.SnrDb.reset();
  EXPECT_GT(Measure(options).DetailDb, 20.0);
}

TEST(VideoSnr, NotMeasuredOnTooFewLines) {
  synth::Options options;
  options.Seconds = 1.4;  // two whole lines
  EXPECT_FALSE(Measure(options).Measured);
  EXPECT_FALSE(Measure(synth::Options{}, 1.0).Measured);  // two lines asked for
}

}  // namespace
