// A run report read as an archive's entry: a job runner's report, indexed
// on its own, is read the same from wherever the index is made.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "archive/ArchiveEntry.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A job runner's report read by --archive-index from another folder than
// the one it ran in: its relative paths are the report's folder's, and a
// recording of the same name in the current folder is not taken for it.
TEST(ArchiveEntry, AReportsRelativePathsAreTakenFromItsOwnFolder) {
  testsupport::TempDir dir;
  const fs::path out = dir / "gallery";
  const fs::path folder = out / "2024";
  fs::create_directories(folder / "pics");
  fs::create_directories(dir / "elsewhere");
  const auto touch = [](const fs::path& file, int64_t unixSeconds) {
    std::ofstream(file) << "x";
    const timespec times[2] = {{time_t(unixSeconds), 0}, {time_t(unixSeconds), 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
  };
  const int64_t recorded = 1714566896, decoy = 1600000000;
  touch(folder / "pass.wav", recorded + 100);
  touch(dir / "elsewhere" / "pass.wav", decoy + 100);
  touch(folder / "pics" / "pass.jpg", recorded);
  touch(dir / "elsewhere" / "pass.jpg", decoy);

  const struct {
    std::string input, picture;
  } cases[] = {
      {"pass.wav", "pics/pass.jpg"},
      {(folder / "pass.wav").string(), (folder / "pics" / "pass.jpg").string()},
  };
  const fs::path here = fs::current_path();
  fs::current_path(dir / "elsewhere");
  for (const auto& c : cases) {
    const json report = {{"report_version", 1},
                         {"input", {{"file", c.input}, {"format", {{"seconds", 100.0}}}}},
                         {"files", {{{"path", c.picture}, {"kind", "main"}}}},
                         {"exit", {{"code", 0}, {"status", "written"}, {"reason", nullptr}}}};
    std::ofstream(folder / "pass.wav.json") << report.dump();
    const std::optional<TArchiveEntry> entry = ReadArchiveEntry(out, folder / "pass.wav.json");
    ASSERT_TRUE(entry) << c.input;
    EXPECT_EQ(entry->Time, std::optional<int64_t>(recorded)) << c.input;
    EXPECT_EQ(entry->TimeFrom, "file-time") << c.input;
    ASSERT_EQ(entry->Files.size(), 1u) << c.input;
    EXPECT_EQ(entry->Files[0].Path, "2024/pics/pass.jpg") << c.input;
  }
  fs::current_path(here);
}

}  // namespace
