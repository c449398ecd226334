/*
 * Checks that a file is replaced whole or not at all: data goes to a temporary file beside the
 * target, and a commit puts it in the target's place. Each test builds its own TempDir, writes
 * through TSafeFile directly or through WriteText, then compares contents, the exact error text
 * and the folder's listing. The listing shows up temporaries left behind. The stop signal cases
 * run in child processes, because they install handlers and end the process; their results come
 * back as exit codes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/SafeFile.h"
#include "files/StopSignals.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or can't be opened reads as an empty string, so comparing with non-empty
// text also proves that the file exists.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unnamed stream is destroyed at the end of the statement, so the text is on file before the
// next line runs.
void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Directory order is unspecified, hence the sort. Dot files are listed too, so a leftover
// temporary such as .f.bin.tmp... would make a comparison fail.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteText(const std::string& target, const std::string& text, std::string& problem) {
  return WriteFileSafely(target, text.data(), text.size(), problem);
}

TEST(SafeFile, OnlyACommittedWriteReplacesTheFileAndNothingIsLeftBeside) {
  testsupport::TempDir dir;
  const std::string name = (dir / "f.bin").string();
  Put(name, "old");
  ::chmod(name.c_str(), 0640);
  {
    // The inner scope ends without Commit, so the destructor has to drop the temporary file and
    // leave the old content alone.
    TSafeFile file(name);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("abc", 3));
  }  // abandoned
  EXPECT_EQ(Read(name), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"f.bin"});
  TSafeFile file(name);
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.Write("abc", 3));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read(name), "abc");
  EXPECT_FALSE(file.Write("d", 1)) << "wrote after the commit";
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"f.bin"});
  // A replaced file keeps its permissions.
  EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(SafeFile, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
  testsupport::TempDir dir;
  Put(dir / "victim", "victim");
  fs::create_directory(dir / "folder");
  // The link leads to a regular file, so a check that followed it would find nothing to refuse;
  // the link itself has to be examined.
  fs::create_symlink(dir / "victim", dir / "link");
  // A plain open of a pipe for writing waits for a reader, so the type has to be found out before
  // any such open or the test would hang.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"folder", "it is a folder"},
      {"link", "it is a symbolic link"},
      {"pipe", "it is a named pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = (dir / c.name).string();
    std::string problem;
    EXPECT_FALSE(WriteText(target, "new", problem));
    EXPECT_EQ(problem, "cannot write " + target + ": " + c.reason);
    // RefusedTarget gives the bare reason; the write puts "cannot write", the target and a colon
    // before it.
    EXPECT_EQ(RefusedTarget(target), c.reason);
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_EQ(Read(dir / "victim"), "victim");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "link", "pipe", "victim"}));
}

TEST(SafeFile, ASymlinkPlantedUnderTheTemporaryNameIsNotFollowed) {
  testsupport::TempDir dir;
  Put(dir / "victim", "victim");
  // The first temporary name this process would take.
  const fs::path planted = dir / (".out.json.tmp" + std::to_string(::getpid()) + "-0");
  // Opening this name with a plain create-and-truncate would go through the link and overwrite
  // victim.
  fs::create_symlink(dir / "victim", planted);
  std::string problem;
  ASSERT_TRUE(WriteText((dir / "out.json").string(), "report", problem)) << problem;
  EXPECT_EQ(Read(dir / "victim"), "victim");
  EXPECT_EQ(Read(dir / "out.json"), "report");
  // The link is still there, so the write moved on to another name instead of removing what held
  // the first one.
  EXPECT_TRUE(fs::is_symlink(planted));
}

TEST(SafeFile, ALongNameKeepsItsTemporaryWithinTheNameLimit) {
  testsupport::TempDir dir;
  // The usual limit is 255 bytes a name. With 250 characters the leading dot and ".tmp" alone make
  // 255, leaving no room for the process id and counter, so the temporary can't carry the whole
  // target name.
  for (size_t length : {size_t(244), size_t(250), size_t(255)}) {
    const std::string target = (dir / std::string(length, 'n')).string();
    std::string problem;
    EXPECT_TRUE(WriteText(target, "x", problem)) << length << ": " << problem;
    EXPECT_EQ(Read(target), "x");
  }
  const std::string tooLong = (dir / std::string(256, 'n')).string();
  std::string problem;
  EXPECT_FALSE(WriteText(tooLong, "x", problem));
  EXPECT_EQ(problem, "cannot write " + tooLong + ": File name too long");
  // Three files from the loop; the refused name of 256 added none, nor did a temporary stay.
  EXPECT_EQ(Names(dir.path()).size(), 3u);
}

TEST(SafeFile, EveryFailureNamesTheFileAndTheSystemsReason) {
  testsupport::TempDir dir;
  std::string problem;
  const std::string missing = (dir / "missing" / "x.jpg").string();
  EXPECT_FALSE(WriteText(missing, "x", problem));
  EXPECT_EQ(problem, "cannot write " + missing + ": No such file or directory");
  if (::geteuid() != 0) {  // root writes into a read-only folder regardless
    fs::create_directory(dir / "ro");
    // Read and execute let the folder be entered and listed, but no file can be created in it.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string readOnly = (dir / "ro" / "x.jpg").string();
    EXPECT_FALSE(WriteText(readOnly, "x", problem));
    EXPECT_EQ(problem, "cannot write " + readOnly + ": Permission denied");
    fs::permissions(dir / "ro", fs::perms::owner_all);
  }
}

TEST(SafeFile, TheSameFileUnderAnotherNameIsRefused) {
  testsupport::TempDir dir;
  Put(dir / "x.wav", "recording");
  fs::create_hard_link(dir / "x.wav", dir / "hard.wav");
  // The folder must exist for "sub/.." to resolve, since the system looks up each part of a path.
  fs::create_directory(dir / "sub");
  const std::string input = (dir / "x.wav").string();
  // A hard link shares no part of its name with the input, so existing files have to be compared
  // by identity. The reason repeats the other path as the caller spelled it, with "sub/.." left
  // in, and an empty reason means the target may be written.
  const struct {
    std::string target;
    std::vector<std::string> others;
    std::string reason;
  } cases[] = {
      {(dir / "sub" / ".." / "x.wav").string(), {input}, "it is the same file as " + input},
      {(dir / "hard.wav").string(), {input}, "it is the same file as " + input},
      // Not there yet: the names decide.
      {(dir / "o.jpg").string(), {input, (dir / "sub/../o.jpg").string()},
       "it is the same file as " + (dir / "sub/../o.jpg").string()},
      {(dir / "r.json").string(), {input, (dir / "o.jpg").string()}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(RefusedTarget(c.target, c.others), c.reason);
  }
}

// Runs in a child process (a death test), so the handlers stay there.
[[noreturn]] void WriteThroughOneSignal(const std::string& target) {
  InstallStopSignalHandlers();
  TSafeFile file(target);
  if (!file.Open() || !file.Write("half", 4)) ::_exit(1);
  ::raise(SIGTERM);
  // A first signal lets the process carry on, so raise returns and the next Write reports the
  // stop. Reason is read after that failed Write.
  const bool refused = !file.Write("rest", 4) && file.Reason() == "stopped by SIGTERM";
  std::error_code ec;
  // An iterator equal to the end iterator means an empty folder. The TSafeFile is still alive
  // here, so its destructor can't be what removed the temporary.
  const bool cleaned = fs::directory_iterator(fs::path(target).parent_path()) == fs::directory_iterator();
  ::_exit(refused && cleaned ? StopExitCode() : 1);
}

// With no Write between the signals, nothing in the normal flow gets to clean up; the second
// signal has to do it. Reaching the last line gives 1, which the test tells apart from 130.
[[noreturn]] void StuckAfterTwoSignals(const std::string& target) {
  InstallStopSignalHandlers();
  TSafeFile file(target);
  if (!file.Open() || !file.Write("half", 4)) ::_exit(1);
  ::raise(SIGINT);
  ::raise(SIGINT);  // ends the process, removing the temporary file
  ::_exit(1);
}

TEST(StopSignalsDeathTest, AStopSignalEndsTheWriteAndRemovesItsTemporaryFile) {
  // In this style the child starts the test program afresh and runs this test up to the death
  // statement, instead of continuing from a fork of the running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir dir;
  const std::string target = (dir / "o.jpg").string();
  // By the shell's convention the code is 128 plus the signal number: 128 + 15 = 143 for SIGTERM,
  // 128 + 2 = 130 for SIGINT. ExitedWithCode needs a real exit, so death by the signal itself
  // would fail.
  EXPECT_EXIT(WriteThroughOneSignal(target), testing::ExitedWithCode(143), "");
  EXPECT_EXIT(StuckAfterTwoSignals(target), testing::ExitedWithCode(130), "");
  EXPECT_TRUE(Names(dir.path()).empty());
}

}  // namespace
