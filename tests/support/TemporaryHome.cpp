/*
 * Points the home and XDG variables at one temporary folder, held by a function static so that it
 * outlives the call and goes at normal process exit.
 */
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "support/TestPaths.h"

namespace testsupport {

void UseTemporaryHome() {
  static std::unique_ptr<TempDir> home;
  // A repeated call keeps the first folder.
  if (home) return;
  home = std::make_unique<TempDir>();
  const std::filesystem::path& root = home->path();
  const std::pair<const char*, std::filesystem::path> folders[] = {
      {"HOME", root},
      {"XDG_CONFIG_HOME", root / ".config"},
      {"XDG_DATA_HOME", root / ".local/share"},
      {"XDG_CACHE_HOME", root / ".cache"},
      {"XDG_STATE_HOME", root / ".local/state"},
  };
  for (const auto& [name, folder] : folders) setenv(name, folder.c_str(), 1);
}

}  // namespace testsupport
