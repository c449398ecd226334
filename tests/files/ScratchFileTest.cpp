/*
 * Checks a temporary file that has no name in its folder and is read and written at byte offsets.
 * Create returns either the file or null with a reason; given no folder, it goes by TMPDIR. The
 * last test changes that variable for the whole process and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include <unistd.h>

#include "files/ScratchFile.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

bool Empty(const fs::path& folder) { return fs::directory_iterator(folder) == fs::directory_iterator(); }

TEST(ScratchFile, HoldsWhatIsWrittenWithNoNameInItsFolder) {
  testsupport::TempDir dir;
  std::string reason;
  std::unique_ptr<TScratchFile> file = TScratchFile::Create(dir.path().string(), reason);
  ASSERT_TRUE(file) << reason;
  EXPECT_TRUE(Empty(dir.path()));
  std::vector<int32_t> values(300000);
  // The values run from -1000 to 298999 without repeats, so a block read from the wrong offset
  // can't pass as the right one.
  std::iota(values.begin(), values.end(), -1000);
  ASSERT_TRUE(file->WriteAt(0, values.data(), values.size() * sizeof values[0]));
  // A later write lands at its offset, over what was there.
  const int32_t marker = 77;
  // Offsets count bytes: 5 * 4 = 20 is where the sixth value starts.
  ASSERT_TRUE(file->WriteAt(5 * sizeof marker, &marker, sizeof marker));
  values[5] = marker;
  EXPECT_TRUE(Empty(dir.path()));

  std::vector<int32_t> back(values.size(), 0);
  EXPECT_EQ(file->ReadAt(0, back.data(), back.size() * sizeof back[0]), back.size() * sizeof back[0]);
  EXPECT_EQ(back, values);
  // Beyond the end fewer bytes come, then none.
  int32_t tail[4] = {};
  // The file holds 1,200,000 bytes. This asks for 16 from offset 1,199,996 and gets the 4 that are
  // left.
  EXPECT_EQ(file->ReadAt((values.size() - 1) * sizeof tail[0], tail, sizeof tail), sizeof tail[0]);
  EXPECT_EQ(tail[0], values.back());
  EXPECT_EQ(file->ReadAt(values.size() * sizeof tail[0], tail, sizeof tail), 0u);
  // Running into the end is no error, so the short reads leave the reason empty.
  EXPECT_TRUE(file->Reason().empty());
  file.reset();
  EXPECT_TRUE(Empty(dir.path()));
}

TEST(ScratchFile, AFolderThatCannotHoldOneIsNamedWithTheReason) {
  testsupport::TempDir dir;
  std::ofstream(dir / "plain") << "x";
  const struct {
    fs::path folder;
    const char* reason;
  } cases[] = {{dir / "missing", "No such file or directory"}, {dir / "plain", "Not a directory"}};
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(TScratchFile::Create(c.folder.string(), reason));
    EXPECT_EQ(reason, "cannot make a temporary file in " + c.folder.string() + ": " + c.reason);
  }
}

TEST(ScratchFile, GoesToTmpdirWhenNoFolderIsGiven) {
  testsupport::TempDir dir;
  const char* saved = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string before = saved ? saved : "";
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  EXPECT_EQ(ScratchFolder(), dir.path().string());
  std::string reason;
  ::setenv("TMPDIR", (dir / "missing").c_str(), 1);
  EXPECT_FALSE(TScratchFile::Create("", reason));
  // The missing folder is named in the reason, so a bad TMPDIR is reported and not passed over for
  // another folder.
  EXPECT_NE(reason.find((dir / "missing").string()), std::string::npos);
  ::unsetenv("TMPDIR");
  EXPECT_EQ(ScratchFolder(), ::access("/var/tmp", W_OK) == 0 ? "/var/tmp" : "/tmp");
  // Without a saved value there is nothing to restore, as the variable is already unset.
  if (saved) ::setenv("TMPDIR", before.c_str(), 1);
}

}  // namespace
