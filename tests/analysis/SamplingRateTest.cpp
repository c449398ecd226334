/*
 * Checks MeasureSamplingRate, which finds a recorder's true rate from the one-second repetition of
 * the line pattern and flags signals with four lines a second. Recordings come from AmSamples or
 * the synthesizer and reach the function through TMemoryRecording, along with their frame count.
 * The optional table receives the auto-correlation and the optional log three lines. Input that is
 * too short yields a zero result, while bad arguments throw.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Synth.h"
#include "analysis/SignalAnalysis.h"
#include "analysis/AnalysisTestSignals.h"

namespace {

using namespace analysistest;

// A recorder whose clock runs off its 11025 Hz: a hand-made NOAA-like
// envelope, and the synthesizer's NOAA pass at rates between.
TEST(MeasureSamplingRate, FollowsTheRecordersTrueRate) {
  const struct {
    double rate;
    bool synthesized;
  } cases[] = {{10990, false}, {11025, false}, {11060, false},
               {11000, true},  {11020, true},  {11040, true}};
  for (const auto& k : cases) {
    std::vector<int16_t> samples;
    if (k.synthesized) {
      synth::Options options;
      options.Seconds = 10.0;
      options.TrueRate = k.rate;
      samples = synth::Synthesize(options).Samples;
    } else {
      TRecordingSpec spec;
      spec.Seconds = 4.0;
      // Sample i is taken at i / TrueRate seconds, so at 10990 Hz one second of pattern spans
      // 10990 samples. That lag is the rate to be found, though the wave header still says 11025.
      spec.TrueRate = k.rate;
      samples = AmSamples(spec, NoaaLikeEnvelope);
    }
    TMemoryRecording recording(samples);
    const auto m = MeasureSamplingRate(recording.Input(), {}, nullptr, 0, 11025,
                                       recording.Frames(), 0.5);
    EXPECT_LE(std::abs(m.MeasuredRate - k.rate), 2.0) << k.rate;
    EXPECT_FALSE(m.DoubleSpeed) << k.rate;
    EXPECT_GT(m.ElapsedSeconds, 0.0);
  }
}

TEST(MeasureSamplingRate, FourLinesASecondSetTheFlag) {
  TRecordingSpec spec;
  spec.Seconds = 3.0;
  TMemoryRecording recording(AmSamples(spec, DoubleSpeedEnvelope));
  TStatisticsLines log;
  // Filled with -1 so that untouched elements can be recognised, and one element longer than the
  // 11024 lags copied, to expose a write past them.
  std::vector<float> table(11025, -1.0f);
  const auto m = MeasureSamplingRate(recording.Input(), table, &log, 0, 11025, recording.Frames(), 0.5);
  EXPECT_TRUE(m.DoubleSpeed);
  EXPECT_NEAR(m.MeasuredRate, 11025, 2);
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[0].rfind("  ACF for F = 0Hz:  acf[0] = ", 0), 0u) << log.Lines()[0];
  EXPECT_EQ(log.Lines()[1].rfind("  ACF:  minimum ", 0), 0u) << log.Lines()[1];
  EXPECT_EQ(log.Lines()[2], "  ACF suggests double-speed (4/second) signal)");
  // The first 2 x 5512 lags are copied; the last element is not written.
  EXPECT_GT(table[0], 0.0f);
  EXPECT_NE(table[11023], -1.0f);
  EXPECT_EQ(table[11024], -1.0f);
}

TEST(MeasureSamplingRate, TwoLinesASecondDoNot) {
  TRecordingSpec spec;
  spec.Seconds = 3.0;
  TMemoryRecording recording(AmSamples(spec, NoaaLikeEnvelope));
  TStatisticsLines log;
  const auto m = MeasureSamplingRate(recording.Input(), {}, &log, 0, 11025, recording.Frames(), 0.0);
  // Repeating every half second is not enough for the flag: the quarter-second lag must correlate
  // strongly too, and here the two halves of a line differ.
  EXPECT_FALSE(m.DoubleSpeed);
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[2], "  ACF does not suggest double-speed signal");
}

TEST(MeasureSamplingRate, NeedsTwoSeconds) {
  TRecordingSpec spec;
  spec.Seconds = 2.0;
  auto samples = AmSamples(spec, NoaaLikeEnvelope);
  ASSERT_EQ(samples.size(), 22050u);
  {
    // Exactly two seconds is measured (from the start, whatever the position).
    TMemoryRecording recording(samples);
    const auto m = MeasureSamplingRate(recording.Input(), {}, nullptr, 0, 11025, 22050, 0.9);
    EXPECT_GT(m.MeasuredRate, 10000);
  }
  // One sample below the minimum of 22050 is not an error: the result is zero, nothing is logged
  // and the table keeps its -1 values. Callers must check for a rate of 0.
  samples.pop_back();
  TMemoryRecording shorter(samples);
  TStatisticsLines log;
  std::vector<float> table(11024, -1.0f);
  const auto m = MeasureSamplingRate(shorter.Input(), table, &log, 0, 11025, 22049, 0.5);
  EXPECT_EQ(m.MeasuredRate, 0);
  EXPECT_FALSE(m.DoubleSpeed);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(table[0], -1.0f);
}

TEST(MeasureSamplingRate, SilenceGivesTheNominalRate) {
  TMemoryRecording recording(std::vector<int16_t>(3 * 11025, 0));
  TStatisticsLines log;
  const auto m = MeasureSamplingRate(recording.Input(), {}, &log, 0, 11025, recording.Frames(), 0.5);
  // All lags of a silent envelope tie, and FindAcfPeak leaves the nominal lag only for a value
  // larger by more than 0.0001, so the answer is exactly 11025.
  EXPECT_EQ(m.MeasuredRate, 11025);
  EXPECT_FALSE(m.DoubleSpeed);
  // A flat envelope has no peak to relate to: the shares print as 0.
  EXPECT_EQ(log.Lines()[1], "  ACF:  minimum 0.0%,  mean 0.0% of peak signal");
}

TEST(MeasureSamplingRate, BadArguments) {
  TMemoryRecording recording(std::vector<int16_t>(3 * 11025, 0));
  std::vector<float> small(100);
  // An empty table means no copy is wanted, but a non-empty one that cannot hold the lags is
  // refused.
  EXPECT_THROW(MeasureSamplingRate(recording.Input(), small, nullptr, 0, 11025, recording.Frames(), 0.5),
               TAnalyserError);
  EXPECT_THROW(MeasureSamplingRate(recording.Input(), {}, nullptr, 0, 50, recording.Frames(), 0.5),
               TAnalyserError);
  // Here a missing file surfaces as EWaveInError, unlike in AnalyseFile, so callers of both need
  // to handle each type.
  EXPECT_THROW(MeasureSamplingRate("/nonexistent/file.wav", {}, nullptr, 0, 11025, 100000, 0.5),
               EWaveInError);
}

}  // namespace
