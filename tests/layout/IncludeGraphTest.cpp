// The dependency direction of src/: every module includes only itself and
// modules below it. The order is that of the design: the format facts,
// file writing and the vendor primitives at the bottom; the controller
// commands decode runs and holds their results; the window and the archive
// runner use the controller. Overlay and settings reach the controller only
// through the interfaces it gives them, so neither includes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A module may include those of a lower level; those of its own level are
// as far from it as those above.
const std::map<std::string, int> ModuleLevels = {
    {"formats", 0}, {"files", 0},    {"vendor", 0},
    {"signal", 1},  {"picture", 1},  {"settings", 1}, {"orbit", 1},
    {"analysis", 2}, {"noaa", 2},    {"overlay", 2},
    {"decoder", 3},
    {"run", 4},
    {"controller", 5},
    {"ui", 6},      {"archive", 6},
};

const fs::path SourceFolder = fs::path(ORBITVIEW_SOURCE_DIR) / "src";

struct TInclude {
  std::string File;    // relative to src/
  std::string Module;  // the included header's folder
};

// The project headers each file of a module includes ("module/Name.h").
std::vector<TInclude> IncludesOf(const std::string& module) {
  static const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/[^"]+")");
  std::vector<TInclude> found;
  for (const auto& entry : fs::recursive_directory_iterator(SourceFolder / module)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
      if (std::regex_search(line, match, include))
        found.push_back({fs::relative(entry.path(), SourceFolder).string(), match[1]});
  }
  return found;
}

TEST(IncludeGraph, EveryFolderOfTheSourcesHasItsPlaceInTheOrder) {
  for (const auto& entry : fs::directory_iterator(SourceFolder)) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(ModuleLevels.count(entry.path().filename().string()))
        << "src/" << entry.path().filename().string() << " has no level in the module order";
  }
}

TEST(IncludeGraph, NoModuleIncludesOneAboveIt) {
  size_t includes = 0;
  for (const auto& [module, level] : ModuleLevels) {
    if (!fs::is_directory(SourceFolder / module)) continue;
    for (const TInclude& include : IncludesOf(module)) {
      ++includes;
      if (include.Module == module) continue;
      const auto other = ModuleLevels.find(include.Module);
      if (other == ModuleLevels.end()) {
        ADD_FAILURE() << "src/" << include.File << " includes " << include.Module
                      << "/, which is no module";
      } else if (other->second >= level) {
        ADD_FAILURE() << "src/" << include.File << " includes " << include.Module << "/, which is "
                      << (other->second == level ? "beside" : "above") << " " << module;
      }
    }
  }
  EXPECT_GT(includes, 0u) << "no include was read under " << SourceFolder;
}

}  // namespace
