#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "SynthRecording.h"
#include "analysis/SignalAnalysis.h"

namespace {

using synth::Format;

using analysistest::TSynthRecording;

synth::Options OptionsFor(Format format, std::optional<double> snrDb, double seconds = 20.0) {
  synth::Options options;
  options.Format = format;
  options.Seconds = seconds;
  options.Impair.SnrDb = snrDb;
  return options;
}

bool HasLine(const TStatisticsLines& log, const std::string& line) {
  for (const auto& l : log.Lines())
    if (l == line) return true;
  return false;
}

struct TFormatCase {
  Format format;
  bool geostationary;
  std::optional<TDecodeParameters> result;
  int32_t tone;
};

const TFormatCase FormatCases[] = {
    {Format::Noaa, false, dpNOAAapt, 832},         {Format::Meteor, false, dpMeteor, 256},
    {Format::Resurs, false, dpResurs, 256},     {Format::Okean, false, dpOkean, 1200},
    {Format::Sich, false, dpSich, 0},           {Format::Meteosat, true, dpMeteosat, 840},
    {Format::Wefax, true, dpWEFAX, 0},
};

TEST(SynthRecordings, EveryFormatIsRecognisedCleanAndWithNoise) {
  // 15 dB: the white carrier's power over the noise in the whole band.
  for (std::optional<double> snr : {std::optional<double>(), std::optional<double>(15.0)}) {
    for (const auto& c : FormatCases) {
      TSynthRecording recording(OptionsFor(c.format, snr));
      TSignalAverage average;
      TStatisticsLines log;
      const auto outcome = AnalyseFile(recording.Input(), c.geostationary, &log, &average, 0.5);
      const std::string what = std::string(synth::FormatName(c.format)) + (snr ? " with noise" : " clean");
      EXPECT_EQ(outcome.Result, c.result) << what;
      EXPECT_EQ(outcome.ToneHz, c.tone) << what;
      EXPECT_GT(average.Sweeps(), 0) << what;  // the last test's fold is left for the plot
    }
  }
}

TEST(SynthRecordings, OkeanOIsRecognisedWithReceiverNoise) {
  // The Okean-O test wants 1200 Hz power across the whole line, over and
  // above the short burst: receiver noise provides it. Its dark radar
  // picture keeps the envelope's variance low, so that the burst still
  // stands out of the noise.
  for (double snr : {8.0, 6.0}) {
    TSynthRecording recording(OptionsFor(Format::OkeanO, snr));
    TSignalAverage average;
    TStatisticsLines log;
    const auto outcome = AnalyseFile(recording.Input(), false, &log, &average, 0.5);
    EXPECT_EQ(outcome.Result, dpOkeanO) << snr;
    EXPECT_EQ(outcome.ToneHz, 1200) << snr;
    // Recognised after the SICH verdict of the failed Okean test.
    EXPECT_TRUE(HasLine(log, "  analyser recognised SICH (2 x speed - OKEAN or SICH)"));
    EXPECT_EQ(log.Lines().back(), "  analyser recognised OKEAN-0");
  }
}

TEST(SynthRecordings, GeostationaryStationRefusesOkean) {
  TSynthRecording recording(OptionsFor(Format::Okean, std::nullopt));
  TSignalAverage average;
  TStatisticsLines log;
  const auto outcome = AnalyseFile(recording.Input(), true, &log, &average, 0.5);
  EXPECT_EQ(outcome.Result, dpWEFAX);
  EXPECT_TRUE(HasLine(log, "  analyser recognised SICH (2 x speed - OKEAN or SICH)"));
  EXPECT_FALSE(HasLine(log, "  analyser recognised OKEAN (piano key)"));
  EXPECT_EQ(log.Lines().back(), "  analyser recognised generic WEFAX");

  // SICH without the option stays SICH.
  TSynthRecording sich(OptionsFor(Format::Sich, std::nullopt));
  TStatisticsLines sichLog;
  EXPECT_EQ(AnalyseFile(sich.Input(), false, &sichLog, &average, 0.5).Result, dpSich);
  EXPECT_FALSE(HasLine(sichLog, "  analyser recognised generic WEFAX"));
}

TEST(SynthRecordings, DoubleSpeedFlagMarksTheFourLineFormats) {
  const std::pair<Format, bool> cases[] = {
      {Format::Noaa, false},    {Format::Meteor, false}, {Format::Resurs, false},
      {Format::Okean, true},    {Format::Sich, true},    {Format::OkeanO, true},
      {Format::Meteosat, true}, {Format::Wefax, true},
  };
  for (const auto& [format, doubleSpeed] : cases) {
    TSynthRecording recording(OptionsFor(format, std::nullopt, 10.0));
    const auto m = MeasureSamplingRate(recording.Input(), {}, nullptr, 0, 11025, recording.Frames(), 0.5);
    EXPECT_EQ(m.DoubleSpeed, doubleSpeed) << synth::FormatName(format);
    EXPECT_LE(std::abs(m.MeasuredRate - 11025), 2) << synth::FormatName(format);
  }
}

}  // namespace
