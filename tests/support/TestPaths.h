#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Folder of the real recordings beside the project; empty when it is absent
// (tests that need it skip).
std::filesystem::path RecordingsDir();

// Full path of one real recording, or empty when the folder is absent.
std::filesystem::path Recording(const std::string& name);

// A fresh, empty folder under the system's temporary folder, removed when the
// object goes out of scope.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return FPath; }
  std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

private:
  std::filesystem::path FPath;
};

// The synthesizer program built with the project.
std::filesystem::path SynthExecutable();

}  // namespace testsupport

// Skips the current test when the real recordings are not beside the project.
#define SKIP_WITHOUT_RECORDINGS()                                  \
  do {                                                             \
    if (testsupport::RecordingsDir().empty())                      \
      GTEST_SKIP() << "real recordings folder is not present";     \
  } while (0)
