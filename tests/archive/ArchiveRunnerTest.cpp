// The archive runner with stand-in decoders (small shell scripts in place of
// the program): a decode that hangs is stopped at the time limit, one that
// crashes is recorded as such, and a second run redoes only the recordings
// whose content changed. The real program's runs are the archive script's.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "archive/ArchiveEntry.h"
#include "archive/ArchiveRunner.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A stand-in decoder: the shell commands body run with the program's
// arguments ("--quiet --report R.json -- SOURCE OUTPUT."), in the job's folder.
fs::path Decoder(const testsupport::TempDir& dir, const std::string& body) {
  const fs::path script = dir / "decoder.sh";
  WriteText(script, "#!/bin/sh\nreport=$3\nsource=$5\n" + body + "\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// Writes one file and a report saying "written" that names it, and one line
// per decode into a log.
std::string ReportingDecoder(const fs::path& log) {
  return "echo \"$source\" >> '" + log.string() + "'\n"
         "echo picture > \"${6}png\"\n"
         "printf '{\"report_version\":1,\"files\":[{\"path\":\"%spng\",\"kind\":\"main\"}],"
         "\"exit\":{\"code\":0,\"status\":\"written\",\"reason\":null}}' \"$6\" > \"$report\"";
}

json Record(const fs::path& output, const std::string& recording) {
  return json::parse(ReadText(output / (recording + ".json")), nullptr, false);
}

TArchiveOptions Options(const testsupport::TempDir& dir, const fs::path& decoder) {
  TArchiveOptions options;
  options.Source = dir / "archive";
  options.Output = dir / "out";
  options.Jobs = 2;
  options.Program = decoder.string();
  options.Quiet = true;
  return options;
}

TEST(ArchiveRunner, AHangingDecodeIsStoppedAtTheTimeLimitAndACrashIsRecorded) {
  testsupport::TempDir dir;
  WriteText(dir / "archive" / "hangs.wav", "RIFF....WAVE");
  WriteText(dir / "archive" / "crashes.wav", "RIFF....WAVE");
  const fs::path decoder =
      Decoder(dir, "case \"$source\" in *hangs.wav) exec sleep 60;; *) kill -SEGV $$;; esac");
  TArchiveOptions options = Options(dir, decoder);
  options.TimeLimitSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunArchive(options, stderr), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  const json hung = Record(options.Output, "hangs.wav");
  EXPECT_EQ(hung["exit"]["status"], "timed-out");
  EXPECT_EQ(hung["exit"]["reason"], "no result within 1 s: the decode was stopped");
  EXPECT_EQ(hung["archive"]["source"], "hangs.wav");
  const json crashed = Record(options.Output, "crashes.wav");
  EXPECT_EQ(crashed["exit"]["status"], "crashed");
  EXPECT_NE(crashed["exit"]["reason"].get<std::string>().find("signal 11"), std::string::npos);
  // Both are in the index, with their reasons; the work folder is gone.
  const json index = json::parse(ReadText(options.Output / "index.json"));
  ASSERT_EQ(index["recordings"].size(), 2u);
  EXPECT_EQ(index["recordings_failed"], 2);
  EXPECT_FALSE(fs::exists(options.Output / ArchiveWorkFolder));
}

TEST(ArchiveRunner, ASecondRunRedoesOnlyRecordingsWhoseContentChanged) {
  testsupport::TempDir dir;
  for (const char* name : {"a.wav", "sub/b.wav", "sub/c.wav"}) WriteText(dir / "archive" / name, "RIFF1234WAVE");
  WriteText(dir / "archive" / "notes.txt", "not a recording");
  const fs::path log = dir / "decodes.log";
  TArchiveOptions options = Options(dir, Decoder(dir, ReportingDecoder(log)));
  ASSERT_EQ(RunArchive(options, stderr), 0);
  std::istringstream first(ReadText(log));
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(first), {}, '\n'), 3);

  // Same size and time, other content: only the hash tells.
  const fs::path changed = dir / "archive" / "sub" / "b.wav";
  struct stat before {};
  ASSERT_EQ(stat(changed.c_str(), &before), 0);
  WriteText(changed, "RIFF5678WAVE");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
  fs::remove(log);
  ASSERT_EQ(RunArchive(options, stderr), 0);
  EXPECT_EQ(ReadText(log), fs::absolute(changed).string() + "\n");

  // A record whose file went missing is redone too.
  fs::remove(log);
  fs::remove(options.Output / "a.wav.png");
  ASSERT_EQ(RunArchive(options, stderr), 0);
  EXPECT_EQ(ReadText(log), fs::absolute(dir / "archive" / "a.wav").string() + "\n");
}

TEST(ArchiveRunner, TheOutputFolderMayNotLieInsideTheArchive) {
  testsupport::TempDir dir;
  WriteText(dir / "archive" / "a.wav", "RIFF1234WAVE");
  TArchiveOptions options = Options(dir, Decoder(dir, "exit 0"));
  options.Output = dir / "archive" / "results";
  EXPECT_EQ(RunArchive(options, stderr), 2);
  EXPECT_FALSE(fs::exists(options.Output));
}

}  // namespace
