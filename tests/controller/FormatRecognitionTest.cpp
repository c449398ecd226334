// Batch runs of the synthesizer's recordings of every format: each is
// recognised as the format it was made as, without option letters, and
// decoded line for line; the specified recognition and a forced format stay
// to be had.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ControllerFixture.h"
#include "analysis/SignalAnalysis.h"

using namespace testsupport;

namespace {

struct TBatchRun {
  TControllerFixture f;
  synth::Recording recording;
  int exitCode = -1;

  TBatchRun(const synth::Options& options, const TRunOptionsEdits& edits = {},
            const std::vector<std::string>& letters = {}) {
    recording = synth::Synthesize(options);
    const auto file = f.dir / "rec.wav";
    synth::WriteWave(file, recording);
    std::vector<std::string> args = {file.string(), (f.UseOutputFolder() / "out.").string()};
    args.insert(args.end(), letters.begin(), letters.end());
    f.controller->SetProgramRun(ParseCommandLine(args), edits);
    exitCode = f.controller->RunCommandLine();
  }
  const TRunReport& report() const { return f.controller->Report(); }
  // Rows of the raw picture against the lines the recording holds.
  double LinesShare() const {
    return double(report().LinesDecoded.value_or(0)) / double(recording.Truth.Lines.size());
  }
};

synth::Options Recording(synth::Format format, std::optional<double> snr, double seconds = 40) {
  synth::Options options;
  options.Format = format;
  options.Seconds = seconds;
  options.Impair.SnrDb = snr;
  return options;
}

const std::pair<synth::Format, std::optional<TDecodeParameters>> Formats[] = {
    {synth::Format::Noaa, dpNOAAapt},         {synth::Format::Meteor, dpMeteor},
    {synth::Format::Resurs, dpResurs},     {synth::Format::Okean, dpOkean},
    {synth::Format::Sich, dpSich},         {synth::Format::OkeanO, dpOkeanO},
    {synth::Format::Meteosat, dpMeteosat}, {synth::Format::Wefax, dpWEFAX},
};

TEST(FormatRecognition, EveryFormatIsDecodedAsItselfCleanAndThroughNoise) {
  for (std::optional<double> snr : {std::optional<double>(), std::optional<double>(20.0),
                                    std::optional<double>(10.0)}) {
    for (const auto& [format, code] : Formats) {
      const std::string what =
          std::string(synth::FormatName(format)) + (snr ? " at " + std::to_string(int(*snr)) + " dB" : " clean");
      TBatchRun run(Recording(format, snr));
      EXPECT_EQ(run.exitCode, 0) << what;
      EXPECT_EQ(run.report().Outcome, roWritten) << what;
      EXPECT_EQ(run.report().FormatCode, CodeOfFormat(code)) << what;
      EXPECT_GE(run.LinesShare(), 0.95) << what;
      EXPECT_FALSE(run.f.controller->Pictures().Main.Empty()) << what;
    }
  }
}

// The specified recognition takes a WEFAX and a clean Okean-O recording for
// SICH; the W letter still makes the WEFAX one WEFAX, and a format given by
// name is decoded as that format.
TEST(FormatRecognition, SpecifiedRecognitionAndForcedFormatsStayToBeHad) {
  const TRunOptionsEdits specified = {[](TRunOptions& o) { o.LayoutRecognition = false; }};
  EXPECT_EQ(TBatchRun(Recording(synth::Format::Wefax, {}), specified).report().FormatCode,
            CodeOfFormat(dpSich));
  EXPECT_EQ(TBatchRun(Recording(synth::Format::OkeanO, {}), specified).report().FormatCode,
            CodeOfFormat(dpSich));
  EXPECT_EQ(TBatchRun(Recording(synth::Format::Wefax, {}), specified, {"w"}).report().FormatCode,
            CodeOfFormat(dpWEFAX));

  const TRunOptionsEdits forced = {[](TRunOptions& o) { o.SatelliteFormat = dpWEFAX; }};
  TBatchRun run(Recording(synth::Format::Sich, {}), forced);
  EXPECT_EQ(run.report().FormatCode, CodeOfFormat(dpWEFAX));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(FindLine(run.f.frontEnd.statistics, "Satellite format chosen by the user: WEFAX"),
            run.f.frontEnd.statistics.size());
}

// A pass that peaks at -1 dB over the whole band (3 dB in the 2080 Hz about
// the carrier): the tone tests miss it, the line layouts over the whole
// recording do not, and the line tracking decodes it.
TEST(FormatRecognition, AWeakPassIsRecognisedAndDecoded) {
  synth::Options options = Recording(synth::Format::Noaa, -1.0, 600);
  options.Impair.Pass = true;
  TBatchRun run(options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report().FormatCode, CodeOfFormat(dpNOAAapt));
  EXPECT_GE(run.LinesShare(), 0.95);
  EXPECT_NE(FindLine(run.f.frontEnd.statistics, "  analyser recognised NOAA APT by its line layout"),
            run.f.frontEnd.statistics.size());
}

}  // namespace
