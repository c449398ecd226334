/*
 * Checks how the program's arguments become options and then a command-line form.
 * ParseProgramArguments takes the long options out of a word list, leaves the remaining words in
 * order for the forms, and reports a usage error as text in Problem, which is empty on success.
 * Options that shape a run come back as a list of edits, so the tests apply them to a TRunOptions
 * of their own and look at what changed. ProgramCommandLine then combines the leftover words with
 * the output folder into an open or batch form. The last test holds the help text against the
 * option table.
 */
#include <gtest/gtest.h>

#include "controller/ProgramOptions.h"

namespace {

using Args = std::vector<std::string>;

// Each row gives the words and the expected parse; members a row leaves out keep their defaults,
// so a row with arguments alone also checks that no option was set.
TEST(ProgramOptions, LongOptionsAndTheFormsArguments) {
  struct TCase {
    Args args{};
    Args arguments{};  // left for the command-line forms
    bool quiet = false;
    std::string outputDir{};
    // The expected format as a number: the rows below pair bmp with 0, jpg and jpeg with 1 and png
    // with 2. Without a value, no edit may touch the format.
    std::optional<int32_t> format{};
    std::string platform{};
    // Here auto is 0, narrow 1 and full 2. An explicit auto still has to produce an edit, which is
    // why 0 differs from no value.
    std::optional<int32_t> bandwidth{};
  };
  const std::vector<TCase> cases = {
      {{"pass.wav", "out.", "k", "f11030"}, {"pass.wav", "out.", "k", "f11030"}},
      {{"--quiet", "pass.wav"}, {"pass.wav"}, true},
      // Options may stand anywhere; values joined by '=' or as the next argument.
      {{"pass.wav", "--output-dir", "/tmp/o", "out.", "--format=png"},
       {"pass.wav", "out."}, false, "/tmp/o", 2},
      {{"--output-dir=d", "--format", "JPG", "pass.wav"}, {"pass.wav"}, false, "d", 1},
      {{"--format", "bmp", "x.wav"}, {"x.wav"}, false, "", 0},
      // Unambiguous prefixes abbreviate.
      {{"--qu", "--out", "d", "--fo=jpeg", "x.wav"}, {"x.wav"}, true, "d", 1},
      // The toolkit's option is taken out wherever it stands.
      {{"x.wav", "-platform", "offscreen", "out."}, {"x.wav", "out."}, false, "", {}, "offscreen"},
      // "--" ends the options; a lone "-" and single-dash words are arguments.
      {{"--", "--quiet", "-"}, {"--quiet", "-"}},
      {{"-x.wav", "S"}, {"-x.wav", "S"}},
      {{"--detector-bandwidth=FULL", "x.wav"}, {"x.wav"}, false, "", {}, "", 2},
      {{"x.wav", "--det", "narrow"}, {"x.wav"}, false, "", {}, "", 1},
      {{"--detector-bandwidth", "auto", "x.wav"}, {"x.wav"}, false, "", {}, "", 0},
  };
  for (const auto& k : cases) {
    const TProgramArguments parsed = ParseProgramArguments(k.args);
    // Names the row in every failure message up to the end of this pass of the loop.
    SCOPED_TRACE(::testing::PrintToString(k.args));
    EXPECT_EQ(parsed.Problem, "");
    EXPECT_EQ(parsed.Options.Arguments, k.arguments);
    EXPECT_EQ(parsed.Options.Quiet, k.quiet);
    EXPECT_EQ(parsed.Options.OutputDir, k.outputDir);
    EXPECT_EQ(parsed.Options.Platform, k.platform);
    // Values no option gives, to see whether one was applied to the run.
    TRunOptions run;
    // With -1 as the start, "--format bmp" must bring it to 0, while "--quiet pass.wav" must leave
    // -1, which value_or(-1) then expects.
    run.OutputFormat = TOutputFormat(-1);
    run.DetectorBandwidth = TDetectorBandwidth(-1);
    for (const TRunOptionsEdit& edit : parsed.Options.RunEdits) edit(run);
    EXPECT_EQ(run.OutputFormat, k.format.value_or(-1));
    // The run's format is its channel pictures' too.
    EXPECT_EQ(run.ChannelFormat ? int(*run.ChannelFormat) : -1, k.format.value_or(-1));
    EXPECT_EQ(run.DetectorBandwidth, k.bandwidth.value_or(-1));
  }
  EXPECT_TRUE(ParseProgramArguments({"--help"}).Options.Help);
  // An abbreviation works for options without a value too: "--vers" is enough to select the
  // version option.
  EXPECT_TRUE(ParseProgramArguments({"--vers"}).Options.Version);
}

TEST(ProgramOptions, SwitchesOfTheRunChangeOnlyTheirOption) {
  struct TCase {
    const char* option;
    // A pointer to the member the switch sets, so that one loop can read any of the five fields
    // from any run.
    bool TRunOptions::*field;
    bool value;
  };
  const TCase cases[] = {
      {"--no-convert", &TRunOptions::ConvertOtherFormats, false},
      {"--no-level", &TRunOptions::NormaliseLevel, false},
      {"--no-clock", &TRunOptions::CorrectSampleRate, false},
      {"--specified-decoding", &TRunOptions::SpecifiedDecoding, true},
      {"--specified-recognition", &TRunOptions::LayoutRecognition, false},
  };
  for (const auto& k : cases) {
    const TProgramArguments parsed = ParseProgramArguments({k.option, "x.wav"});
    ASSERT_EQ(parsed.Problem, "") << k.option;
    TRunOptions run;
    for (const TRunOptionsEdit& edit : parsed.Options.RunEdits) edit(run);
    // Checks all five fields after each switch: after "--no-level" NormaliseLevel must be false,
    // and the other four must equal those of a fresh TRunOptions.
    for (const auto& other : cases)
      EXPECT_EQ(run.*other.field, &other == &k ? k.value : TRunOptions{}.*other.field)
          << k.option << " and " << other.option;
  }
}

TEST(ProgramOptions, SatelliteFormatForcesTheFormatByItsCode) {
  // The mixed-case names show that case is ignored when a format is looked up.
  const std::pair<const char*, int32_t> names[] = {
      {"auto", 0},  {"METEOR", 1}, {"resurs", 2},   {"noaa", 3},  {"okean", 4},
      {"sich", 5},  {"OkeanO", 6}, {"meteosat", 7}, {"wefax", 8},
  };
  for (const auto& [name, code] : names) {
    const TProgramArguments parsed = ParseProgramArguments({"--satellite-format", name, "x.wav"});
    ASSERT_EQ(parsed.Problem, "") << name;
    TRunOptions run;
    // The start must differ from the expected result, or an edit that did nothing would pass: the
    // METEOR row starts from dpResurs, the others from dpMeteor.
    run.SatelliteFormat = code == 1 ? dpResurs : dpMeteor;  // none of the edit's doing
    for (const TRunOptionsEdit& edit : parsed.Options.RunEdits) edit(run);
    EXPECT_EQ(CodeOfFormat(run.SatelliteFormat), code) << name;
  }
  EXPECT_EQ(ParseProgramArguments({"--satellite-format=apt", "x.wav"}).Problem,
            "--satellite-format: unknown format 'apt': use auto, meteor, resurs, noaa, okean, sich, "
            "okeano, meteosat or wefax");
}

// An archive's decodes are runs of the program of their own: the options
// that shape a run reach them as words, the archive's own do not.
TEST(ProgramOptions, OptionsThatShapeTheRunAreKeptAsWordsForOtherRuns) {
  const TProgramArguments parsed = ParseProgramArguments(
      {"--archive", "in", "--output-dir", "out", "--jobs=3", "--form", "png", "--quiet", "--no-lev",
       "--detector-bandwidth=narrow", "--time-limit", "30"});
  ASSERT_EQ(parsed.Problem, "");
  // The words are normalised, in the order given: "--form" and "--no-lev" come back with their
  // full names, and "--detector-bandwidth=narrow" is split into two words. The output folder, job
  // count, time limit and "--quiet" are left out.
  EXPECT_EQ(parsed.Options.RunEditArguments,
            (Args{"--format", "png", "--no-level", "--detector-bandwidth", "narrow"}));
  EXPECT_EQ(parsed.Options.ArchiveSource, "in");
  EXPECT_EQ(parsed.Options.Jobs, 3);
  EXPECT_EQ(parsed.Options.TimeLimit, 30);
  // "in", "out" and "30" were consumed as option values, so no word is left that a form could take
  // for a source.
  EXPECT_TRUE(parsed.Options.Arguments.empty());
}

TEST(ProgramOptions, UsageErrorsNameTheProblem) {
  // Texts are compared whole. A number must fill its argument, so "4x" is refused rather than read
  // as 4, and the limits belong to the message.
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"--bogus", "x.wav"}, "unrecognised option '--bogus'"},
      {{"x.wav", "--format"}, "option '--format' requires an argument"},
      {{"--format=gif", "x.wav"}, "--format: unknown format 'gif': use bmp, jpeg or png"},
      {{"--output-dir="}, "--output-dir: the output folder name is empty"},
      {{"--detector-bandwidth=wide"},
       "--detector-bandwidth: unknown bandwidth 'wide': use auto, narrow or full"},
      {{"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
      {{"x.wav", "-platform"}, "option '-platform' requires an argument"},
      {{"--jobs=0"}, "--jobs: '0' is not a whole number from 1 to 1024"},
      {{"--jobs", "4x"}, "--jobs: '4x' is not a whole number from 1 to 1024"},
      {{"--time-limit=-5"}, "--time-limit: '-5' is not a whole number from 1 to 86400"},
  };
  for (const auto& [args, problem] : cases)
    EXPECT_EQ(ParseProgramArguments(args).Problem, problem) << ::testing::PrintToString(args);
}

