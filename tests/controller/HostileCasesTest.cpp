// The program run as a hostile user, a careless script or a failing system
// would run it: every case ends with a clear message and the documented exit
// code, never with a hang, a crash, a lost file or a failure reported as
// success.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ControllerFixture.h"
#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// Hidden names are the safe writer's temporary files: none may be left.
std::vector<std::string> HiddenNamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename());
  return names;
}

bool StartsWithBytes(const fs::path& file, const std::string& bytes) {
  return ReadText(file).rfind(bytes, 0) == 0;
}

const std::string JpegStart = "\xFF\xD8";

// A display number no X server here listens on.
std::string FreeDisplay() {
  // Appended, not ":" + number: g++ 12 at -O3 warns falsely about the latter.
  std::string display = ":";
  for (int n = 97; n > 10; --n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return display += std::to_string(n);
  return display += "97";
}

// Whether a line of the statistics (standard output) starts with `start`.
bool StatisticsLineStarts(const TProgramRun& p, const std::string& start) {
  std::istringstream lines(p.stdOut);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

bool CanWriteMp3() {
  return std::system("sox -h 2>/dev/null | grep -qw mp3") == 0;
}

// The run's report (out/r.json), whose status must say the recording ended
// early.
nlohmann::json EndedEarlyReport(TProgramRun& p) {
  const auto report = nlohmann::json::parse(ReadText(p.out / "r.json"));
  EXPECT_EQ(report["exit"]["status"], "recording-ended-early");
  return report;
}

std::string FirstWarning(const nlohmann::json& report) {
  return report["warnings"].empty() ? std::string() : std::string(report["warnings"][0]);
}

struct THostileCase {
  const char* what;
  // Prepares the run's folder (the recording is out/pass.wav) and gives the
  // program's arguments.
  std::function<std::vector<std::string>(TProgramRun&)> setUp;
  int exitCode;
  std::string stdErrHas;  // a part of standard error
  std::function<void(TProgramRun&)> check;  // what else must hold
};

std::vector<std::string> Batch(TProgramRun& p, std::vector<std::string> before,
                               const std::string& source, const std::string& output) {
  std::vector<std::string> args{"-platform", "offscreen"};
  args.insert(args.end(), before.begin(), before.end());
  args.push_back(source);
  args.push_back((p.out / output).string());
  return args;
}

std::string In(TProgramRun& p, const std::string& name) { return (p.out / name).string(); }

// A recording cut short: its pictures are written, and the report's first
// warning, also in the statistics, names it and says what it holds is
// decoded.
void ExpectDecodedWhatItHolds(TProgramRun& p, const std::string& name, const std::string& how) {
  const std::string warning = FirstWarning(EndedEarlyReport(p));
  EXPECT_EQ(warning.rfind(In(p, name) + how, 0), 0u) << warning;
  EXPECT_NE(warning.find(": what it holds is decoded"), std::string::npos) << warning;
  EXPECT_NE(p.stdOut.find(warning), std::string::npos) << "said in the statistics too";
  EXPECT_TRUE(StartsWithBytes(p.out / "o.jpg", JpegStart));
}


TEST(HostileCases, EachEndsWithItsMessageAndExitCodeAndNothingLost) {
  const fs::path recording = NoaaRecording();
  const std::string original = ReadText(recording);
  const std::vector<THostileCase> cases = {
      {"report aimed at the input",
       [](TProgramRun& p) { return Batch(p, {"--report", In(p, "pass.wav")}, In(p, "pass.wav"), "o."); },
       ecReportNotWritten, "it is the same file as",
       [&](TProgramRun& p) {
         EXPECT_EQ(ReadText(p.out / "pass.wav"), original) << "the recording is kept";
         EXPECT_TRUE(StartsWithBytes(p.out / "o.jpg", JpegStart));
       }},
      {"report aimed at the main picture",
       [](TProgramRun& p) { return Batch(p, {"--report", In(p, "o.jpg")}, In(p, "pass.wav"), "o."); },
       ecReportNotWritten, "cannot write the report " + std::string("OUT/o.jpg: it is the same file as"),
       [](TProgramRun& p) { EXPECT_TRUE(StartsWithBytes(p.out / "o.jpg", JpegStart)); }},
      // A named pipe stands for /dev/null and any device: no regular file.
      {"report aimed at a named pipe",
       [](TProgramRun& p) {
         EXPECT_EQ(::mkfifo(In(p, "r.json").c_str(), 0600), 0);
         return Batch(p, {"--report", In(p, "r.json")}, In(p, "pass.wav"), "o.");
       },
       ecReportNotWritten, "it is a named pipe",
       [](TProgramRun& p) { EXPECT_TRUE(fs::is_fifo(p.out / "r.json")); }},
      {"report aimed at a planted symbolic link",
       [](TProgramRun& p) {
         std::ofstream(p.dir / "victim") << "victim";
         fs::create_symlink(p.dir / "victim", p.out / "r.json");
         return Batch(p, {"--report", In(p, "r.json")}, In(p, "pass.wav"), "o.");
       },
       ecReportNotWritten, "it is a symbolic link",
       [](TProgramRun& p) { EXPECT_EQ(ReadText(p.dir / "victim"), "victim"); }},
      {"named pipe as the settings file",
       [](TProgramRun& p) {
         fs::create_directories(p.dir / "config" / "Quillmoor");
         EXPECT_EQ(::mkfifo((p.dir / "config" / "Quillmoor" / "settings.json").c_str(), 0600), 0);
         return Batch(p, {}, In(p, "pass.wav"), "o.");
       },
       ecPicturesWritten, "cannot be read (it is a named pipe)", nullptr},
      {"stale DISPLAY",
       [](TProgramRun& p) {
         p.environment = {"DISPLAY=" + FreeDisplay()};
         return std::vector<std::string>{In(p, "pass.wav"), In(p, "o.")};
       },
       ecPicturesWritten, "No display could be reached (DISPLAY=:",
       [](TProgramRun& p) {
         EXPECT_TRUE(StartsWithBytes(p.out / "o-a.jpg", JpegStart));
         EXPECT_TRUE(StatisticsLineStarts(p, "No display could be reached (DISPLAY=:")) << p.stdOut;
       }},
      {"stale WAYLAND_DISPLAY",
       [](TProgramRun& p) {
         p.environment = {"WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR=" + p.dir.path().string()};
         return std::vector<std::string>{In(p, "pass.wav"), In(p, "o.")};
       },
       ecPicturesWritten, "No display could be reached (WAYLAND_DISPLAY=wayland-9)",
       [](TProgramRun& p) {
         EXPECT_TRUE(StartsWithBytes(p.out / "o.jpg", JpegStart));
         EXPECT_TRUE(StatisticsLineStarts(p, "No display could be reached (WAYLAND_DISPLAY=wayland-9)"))
             << p.stdOut;
       }},
      {"unknown platform",
       [](TProgramRun& p) {
         return std::vector<std::string>{"-platform", "bogus", In(p, "pass.wav"), In(p, "o.")};
       },
       ecUsage, "unknown platform 'bogus'; the known platforms are ", nullptr},
      {"folder where the main picture goes",
       [](TProgramRun& p) {
         fs::create_directory(p.out / "o.jpg");
         return Batch(p, {}, In(p, "pass.wav"), "o.");
       },
       ecNotWritten, "o.jpg cannot be written, it is a folder.",
       [](TProgramRun& p) { EXPECT_FALSE(fs::exists(p.out / "o-a.jpg")) << "written apart"; }},
      {"output name of 250 bytes",
       [](TProgramRun& p) { return Batch(p, {}, In(p, "pass.wav"), std::string(246, 'n') + ".jpg"); },
       ecPicturesWritten, "",
       [](TProgramRun& p) {
         EXPECT_TRUE(StartsWithBytes(p.out / (std::string(246, 'n') + ".jpg"), JpegStart));
       }},
      {"empty output name",
       [](TProgramRun& p) {
         return std::vector<std::string>{"-platform", "offscreen", In(p, "pass.wav"), ""};
       },
       ecUsage, "the output name is empty", nullptr},
      {"letters with values they cannot take",
       [](TProgramRun& p) {
         std::vector<std::string> args = Batch(p, {}, In(p, "pass.wav"), "o.");
         for (const char* letter : {"G-1", "F-11025", "C9"}) args.push_back(letter);
         return args;
       },
       ecPicturesWritten, "option 'G-1' ignored",
       [](TProgramRun& p) {
         for (const char* note : {"option 'F-11025' ignored", "option 'C9' ignored"})
           EXPECT_NE(p.stdErr.find(note), std::string::npos) << note;
       }},
      {"unwritable NOAA statistics file",
       [&](TProgramRun& p) {
         fs::copy_file(recording, p.out / "n.wav");
         EXPECT_EQ(p.Run(Batch(p, {}, In(p, "n.wav"), "n.")), 0) << p.stdErr;
         TSettingsStore store(p.dir / "config" / "Quillmoor" / "settings.json");
         store.Load();
         store.WriteInteger(ProgramKeyPath(ORBITVIEW_PROGRAM_EXE), "NoaaSaveStats", 1);
         EXPECT_TRUE(store.Flush());
         fs::create_directories(p.dir / "data" / "Orbitview" / "ntelem.dat");
         return Batch(p, {}, In(p, "n.jpg"), "again.");
       },
       ecNotWritten, "ntelem.dat: it is a folder", nullptr},
      {"sox-made MP3 without an exact length",
       [](TProgramRun& p) {
         EXPECT_EQ(std::system(("sox " + In(p, "pass.wav") + " " + In(p, "pass.mp3")).c_str()), 0);
         // The narrow detector: sox's MP3 of 16 kbit/s holds coding noise
         // (a video SNR of 21 dB) that puts the telemetry wedges of the
         // full band over their noise limits, so no channel identification
         // and no false-colour picture.
         return Batch(p, {"--report", In(p, "r.json"), "--detector-bandwidth=narrow"},
                      In(p, "pass.mp3"), "o.");
       },
       ecPicturesWritten, "",
       [](TProgramRun& p) {
         const auto report = nlohmann::json::parse(ReadText(p.out / "r.json"));
         EXPECT_EQ(report["exit"]["status"], "written") << report["warnings"];
         EXPECT_TRUE(StartsWithBytes(p.out / "o-c.jpg", JpegStart));
       }},
      {"FLAC with a few corrupt bytes in the middle",
       [](TProgramRun& p) {
         EXPECT_EQ(std::system(("sox " + In(p, "pass.wav") + " " + In(p, "pass.flac")).c_str()), 0);
         std::string bytes = ReadText(p.out / "pass.flac");
         bytes.replace(bytes.size() / 2, 17, std::string(8, '\xFF') + std::string(9, '\0'));
         std::ofstream(p.out / "pass.flac", std::ios::binary) << bytes;
         return Batch(p, {"--report", In(p, "r.json")}, In(p, "pass.flac"), "o.");
       },
       ecPicturesWritten, "",
       [](TProgramRun& p) {
         const nlohmann::json report = EndedEarlyReport(p);
         EXPECT_NE(FirstWarning(report).find(" frames skipped: what it holds is decoded"),
                   std::string::npos)
             << FirstWarning(report);
         // Reading goes on after the damage: nearly every line of the 120 s.
         EXPECT_GE(int(report["lines_decoded"]), 230);
       }},
      {"recording whose recorder was killed before it wrote the sizes",
       [](TProgramRun& p) {
         std::string bytes = ReadText(p.out / "pass.wav");
         const size_t data = bytes.find("data");
         EXPECT_NE(data, std::string::npos);
         bytes.replace(4, 4, std::string(4, '\0'));         // RIFF size
         bytes.replace(data + 4, 4, std::string(4, '\0'));  // data size
         std::ofstream(p.out / "killed.wav", std::ios::binary) << bytes;
         return Batch(p, {}, In(p, "killed.wav"), "o.");
       },
       ecPicturesWritten, "",
       [](TProgramRun& p) { EXPECT_TRUE(StartsWithBytes(p.out / "o-a.jpg", JpegStart)); }},
      {"wave file cut at three quarters",
       [](TProgramRun& p) {
         fs::copy_file(p.out / "pass.wav", p.out / "cut.wav");
         fs::resize_file(p.out / "cut.wav", fs::file_size(p.out / "cut.wav") * 3 / 4);
         return Batch(p, {"--report", In(p, "r.json")}, In(p, "cut.wav"), "o.");
       },
       ecPicturesWritten, "",
       [](TProgramRun& p) { ExpectDecodedWhatItHolds(p, "cut.wav", " is cut short ("); }},
      {"FLAC cut at three quarters",
       [](TProgramRun& p) {
         EXPECT_EQ(std::system(("sox " + In(p, "pass.wav") + " " + In(p, "pass.flac")).c_str()), 0);
         fs::resize_file(p.out / "pass.flac", fs::file_size(p.out / "pass.flac") * 3 / 4);
         return Batch(p, {"--report", In(p, "r.json")}, In(p, "pass.flac"), "o.");
       },
       ecPicturesWritten, "",
       [](TProgramRun& p) { ExpectDecodedWhatItHolds(p, "pass.flac", " is "); }},
  };
  // A named pipe given as a picture of each kind is refused at once.
  std::vector<THostileCase> all = cases;
  for (const char* extension : {".png", ".jpg", ".bmp"})
    all.push_back({"named pipe as a picture",
                   [extension](TProgramRun& p) {
                     EXPECT_EQ(::mkfifo(In(p, std::string("f") + extension).c_str(), 0600), 0);
                     return Batch(p, {}, In(p, std::string("f") + extension), "o.");
                   },
                   ecUnreadableSource, "it is a named pipe", nullptr});
  const bool mp3 = CanWriteMp3();
  for (const THostileCase& c : all) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what).find("MP3") != std::string::npos && !mp3) {
      ADD_FAILURE() << "sox cannot write MP3: scripts/ensure-deps.sh installs libsox-fmt-mp3";
      continue;
    }
    TProgramRun p;
    fs::copy_file(recording, p.out / "pass.wav");
    const std::vector<std::string> args = c.setUp(p);
    EXPECT_EQ(p.Run(args), c.exitCode) << p.stdErr;
    std::string expected = c.stdErrHas;
    if (const size_t at = expected.find("OUT/"); at != std::string::npos)
      expected.replace(at, 4, p.out.string() + "/");
    EXPECT_NE(p.stdErr.find(expected), std::string::npos) << expected << "\n" << p.stdErr;
    EXPECT_TRUE(HiddenNamesIn(p.out).empty()) << HiddenNamesIn(p.out).front();
    if (c.check) c.check(p);
  }
}

