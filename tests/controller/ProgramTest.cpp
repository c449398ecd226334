// The orbitview program run headless, as a script would run it: its exit
// codes, the files it writes, statistics on standard output, problems on
// standard error, and settings kept in the per-user folders it is given.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ControllerFixture.h"
#include "OverlayPass.h"
#include "picture/PngImage.h"
#include "ProgramRun.h"
#include "OrbitviewVersion.h"

namespace {

using testsupport::HasLine;
using testsupport::Lines;
using testsupport::ReadText;
using testsupport::TProgramRun;
using testsupport::FileNamesIn;
using testsupport::MeteorRecording;
using testsupport::NoaaRecording;

TEST(Program, BatchRunWritesThePicturesAndPrintsTheStatistics) {
  TProgramRun p;
  ASSERT_EQ(p.Run({"-platform", "offscreen", NoaaRecording().string(), (p.out / "pass.").string(),
                   "f11020"}),
            0)
      << p.stdErr;
  EXPECT_EQ(FileNamesIn(p.out),
            (std::vector<std::string>{"pass-a.jpg", "pass-b.jpg", "pass-c.jpg", "pass.jpg"}));
  const auto out = Lines(p.stdOut);
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out.front(), "Signal analysis at 0.50 into the file...");
  EXPECT_TRUE(HasLine(out, "  ACF derived sampling freq: 11025 Hz  (using 0 Hz tone)"));
  EXPECT_TRUE(HasLine(out, "NOAA: Chan A is all sensor 2"));
  EXPECT_EQ(out.back().rfind("Channel C bitmap: 1040 (W) x  ", 0), 0u) << out.back();
  // Standard error has the progress only: no statistics, no messages.
  for (const auto& line : Lines(p.stdErr))
    EXPECT_EQ(line.find(" (W) x  "), std::string::npos) << line;
  // The colour maps go to the data folder; the option letter F was for
  // this run only and the settings are written back unchanged.
  EXPECT_EQ(FileNamesIn(p.dir / "data" / "Orbitview"),
            (std::vector<std::string>{"TempToColourHLS.bmp", "TempToColourHSV.bmp"}));
  EXPECT_EQ(p.StoredInteger("SampleRate"), 11025);
}

// A settings file that cannot be read or written is reported on standard
// error; the run itself goes on with default settings.
TEST(Program, SettingsProblemsAreReportedAndTheRunGoesOn) {
  struct TCase {
    const char* what;
    bool blockFolder;  // the settings folder's place taken by a file
    std::string problem;
  };
  const std::vector<TCase> cases = {
      {"invalid file", false, " is not valid; starting with default settings"},
      {"folder blocked", true, ""},
  };
  for (const auto& k : cases) {
    TProgramRun p;
    const auto folder = p.dir / "config" / "Quillmoor";
    const auto file = folder / "settings.json";
    if (k.blockFolder) {
      std::ofstream(p.dir / "config") << "not a folder";
    } else {
      std::filesystem::create_directories(folder);
      std::ofstream(file) << "{ not json";
    }
    EXPECT_EQ(p.Run({"-platform", "offscreen", MeteorRecording().string(), "s"}), 0) << k.what;
    const std::string expected =
        k.blockFolder ? "Orbitview: Settings could not be written to " + file.string() +
                            ": Not a directory"
                      : "Orbitview: Settings file " + file.string() + k.problem;
    EXPECT_TRUE(HasLine(Lines(p.stdErr), expected)) << k.what << ": " << p.stdErr;
    EXPECT_TRUE(HasLine(Lines(p.stdOut), "  analyser recognised Meteor")) << k.what;
    // The unreadable file is kept aside, not lost, and replaced by one that reads.
    if (!k.blockFolder) {
      EXPECT_EQ(ReadText(folder / "settings.json.corrupt"), "{ not json") << k.what;
      EXPECT_EQ(p.StoredInteger("SampleRate"), 11025) << k.what;
    }
  }
}

TEST(Program, OpenFormDecodesAndSavesNothing) {
  TProgramRun p;
  const auto source = p.out / "pass.wav";
  std::filesystem::copy_file(NoaaRecording(), source);
  EXPECT_EQ(p.Run({"-platform", "offscreen", source.string(), "s"}), 0) << p.stdErr;
  EXPECT_EQ(FileNamesIn(p.out), std::vector<std::string>{"pass.wav"});
  EXPECT_TRUE(HasLine(Lines(p.stdOut), "  analyser recognised NOAA APT"));
}

