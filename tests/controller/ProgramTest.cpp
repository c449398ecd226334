// The orbitview program run headless, as a script would run it: its exit
// codes, the files it writes, statistics on standard output, problems on
// standard error, and settings kept in the per-user folders it is given.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ControllerFixture.h"

namespace {

using testsupport::FileNamesIn;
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
    std::string command = "HOME=";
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
      {"missing source", "absent.wav", "pass.", ""},
  };
  for (const auto& k : cases) {
    TProgramRun p;
    EXPECT_EQ(p.Run({"-platform", "offscreen", k.source, (p.out / k.output).string()}), 1)
        << k.what;
    EXPECT_NE(p.stdErr.find(k.reason), std::string::npos) << k.what << ": " << p.stdErr;
    EXPECT_TRUE(FileNamesIn(p.out).empty()) << k.what;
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

TEST(Program, HelpAndUsage) {
  TProgramRun p;
  EXPECT_EQ(p.Run({"--help"}), 0);
  EXPECT_EQ(p.stdOut.rfind("Usage: orbitview", 0), 0u) << p.stdOut;
  EXPECT_EQ(p.Run({}), 1);
  EXPECT_EQ(p.stdErr.rfind("Usage: orbitview", 0), 0u) << p.stdErr;
  EXPECT_TRUE(p.stdOut.empty());
}

}  // namespace