// The program started with standard error read line by line, so that a test
// can act at a given moment of the run.
struct TWatchedRun {
  pid_t pid = -1;
  int errors = -1;  // read end of standard error

  TWatchedRun(const TProgramRun& p, const std::vector<std::string>& args) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 2);
      const int out = ::open((p.dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::close(fds[0]);
      ::setenv("HOME", p.dir.path().c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (p.dir / "config").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (p.dir / "data").c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(ORBITVIEW_PROGRAM_EXE)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(ORBITVIEW_PROGRAM_EXE, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    errors = fds[0];
  }

  // Reads standard error until a line (or a progress text) holds text.
  bool WaitFor(const std::string& text, std::string& seen) {
    char c;
    while (::read(errors, &c, 1) == 1) {
      seen += c;
      if (seen.size() >= text.size() && seen.compare(seen.size() - text.size(), text.size(), text) == 0)
        return true;
    }
    return false;
  }

  // The exit code once the program has ended; the rest of standard error
  // goes to seen.
  int Finish(std::string& seen) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(errors, buffer, sizeof buffer)) > 0) seen.append(buffer, size_t(got));
    ::close(errors);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// A recording long enough that its replay is still going when the test acts.
const fs::path& LongRecording() {
  static const fs::path path = SharedRecording("noaa.1200s.wav", [] {
    return Synthesized(synth::Format::Noaa, 1200);
  });
  return path;
}

TEST(HostileCases, StopSignalsEndTheRunAtTheNextBlockWithNothingWritten) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TProgramRun p;
    TWatchedRun run(p, {"-platform", "offscreen", "--report", In(p, "r.json"),
                        LongRecording().string(), In(p, "o.")});
    std::string seen;
    ASSERT_TRUE(run.WaitFor("Processing wave file", seen)) << seen;
    ::kill(run.pid, signal);
    EXPECT_EQ(run.Finish(seen), signal == SIGTERM ? ecStoppedByTerminate : ecStoppedByInterrupt)
        << seen;
    EXPECT_NE(seen.find(signal == SIGTERM ? "stopped by SIGTERM" : "stopped by SIGINT"),
              std::string::npos)
        << seen;
    EXPECT_TRUE(fs::is_empty(p.out)) << "no picture, no report, no temporary file";
  }
}