TEST(ProgramOptions, OutputFolderTurnsTheOpenFormIntoABatchRun) {
  // Flattens the parsed line back into words, so that each case compares as one list: source, then
  // output and options for a batch run, or the direction letter for an open form.
  auto form = [](Args args, std::string dir) {
    TProgramOptions options;
    options.Arguments = std::move(args);
    options.OutputDir = std::move(dir);
    const TCommandLine line = ProgramCommandLine(options);
    Args forms;  // the line written out again
    // No form gives an empty list, which is what the case without arguments expects even though a
    // folder is set.
    if (line.Form == TCommandLineForm::None) return forms;
    forms.push_back(line.Source);
    if (line.Form == TCommandLineForm::Batch) {
      forms.push_back(line.Output);
      forms.insert(forms.end(), line.Options.begin(), line.Options.end());
    } else if (line.Northbound) {
      // Northbound is optional: the branch above asks whether a direction was given at all, this
      // line which one it was.
      forms.push_back(*line.Northbound ? "N" : "S");
    }
    return forms;
  };
  // Only the last extension is dropped and its dot stays: "pass.15.wav" becomes "pass.15." in the
  // folder.
  EXPECT_EQ(form({"/in/pass.15.wav"}, "/out"), (Args{"/in/pass.15.wav", "/out/pass.15."}));
  EXPECT_EQ(form({"/in/pass.wav", "s"}, "/out/"), (Args{"/in/pass.wav", "/out/pass.", "S"}));
  // A batch run carries a direction word only for southbound, so "N" disappears here while "s"
  // above became "S".
  EXPECT_EQ(form({"/in/pass.wav", "N"}, "out"), (Args{"/in/pass.wav", "out/pass."}));
  // A relative output name is taken inside the folder, an absolute one is kept.
  EXPECT_EQ(form({"p.wav", "x.png", "k"}, "out"), (Args{"p.wav", "out/x.png", "k"}));
  EXPECT_EQ(form({"p.wav", "/y/x."}, "out"), (Args{"p.wav", "/y/x."}));
  // Without a folder the forms keep their meaning.
  EXPECT_EQ(form({"p.wav", "s"}, ""), (Args{"p.wav", "S"}));
  EXPECT_EQ(form({"p.wav", "out.", "k"}, ""), (Args{"p.wav", "out.", "k"}));
  EXPECT_TRUE(form({}, "out").empty());
}

TEST(ProgramOptions, HelpListsEveryLongOptionAligned) {
  const std::string help = LongOptionsHelp();
  // npos means no column is known yet; the first option sets it and each later one must match.
  size_t column = std::string::npos;
  for (const TLongOption& option : LongOptions()) {
    const std::string head = std::string("  --") + option.Name;
    const size_t at = help.find(head);
    ASSERT_NE(at, std::string::npos) << option.Name;
    // Searching from the option's own name keeps an equal text earlier in the help from being
    // taken for this one.
    const size_t helpAt = help.find(option.Help, at);
    ASSERT_NE(helpAt, std::string::npos) << option.Name;
    // The first line has no newline before it, so its start is 0; otherwise the line starts one
    // past the newline found.
    const size_t lineStart = help.rfind('\n', helpAt) == std::string::npos ? 0 : help.rfind('\n', helpAt) + 1;
    if (column == std::string::npos) column = helpAt - lineStart;
    EXPECT_EQ(helpAt - lineStart, column) << option.Name;
  }
}

}  // namespace
