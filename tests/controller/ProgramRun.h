#pragma once

// The orbitview program run as a script would run it, in a home of its own.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "settings/RegistryVariables.h"
#include "support/TestPaths.h"

namespace testsupport {

// Appends text as one shell word in single quotes.
inline void AppendQuoted(std::string& command, const std::string& text) {
  command += '\'';
  for (char c : text) {
    if (c == '\'')
      command += "'\\''";
    else
      command += c;
  }
  command += '\'';
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> Lines(const std::string& text) {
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
  // Variables taken out of the program's environment (the test's own stays).
  std::vector<std::string> unset;
  // NAME=VALUE words set for the run after the defaults (DISPLAY=:97).
  std::vector<std::string> environment;

  TProgramRun() { std::filesystem::create_directory(out); }

  int Run(const std::vector<std::string>& args) {
    std::string command = "env";
    for (const std::string& name : unset) {
      command += " -u ";
      AppendQuoted(command, name);
    }
    // No display: the program runs headless, as a script without one would.
    command += " DISPLAY= WAYLAND_DISPLAY= HOME=";
    AppendQuoted(command, dir.path().string());
    command += " XDG_CONFIG_HOME=";
    AppendQuoted(command, (dir / "config").string());
    command += " XDG_DATA_HOME=";
    AppendQuoted(command, (dir / "data").string());
    for (const std::string& assignment : environment) {
      command += ' ';
      AppendQuoted(command, assignment);
    }
    // A run that hangs is killed rather than hanging the suite (exit 137).
    std::vector<std::string> words{"timeout", "-s", "KILL", "300", ORBITVIEW_PROGRAM_EXE};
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

}  // namespace testsupport