TEST(HostileCases, ARecordingThatShrinksWhileReadGivesAWarningAndSaysSoInItsStatus) {
  TProgramRun p;
  const fs::path source = p.out / "growing.wav";
  fs::copy_file(LongRecording(), source);
  // Without the level normalisation the recording is replayed from the file
  // itself (with it, it is read into memory first, in one go).
  TWatchedRun run(p, {"-platform", "offscreen", "--no-level", "--report", In(p, "r.json"),
                      source.string(), In(p, "o.")});
  std::string seen;
  ASSERT_TRUE(run.WaitFor("Processing wave file", seen)) << seen;
  // A recorder rewriting its file, a share going away: a tenth is left.
  fs::resize_file(source, fs::file_size(source) / 10);
  EXPECT_EQ(run.Finish(seen), ecPicturesWritten) << seen;
  const auto report = nlohmann::json::parse(ReadText(p.out / "r.json"));
  EXPECT_EQ(report["exit"]["status"], "recording-ended-early");
  bool warned = false;
  for (const std::string warning : report["warnings"])
    warned |= warning.rfind(source.string() + " ended while it was read: the last ", 0) == 0;
  EXPECT_TRUE(warned) << report["warnings"];
  EXPECT_NE(ReadText(p.dir / "stdout").find(" ended while it was read"), std::string::npos);
}