TEST(Program, HelpVersionAndUsage) {
  TProgramRun p;
  EXPECT_EQ(p.Run({"--help"}), 0);
  EXPECT_EQ(p.stdOut.rfind("Usage: orbitview", 0), 0u) << p.stdOut;
  EXPECT_NE(p.stdOut.find("  --output-dir DIR"), std::string::npos) << p.stdOut;
  EXPECT_NE(p.stdOut.find("Exit status:\n  0  "), std::string::npos) << p.stdOut;

  EXPECT_EQ(p.Run({"--version"}), 0);
  const auto version = Lines(p.stdOut);
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(version[0], "orbitview " ORBITVIEW_VERSION);
  auto listed = [&](const std::string& prefix) {
    return std::any_of(version.begin(), version.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(listed("  libpng 1.")) << p.stdOut;
  EXPECT_TRUE(listed("  libjpeg")) << p.stdOut;

  // A wrong command line reads nothing and says what is wrong.
  struct TCase {
    std::vector<std::string> args;
    std::string firstLine;  // of standard error
  };
  const std::vector<TCase> cases = {
      {{}, "Usage: orbitview [OPTION...] SOURCE [N|S]"},
      {{"--frmat=png", "x.wav"}, "orbitview: unrecognised option '--frmat=png'"},
      {{"--format", "gif", "x.wav"}, "orbitview: --format: unknown format 'gif': use bmp, jpeg or png"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(p.Run(k.args), 2) << k.firstLine;
    const auto err = Lines(p.stdErr);
    ASSERT_FALSE(err.empty()) << k.firstLine;
    EXPECT_EQ(err.front(), k.firstLine);
    EXPECT_EQ(err.back(), "Try 'orbitview --help' for more information.");
    EXPECT_TRUE(p.stdOut.empty());
  }
}

TEST(Program, LongOptionsChooseFolderFormatAndProgress) {
  TProgramRun p;
  // SOURCE alone with an output folder saves there under the source's name,
  // in the format asked for; --quiet prints nothing but errors, here none.
  ASSERT_EQ(p.Run({"--quiet", "--format=png", "--output-dir", p.out.string(), "-platform",
                   "offscreen", MeteorRecording().string()}),
            0)
      << p.stdErr;
  EXPECT_EQ(FileNamesIn(p.out), std::vector<std::string>{"meteor.png"});
  EXPECT_TRUE(p.stdErr.empty()) << p.stdErr;
  EXPECT_TRUE(p.stdOut.empty()) << p.stdOut;
  // The format was this run's: the setting keeps its value (JPEG).
  EXPECT_EQ(p.StoredInteger("OutputFormat"), 1);

  // Without --quiet, and standard error not a terminal: plain progress lines.
  TProgramRun q;
  ASSERT_EQ(q.Run({"--output-dir=" + q.out.string(), MeteorRecording().string(), "sub."}), 0)
      << q.stdErr;
  EXPECT_EQ(FileNamesIn(q.out), std::vector<std::string>{"sub.jpg"});
  const auto progress = Lines(q.stdErr);
  ASSERT_FALSE(progress.empty());
  for (const auto& line : progress) {
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(line.back(), '%') << line;
  }
}

// A refused recording's message is printed once, quiet or not; what the
// failure reason adds to it (the rate and length found) follows on a line
// of its own.
TEST(Program, RefusalIsPrintedOnce) {
  for (const bool quiet : {true, false}) {
    TProgramRun p;
    std::vector<std::string> args{"-platform", "offscreen", testsupport::ShortRecording().string(),
                                  (p.out / "x.").string()};
    if (quiet) args.insert(args.begin(), "--quiet");
    EXPECT_EQ(p.Run(args), 1) << p.stdErr;
    std::vector<std::string> lines = Lines(p.stdErr);
    // Progress lines before the refusal are not the question here.
    std::erase_if(lines, [](const std::string& line) { return line.ends_with('%'); });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Orbitview expects an 11025 Hz sampling rate wave  file lasting at least 30 seconds.",
                         "orbitview: This one is sampled at 11025 Hz and lasts 29.9 s."}))
        << quiet << "\n" << p.stdErr;
  }
}

// --detector-bandwidth chooses this run's detector; the setting keeps its
// value (narrow, stored before). Auto measures the NOAA video and says what
// it chose.
TEST(Program, DetectorBandwidthOptionIsForTheRunOnly) {
  TProgramRun p;
  {
    TSettingsStore store(p.dir / "config" / "Quillmoor" / "settings.json");
    store.WriteInteger(ProgramKeyPath(ORBITVIEW_PROGRAM_EXE), "DetectorBandwidth", dbNarrow);
    ASSERT_TRUE(store.Flush());
  }
  ASSERT_EQ(p.Run({"--detector-bandwidth=auto", "-platform", "offscreen",
                   NoaaRecording().string(), (p.out / "pass.png").string()}),
            0)
      << p.stdErr;
  EXPECT_NE(p.stdOut.find("\nVideo SNR: "), std::string::npos) << p.stdOut;
  EXPECT_NE(p.stdOut.find("wide detector bandwidth (2300 Hz)"), std::string::npos);
  EXPECT_EQ(p.StoredInteger("DetectorBandwidth"), dbNarrow);
}

