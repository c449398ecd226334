/*
 * Locates the recordings folder and the synthesizer from paths set at build time, and makes
 * uniquely named temporary folders for tests.
 */
#include "support/TestPaths.h"

#include <atomic>
#include <random>
#include <unistd.h>

namespace testsupport {

std::filesystem::path RecordingsDir() {
  std::filesystem::path dir = ORBITVIEW_RECORDINGS_DIR;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return {};
  return std::filesystem::weakly_canonical(dir, ec);
}

std::filesystem::path Recording(const std::string& name) {
  auto dir = RecordingsDir();
  if (dir.empty()) return {};
  return dir / name;
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("orbitview-test-" + std::to_string(getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    std::error_code ec;
    // True only when the folder was newly made. A name already in use gives false, and the loop
    // tries the next one.
    if (std::filesystem::create_directory(candidate, ec)) {
      FPath = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(FPath, ec);
}

std::filesystem::path SynthExecutable() { return ORBITVIEW_SYNTH_EXE; }

}  // namespace testsupport
