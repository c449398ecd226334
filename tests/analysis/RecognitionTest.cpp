/*
 * Runs AnalyseFile from end to end, mostly on short recordings synthesised in memory, and checks
 * what it hands back: the recognised format with its tone, the fold left in the caller's
 * TSignalAverage, and the text written to TStatisticsLines. AmSamples turns an envelope into
 * samples and TMemoryRecording wraps them as a wave. Log lines are matched by wording and by
 * order, since the order shows which tests ran before the verdict. The expected strings are
 * therefore part of the contract: new wording in the analyser needs the same change here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/AnalysisTestSignals.h"
#include "analysis/SignalAnalysis.h"

namespace {

using namespace analysistest;

// rfind with start position 0 can match only at index 0, so this is a prefix test that does not
// scan the rest of the line. The callers use only the number of matches, to show that a line was
// written exactly once or not at all.
std::vector<std::string> FindAll(const std::vector<std::string>& lines, const std::string& start) {
  std::vector<std::string> found;
  for (const auto& l : lines)
    if (l.rfind(start, 0) == 0) found.push_back(l);
  return found;
}

// Returns lines.size() when no line has the prefix, so a missing line ranks after every real one.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& start) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return i;
  return lines.size();
}

TEST(AnalyseFile, NoaaLikeRecording) {
  TRecordingSpec spec;
  spec.Seconds = 20.0;
  TMemoryRecording recording(AmSamples(spec, NoaaLikeEnvelope));
  TSignalAverage average;
  TStatisticsLines log;
  const auto outcome = AnalyseFile(recording.Input(), false, &log, &average, 0.5);
  EXPECT_EQ(outcome.Result, dpNOAAapt);
  EXPECT_EQ(outcome.ToneHz, 832);
  EXPECT_GT(outcome.ElapsedSeconds, 0.0);
  // The average holds the NOAA fold: half a second.
  EXPECT_EQ(average.FoldLength(), 5512);
  EXPECT_GT(average.Sweeps(), 0);

  const auto& lines = log.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Signal analysis at 0.50 into the file...");
  EXPECT_EQ(lines[1].rfind("Meteor/Resurs analysis: mean signal: ", 0), 0u);
  // Spacing and spelling are compared exactly, "averge" included.
  EXPECT_EQ(lines[2].rfind("  256 Hz tone: averge: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(" (req: 0.095),  peak: "), std::string::npos) << lines[2];
  // 13 is the length of " (req: 0.080)", so this checks the end of the line and skips the measured
  // peak in front of it.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 13), " (req: 0.080)");
  const size_t acf = IndexOf(lines, "Analysis - checking auto-correlation");
  const size_t noaa = IndexOf(lines, "NOAA analysis: mean signal: ");
  // Has to be a fatal check: the indices are unsigned, so the subtraction below would wrap if the
  // order were reversed, and a missing auto-correlation line would make acf + 1 read past the end.
  ASSERT_LT(acf, noaa);
  ASSERT_EQ(noaa - acf, 4u);  // the three lines of the rate measurement between them
  EXPECT_EQ(lines[acf + 1].rfind("  ACF for F = 0Hz:", 0), 0u);
  EXPECT_EQ(lines[acf + 3], "  ACF does not suggest double-speed signal");
  EXPECT_EQ(lines[noaa + 1].rfind("  832 Hz tone: average: ", 0), 0u) << lines[noaa + 1];
  EXPECT_EQ(lines.back(), "  analyser recognised NOAA APT");
}

// One recording is judged twice with only the geostationary flag changed: false gives dpSich, true
// gives dpWEFAX. ToneHz is 0 both times because no sync tone led to the verdict.
TEST(AnalyseFile, DoubleSpeedWithoutASyncTone) {
  TRecordingSpec spec;
  spec.Seconds = 12.0;
  TMemoryRecording recording(AmSamples(spec, DoubleSpeedEnvelope));
  TSignalAverage average;
  {
    TStatisticsLines log;
    const auto outcome = AnalyseFile(recording.Input(), false, &log, &average, 0.5);
    EXPECT_EQ(outcome.Result, dpSich);
    EXPECT_EQ(outcome.ToneHz, 0);
    const auto& lines = log.Lines();
    EXPECT_EQ(FindAll(lines, "  analyser recognised SICH (2 x speed - OKEAN or SICH)").size(), 1u);
    EXPECT_EQ(FindAll(lines, "  analyser recognised generic WEFAX").size(), 0u);
    EXPECT_EQ(FindAll(lines, "OKEAN analysis: mean signal: ").size(), 1u);
    EXPECT_EQ(FindAll(lines, "Okean-0 analysis: mean signal: ").size(), 1u);
    EXPECT_EQ(FindAll(lines, "Meteosat analysis: mean signal: ").size(), 1u);
    EXPECT_EQ(FindAll(lines, "  1200 Hz tone: average:  ").size(), 1u);  // Okean's wide spacing
    // The log ends with a tone line instead of the verdict, so the SICH line was written before
    // the remaining tone tests ran, and their failure left it standing.
    EXPECT_EQ(lines.back().rfind("  840 Hz tone: average: ", 0), 0u);
    // The average is left with the Meteosat fold of a quarter second.
    EXPECT_EQ(average.FoldLength(), 2756);
  }
  TStatisticsLines log;
  const auto outcome = AnalyseFile(recording.Input(), true, &log, &average, 0.5);
  EXPECT_EQ(outcome.Result, dpWEFAX);
  EXPECT_EQ(outcome.ToneHz, 0);
  // The SICH line is still logged for a geostationary station; the WEFAX line then follows as the
  // final verdict.
  EXPECT_EQ(FindAll(log.Lines(), "  analyser recognised SICH (2 x speed - OKEAN or SICH)").size(), 1u);
  EXPECT_EQ(log.Lines().back(), "  analyser recognised generic WEFAX");
}

TEST(AnalyseFile, SilenceAndNoiseAreNotRecognised) {
  TSignalAverage average;
  {
    TMemoryRecording silence(std::vector<int16_t>(10 * 11025, 0));
    const auto outcome = AnalyseFile(silence.Input(), false, nullptr, &average, 0.5);
    EXPECT_EQ(outcome.Result, std::nullopt);
    EXPECT_EQ(outcome.ToneHz, 0);
    // A failed NOAA test clears the average.
    EXPECT_EQ(average.Sweeps(), 0);
  }
  // White noise after the demodulator and low-pass has a broad spectrum:
  // its tone average passes, its folded tone peak must not.
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    TRecordingSpec spec;
    spec.Seconds = 20.0;
    // Zero amplitude cancels the envelope term in AmSamples, leaving only the noise.
    spec.Amplitude = 0.0;
    spec.NoiseRms = seed % 2 ? 4000.0 : 1000.0;
    spec.Seed = seed;
    TMemoryRecording noise(AmSamples(spec, NoaaLikeEnvelope));
    TStatisticsLines log;
    // Seeds 1 to 3 run without the flag at noise 4000, 1000, 4000 and seeds 4 to 6 with it at
    // 1000, 4000, 1000, so both settings meet both levels.
    const bool geostationary = seed > 3;
    const auto outcome = AnalyseFile(noise.Input(), geostationary, &log, &average, 0.5);
    EXPECT_EQ(outcome.Result, std::nullopt) << "seed " << seed;
    EXPECT_EQ(log.Lines()[0], "Signal analysis at 0.50 into the file...");
  }
}

TEST(AnalyseFile, Errors) {
  struct Case {
    std::vector<int16_t> samples;
    uint32_t rate;
    bool withAverage;
    const char* message;
  };
  // Each case breaks one precondition and meets the others: 99225 samples are just enough but no
  // average is passed, 441000 samples are plenty but at the wrong rate, and 99224 are one too few.
  const Case cases[] = {
      {std::vector<int16_t>(9 * 11025, 0), 11025, false, "Error in AnalyseFile: \"avg\" must be assigned."},
      {std::vector<int16_t>(20 * 22050, 0), 22050, true, "Error in AnalyseFile: Expect sample rate to be 11025."},
      {std::vector<int16_t>(9 * 11025 - 1, 0), 11025, true,
       "Error in AnalyseFile: Need more samples than there are in the wave file."},
  };
  for (const auto& c : cases) {
    TMemoryRecording recording(c.samples, c.rate);
    TSignalAverage average;
    TStatisticsLines log;
    try {
      AnalyseFile(recording.Input(), false, &log, c.withAverage ? &average : nullptr, 0.5);
      // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const TAnalyserError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(log.Lines().empty()) << c.message;  // raised before anything is measured
  }
  TSignalAverage average;
  try {
    AnalyseFile("/nonexistent/folder/pass.wav", false, nullptr, &average, 0.5);
    ADD_FAILURE() << "no error for a missing file";
  } catch (const TAnalyserError& e) {
    EXPECT_STREQ(e.what(), "Error in AnalyseFile: Can't get wave file information.");
  }
  // Exactly nine seconds is enough.
  TMemoryRecording nine(std::vector<int16_t>(9 * 11025, 0));
  EXPECT_EQ(AnalyseFile(nine.Input(), false, nullptr, &average, 0.5).Result, std::nullopt);
}

}  // namespace

namespace {

// Without modulation there is no tone: a steady carrier, clean or in
// receiver noise, and silence are no satellite, at every analysis position
// the wave path tries.
TEST(AnalyseFile, AnUnmodulatedCarrierIsNotRecognised) {
  struct Case {
    const char* What;
    double Amplitude, NoiseRms;
  };
  const Case cases[] = {
      // Noise a little below and a little above the level at which the tone
      // detector takes a block as modulated (2e-3 of the squared mean).
      {"steady carrier", 16000, 0},           {"quiet steady carrier", 300, 0},
      {"carrier in weak noise", 16000, 50},   {"carrier in some noise", 16000, 800},
      {"carrier in more noise", 16000, 1200}, {"carrier in noise", 12000, 1500},
      {"carrier in strong noise", 6000, 5000}, {"silence", 0, 0},
  };
  for (const Case& c : cases) {
    TRecordingSpec spec;
    spec.Seconds = 20.0;
    spec.Amplitude = c.Amplitude;
    spec.NoiseRms = c.NoiseRms;
    TMemoryRecording recording(AmSamples(spec, [](double) { return 1.0; }));
    for (double position : {0.5, 0.4, 0.6}) {
      // A new average and log for each position, so that no run can inherit a fold or lines from
      // the one before.
      TSignalAverage average;
      TStatisticsLines log;
      const auto outcome = AnalyseFile(recording.Input(), false, &log, &average, position);
      EXPECT_EQ(outcome.Result, std::nullopt) << c.What << " at " << position;
      EXPECT_EQ(outcome.ToneHz, 0) << c.What;
    }
  }
}

}  // namespace
