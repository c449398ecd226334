// The orbitview program run headless, as a script would run it: its exit
// codes, the files it writes, statistics on standard output, problems on
// standard error, and settings kept in the per-user folders it is given.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ControllerFixture.h"
#include "OverlayPass.h"
#include "picture/PngImage.h"
#include "OrbitviewVersion.h"

namespace {

using testsupport::FileNamesIn;
using testsupport::MeteorRecording;
using testsupport::NoaaRecording;

// Appends text as one shell word in single quotes.
void AppendQuoted(std::string& command, const std::string& text) {
  command += '\'';
  for (char c : text) {
    if (c == '\'')
      command += "'\\''";
    else
      command += c;
  }
  command += '\'';
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A home of its own for each run: settings under config/, colour maps under
// data/, pictures under out/.
struct TProgramRun {
  testsupport::TempDir dir;
  std::filesystem::path out = dir / "out";
  int exitCode = -1;
  std::string stdOut, stdErr;

  TProgramRun() { std::filesystem::create_directory(out); }

  int Run(const std::vector<std::string>& args) {
    // No display: the program runs headless, as a script without one would.
    std::string command = "DISPLAY= WAYLAND_DISPLAY= HOME=";
    AppendQuoted(command, dir.path().string());
    command += " XDG_CONFIG_HOME=";
    AppendQuoted(command, (dir / "config").string());
    command += " XDG_DATA_HOME=";
    AppendQuoted(command, (dir / "data").string());
    std::vector<std::string> words{ORBITVIEW_PROGRAM_EXE};
    words.insert(words.end(), args.begin(), args.end());
    for (const auto& word : words) {
      command += ' ';
      AppendQuoted(command, word);
    }
    command += " >";
    AppendQuoted(command, (dir / "stdout").string());
    command += " 2>";
    AppendQuoted(command, (dir / "stderr").string());
    const int status = std::system(command.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    stdOut = ReadText(dir / "stdout");
    stdErr = ReadText(dir / "stderr");
    return exitCode;
  }
  // The value the program left in its settings file at exit.
  std::optional<int32_t> StoredInteger(const std::string& name) const {
    TSettingsStore store(dir / "config" / "Quillmoor" / "settings.json");
    if (!store.Load()) return std::nullopt;
    // The key is named after the program file: "orbitview".
    return store.ReadInteger(ProgramKeyPath(ORBITVIEW_PROGRAM_EXE), name);
  }
};

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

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

TEST(Program, FailuresExitOneWithTheReasonOnStandardError) {
  struct TCase {
    const char* what;
    std::string source;
    std::string output;  // within the output folder
    std::string reason;  // on standard error
  };
  const std::vector<TCase> cases = {
      {"missing output folder", NoaaRecording().string(), "missing/pass.", "does not exist"},
      {"too short", testsupport::ShortRecording().string(), "pass.",
       "Orbitview expects an 11025 Hz sampling rate wave  file lasting at least 30 seconds."},
      {"missing source", "absent.wav", "pass.", "absent.wav does not exist."},
  };
  for (const auto& k : cases) {
    TProgramRun p;
    EXPECT_EQ(p.Run({"-platform", "offscreen", k.source, (p.out / k.output).string()}), 1)
        << k.what;
    EXPECT_NE(p.stdErr.find(k.reason), std::string::npos) << k.what << ": " << p.stdErr;
    EXPECT_TRUE(FileNamesIn(p.out).empty()) << k.what;
  }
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
        k.blockFolder ? "Orbitview: Settings could not be written to " + file.string()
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
  ASSERT_GE(version.size(), 3u) << p.stdOut;
  EXPECT_EQ(version[0], "orbitview " ORBITVIEW_VERSION);
  EXPECT_EQ(version[1].rfind("  libpng 1.", 0), 0u) << version[1];
  EXPECT_EQ(version[2].rfind("  libjpeg ", 0), 0u) << version[2];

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
  // in the format asked for; --quiet leaves standard error empty.
  ASSERT_EQ(p.Run({"--quiet", "--format=png", "--output-dir", p.out.string(), "-platform",
                   "offscreen", MeteorRecording().string()}),
            0)
      << p.stdErr;
  EXPECT_EQ(FileNamesIn(p.out), std::vector<std::string>{"meteor.png"});
  EXPECT_TRUE(p.stdErr.empty()) << p.stdErr;
  EXPECT_NE(p.stdOut.find("  analyser recognised Meteor"), std::string::npos) << p.stdOut;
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

// --detector-bandwidth chooses this run's detector; the setting keeps its
// value (narrow). Auto measures the NOAA video and says what it chose.
TEST(Program, DetectorBandwidthOptionIsForTheRunOnly) {
  TProgramRun p;
  ASSERT_EQ(p.Run({"--detector-bandwidth=auto", "--quiet", "-platform", "offscreen",
                   NoaaRecording().string(), (p.out / "pass.png").string()}),
            0)
      << p.stdErr;
  EXPECT_NE(p.stdOut.find("\nVideo SNR: "), std::string::npos) << p.stdOut;
  EXPECT_NE(p.stdOut.find("full detector bandwidth (2100 Hz)"), std::string::npos);
  EXPECT_EQ(p.StoredInteger("DetectorBandwidth"), 1);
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
  unsetenv("DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  ASSERT_EQ(p.Run({testsupport::OverlayPass().wave.string(), (p.out / "pass.").string(), "2B"}), 0)
      << p.stdErr;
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