TEST(HostileCases, TwoRunsOnOnePrefixDoNotInterleave) {
  TProgramRun p;
  const fs::path shorter = SharedRecording("noaa.90s.wav", [] {
    return Synthesized(synth::Format::Noaa, 90);
  });
  TWatchedRun first(p, {"-platform", "offscreen", "--report", In(p, "r1.json"),
                        NoaaRecording().string(), In(p, "o.")});
  TWatchedRun second(p, {"-platform", "offscreen", "--report", In(p, "r2.json"), shorter.string(),
                         In(p, "o.")});
  std::string seen1, seen2;
  EXPECT_EQ(first.Finish(seen1), 0) << seen1;
  EXPECT_EQ(second.Finish(seen2), 0) << seen2;
  // The run that saved first wrote the main picture; the other kept it, said
  // so, and lists only what it wrote. Every file listed by the run that wrote
  // it last is on disk as that run wrote it.
  const auto r1 = nlohmann::json::parse(ReadText(p.out / "r1.json"));
  const auto r2 = nlohmann::json::parse(ReadText(p.out / "r2.json"));
  auto listsMain = [](const nlohmann::json& r) {
    for (const auto& file : r["files"])
      if (file["kind"] == "main") return true;
    return false;
  };
  ASSERT_NE(listsMain(r1), listsMain(r2)) << "exactly one run wrote the main picture";
  const nlohmann::json& later = listsMain(r1) ? r2 : r1;
  const nlohmann::json& earlier = listsMain(r1) ? r1 : r2;
  bool kept = false;
  for (const std::string warning : later["warnings"])
    kept |= warning == "Existing file kept, not overwritten: " + In(p, "o.jpg");
  EXPECT_TRUE(kept) << later["warnings"];
  for (const auto& file : later["files"])
    EXPECT_EQ(fs::file_size(std::string(file["path"])), file["bytes"]) << file;
  for (const auto& file : earlier["files"])
    if (file["kind"] == "main") {
      EXPECT_EQ(fs::file_size(std::string(file["path"])), file["bytes"]);
    }
  EXPECT_TRUE(HiddenNamesIn(p.out).empty());
}

}  // namespace