// Without a display the program still draws the overlay caption: Qt runs
// on its offscreen platform with the font that the dependencies install.
TEST(Program, BatchRunDrawsTheOverlayCaptionHeadless) {
  TProgramRun p;
  {
    TSettingsStore store(p.dir / "config" / "Quillmoor" / "settings.json");
    store.WriteString("\\Software\\Quillmoor\\Passmap", "ResultsPath",
                      testsupport::OverlayPass().trackerFolder.string());
    const std::string key = ProgramKeyPath(ORBITVIEW_PROGRAM_EXE);
    store.WriteInteger(key, "OutputFormat", 2);
    store.WriteInteger(key, "OvlTextLocation", 5);  // bottom centre
    ASSERT_TRUE(store.Flush());
  }
  // As a station's script may run it: no display, no platform asked for and
  // no runtime folder in the environment.
  p.unset = {"DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};
  ASSERT_EQ(p.Run({testsupport::OverlayPass().wave.string(), (p.out / "pass.").string(), "2B"}), 0)
      << p.stdErr;
  // Qt's notes on the offscreen platform's environment are no news to a
  // batch user; standard error holds the progress alone.
  const std::vector<std::string> errLines = Lines(p.stdErr);
  EXPECT_TRUE(HasLine(errLines, "Analysing signal 0%")) << p.stdErr;
  for (const std::string& line : errLines)
    EXPECT_EQ(line.find("QStandardPaths"), std::string::npos) << line;
  EXPECT_EQ(FileNamesIn(p.out), (std::vector<std::string>{"pass-a.bmp", "pass-b.bmp", "pass-c.bmp",
                                                          "pass-ovl.png", "pass.png"}));
  // The caption's shadow (grey 51) and text (cyan's grey, 170) appear in
  // the bottom rows of the main composite only.
  auto load = [](const std::filesystem::path& file) {
    TPngGraphic png;
    png.LoadFromFile(file.string());
    TExtBitmap picture;
    picture.SetSize(png.GetWidth(), png.GetHeight());
    png.Draw(picture, 0, 0);
    return picture;
  };
  const TExtBitmap plain = load(p.out / "pass.png");
  const TExtBitmap composite = load(p.out / "pass-ovl.png");
  int shadow = 0, text = 0, captionAbove = 0, gridAbove = 0;
  // Two caption lines; a 16-point line is some 25 pixels high.
  const int captionTop = plain.Height() - 70;
  for (int y = 0; y < plain.Height(); ++y)
    for (int x = 0; x < plain.Width(); ++x) {
      const uint8_t v = composite.ScanLine(y)[x];
      if (v == plain.ScanLine(y)[x]) continue;
      const bool caption = v != 0 && v != 255;  // line pixels are black or white
      if (y < captionTop) {
        captionAbove += caption;
        gridAbove += !caption;
        continue;
      }
      shadow += v == 51;
      text += v == 170;
    }
  EXPECT_GT(shadow, 100);
  EXPECT_GT(text, 50);
  EXPECT_EQ(captionAbove, 0);
  EXPECT_GT(gridAbove, 1000) << "the grid is drawn too";
}

}  // namespace

// --no-convert, --no-level and --no-clock turn one correction each off for
// the run: its lines are gone from the statistics, the others stay.
TEST(Program, LongOptionsTurnTheRecordingsCorrectionsOff) {
  TProgramRun p;
  synth::Options options;
  options.Seconds = 40;
  options.TrueRate = 11020;
  options.LevelDb = -12;
  const auto pass = p.dir / "pass.wav";
  synth::WriteWave(pass, synth::Synthesize(options));
  options.HeaderRate = 22050;
  options.TrueRate.reset();
  const auto fast = p.dir / "fast.wav";
  synth::WriteWave(fast, synth::Synthesize(options));
  struct TCase {
    std::vector<std::string> options;
    std::filesystem::path source;
    int exitCode;
    bool level, clock, converted;  // lines present
  };
  for (const TCase& k : {TCase{{}, pass, 0, true, true, false}, TCase{{"--no-level"}, pass, 0, false, true, false},
                         TCase{{"--no-clock"}, pass, 0, true, false, false},
                         TCase{{}, fast, 0, true, true, true}, TCase{{"--no-convert"}, fast, 1, false, false, false}}) {
    std::vector<std::string> args = k.options;
    args.insert(args.end(), {"-platform", "offscreen", k.source.string(), (p.out / "pass.").string()});
    EXPECT_EQ(p.Run(args), k.exitCode) << p.stdErr;
    const auto out = Lines(p.stdOut);
    const auto starts = [&out](const std::string& prefix) {
      return std::any_of(out.begin(), out.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    const std::string what = k.source.filename().string() + (k.options.empty() ? "" : " " + k.options[0]);
    EXPECT_EQ(starts("  Signal level: "), k.level) << what;
    EXPECT_EQ(starts("  Clock: "), k.clock) << what;
    EXPECT_EQ(starts("Converted WAV, Signed 16 bit PCM, 22050 Hz, 1 channel to 11025 Hz"), k.converted) << what;
  }
}
