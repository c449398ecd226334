#include "archive/ArchiveRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "archive/ArchiveEntry.h"
#include "archive/ArchiveIndex.h"
#include "archive/ArchiveScan.h"
#include "archive/AtomicFile.h"
#include "archive/StartTime.h"
#include "archive/Thumbnails.h"
#include "controller/RunReport.h"
#include "signal/WorkerThreads.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

volatile std::sig_atomic_t StopSignal = 0;

void OnStopSignal(int signal) { StopSignal = signal; }

// Ctrl-C, a kill or a closed terminal end the run between two steps of the
// loop below, never in the middle of moving a result into place.
class TStopSignals {
public:
  TStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &action, &FOld[i]);
  }
  ~TStopSignals() {
    for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &FOld[i], nullptr);
  }

private:
  static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction FOld[std::size(Signals)] {};
};

struct TJob {
  TArchiveRecording Recording;
  TFileIdentity Identity;
  fs::path Folder;                 // the job's own folder inside the work folder
  std::vector<std::string> Arguments;  // of the decode, without the program
  pid_t Process = -1;
  Clock::time_point Started;
  bool TimedOut = false;
};

// One decode: the program in its own process group (so that stopping it
// stops whatever it started) that dies with this one, working in the job's
// folder. Its statistics are left out: what they say that a station needs is
// in the report, and their timings would differ from run to run.
pid_t StartDecode(const std::string& program, const TJob& job) {
  std::vector<std::string> words{program};
  words.insert(words.end(), job.Arguments.begin(), job.Arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string folder = job.Folder.string();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) {
    if (child > 0) setpgid(child, child);
    return child;
  }
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  if (chdir(folder.c_str()) != 0) _exit(127);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  execv(argv[0], argv.data());
  _exit(127);
}

std::string SignalName(int signal) {
  const char* name = strsignal(signal);
  return std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}

// The record of a decode that gave no report of its own.
ordered_json StoppedDecodeRecord(const TJob& job, const std::string& status, const std::string& reason) {
  TRunReport report;
  report.Arguments = job.Arguments;
  report.InputFile = fs::absolute(job.Recording.Path).string();
  report.Fail(roNoPicture, reason);
  ordered_json document = ordered_json::parse(ReportJson(report));
  document["exit"] = {{"code", nullptr}, {"status", status}, {"reason", reason}};
  return document;
}

std::optional<ordered_json> ReadJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  ordered_json document = ordered_json::parse(in, nullptr, false);
  if (!document.is_object() || !document.contains("exit")) return std::nullopt;
  return document;
}

// The recording's length as the report gives it; 0 when it does not.
double RecordingSeconds(const ordered_json& report) {
  const auto input = report.find("input");
  if (input == report.end() || !input->is_object()) return 0.0;
  const auto format = input->find("format");
  if (format == input->end() || !format->is_object()) return 0.0;
  const auto seconds = format->find("seconds");
  return seconds != format->end() && seconds->is_number() ? seconds->get<double>() : 0.0;
}

bool MoveInto(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::rename(from, to, ec);
  return !ec;
}

// Is the recording done: its record there, made from this very content,
// and every file the record names still in place?
bool AlreadyDone(const fs::path& output, const TArchiveRecording& recording, const TArchiveEntry* entry) {
  if (!entry) return false;
  const ordered_json archive = entry->Document.value("archive", ordered_json::object());
  const std::optional<TFileIdentity> now = StatIdentity(recording.Path);
  if (!now || archive.value("bytes", uintmax_t(0)) != now->Bytes ||
      archive.value("modified_ns", int64_t(0)) != now->ModifiedNanoseconds)
    return false;
  std::error_code ec;
  for (const TArchiveFile& file : entry->Files)
    if (!fs::exists(output / file.Path, ec)) return false;
  if (!entry->Thumbnail.empty() && !fs::exists(output / entry->Thumbnail, ec)) return false;
  if (!recording.Regular) return true;
  const std::optional<TFileIdentity> full = FullIdentity(recording.Path);
  return full && full->Hash == archive.value("hash", std::string());
}

// The name the decode opens: the recording itself, or for one whose name has
// no extension the program reads, a link in the job's folder named with the
// extension its content calls for (relative, so that every run names it
// alike).
std::string DecodedName(const TJob& job) {
  const fs::path source = fs::absolute(job.Recording.Path);
  if (job.Recording.ContentExtension.empty()) return source.string();
  const std::string link = "source/" + source.filename().string() + job.Recording.ContentExtension;
  std::error_code ec;
  fs::create_directories(job.Folder / "source", ec);
  fs::create_symlink(source, job.Folder / link, ec);
  return link;
}

class TArchiveRun {
public:
  TArchiveRun(const TArchiveOptions& options, std::FILE* err)
      : FOptions(options), FErr(err), FTerminal(!options.Quiet && isatty(fileno(err)) == 1) {}

  int Run();

private:
  bool Prepare();
  void StartJobs();
  void ReapJobs();
  void StopOverdueJobs();
  void Finish(TJob& job, int status);
  void Record(TJob& job, ordered_json document);
  void UpdateIndex(bool now);
  void ShowProgress(bool force);
  void Say(const std::string& line);
  void StopAll();

  const TArchiveOptions& FOptions;
  std::FILE* FErr;
  const bool FTerminal;
  fs::path FWork;
  int32_t FJobs = 1;
  std::vector<TArchiveRecording> FPending;  // in reverse order: the next one at the back
  std::vector<TJob> FRunning;
  std::map<std::string, TArchiveEntry> FEntries;  // by record, every record in the output folder
  std::vector<std::string> FFound;               // records of the recordings found
  size_t FTotal = 0, FDone = 0, FDecoded = 0, FFailed = 0, FSkipped = 0, FNextJob = 0;
  Clock::time_point FStart, FLastIndex, FLastProgress;
  bool FIndexStale = false;
  std::string FProblem;  // the first write problem; the run then stops
};

bool TArchiveRun::Prepare() {
  std::error_code ec;
  fs::create_directories(FOptions.Output, ec);
  FWork = FOptions.Output / ArchiveWorkFolder;
  // What a stopped run left in the work folder is unfinished: thrown away.
  fs::remove_all(FWork, ec);
  if (!fs::create_directories(FWork, ec) || ec) {
    std::fprintf(FErr, "orbitview: the output folder %s cannot be written: %s\n", FOptions.Output.c_str(),
                 ec.message().c_str());
    return false;
  }
  for (TArchiveEntry& entry : ReadArchiveEntries(FOptions.Output)) FEntries.emplace(entry.Report, std::move(entry));
  const std::vector<TArchiveRecording> recordings = FindRecordings(FOptions.Source, FOptions.Output);
  FTotal = recordings.size();
  for (auto it = recordings.rbegin(); it != recordings.rend(); ++it) {
    const std::string record = RecordName(it->RelativePath, ".json");
    FFound.push_back(record);
    const auto entry = FEntries.find(record);
    if (AlreadyDone(FOptions.Output, *it, entry == FEntries.end() ? nullptr : &entry->second)) {
      ++FSkipped;
      ++FDone;
      if (!entry->second.Succeeded()) ++FFailed;
      continue;
    }
    FPending.push_back(*it);
  }
  FJobs = FOptions.Jobs > 0 ? FOptions.Jobs : WorkerThreadCount();
  return true;
}

void TArchiveRun::StartJobs() {
  while (!FPending.empty() && int32_t(FRunning.size()) < FJobs) {
    TJob job;
    job.Recording = std::move(FPending.back());
    FPending.pop_back();
    job.Identity = (job.Recording.Regular ? FullIdentity(job.Recording.Path) : StatIdentity(job.Recording.Path))
                       .value_or(TFileIdentity{});
    job.Folder = FWork / std::to_string(FNextJob++);
    const fs::path relative(job.Recording.RelativePath);
    std::error_code ec;
    fs::create_directories(job.Folder / relative.parent_path(), ec);
    // Named after the whole file name, so that pass.wav and pass.flac side by
    // side keep apart.
    job.Arguments = {"--quiet", "--report", RecordName(job.Recording.RelativePath, ".json")};
    job.Arguments.insert(job.Arguments.end(), FOptions.DecodeOptions.begin(), FOptions.DecodeOptions.end());
    job.Arguments.push_back("--");
    job.Arguments.push_back(DecodedName(job));
    job.Arguments.push_back(RecordName(job.Recording.RelativePath, "."));
    job.Started = Clock::now();
    job.Process = StartDecode(FOptions.Program, job);
    if (job.Process < 0) {
      Record(job, StoppedDecodeRecord(job, "crashed", std::string("the decode could not be started: ") +
                                                          std::strerror(errno)));
      continue;
    }
    FRunning.push_back(std::move(job));
  }
}

void TArchiveRun::StopOverdueJobs() {
  const auto limit = std::chrono::seconds(FOptions.TimeLimitSeconds);
  for (TJob& job : FRunning)
    if (!job.TimedOut && Clock::now() - job.Started > limit) {
      job.TimedOut = true;
      kill(-job.Process, SIGKILL);
    }
}

void TArchiveRun::ReapJobs() {
  for (size_t i = 0; i < FRunning.size();) {
    int status = 0;
    if (waitpid(FRunning[i].Process, &status, WNOHANG) == FRunning[i].Process) {
      kill(-FRunning[i].Process, SIGKILL);  // anything the decode left running
      TJob job = std::move(FRunning[i]);
      FRunning.erase(FRunning.begin() + ptrdiff_t(i));
      Finish(job, status);
    } else {
      ++i;
    }
  }
}

void TArchiveRun::Finish(TJob& job, int status) {
  const std::string name = job.Recording.RelativePath;
  if (job.TimedOut) {
    Record(job, StoppedDecodeRecord(job, "timed-out",
                                    "no result within " + std::to_string(FOptions.TimeLimitSeconds) +
                                        " s: the decode was stopped"));
    return;
  }
  if (WIFSIGNALED(status)) {
    Record(job, StoppedDecodeRecord(job, "crashed", "the decode stopped on signal " + SignalName(WTERMSIG(status))));
    return;
  }
  std::optional<ordered_json> report = ReadJson(job.Folder / RecordName(name, ".json"));
  if (!report) {
    Record(job, StoppedDecodeRecord(job, "crashed", "the decode ended with exit code " +
                                                        std::to_string(WEXITSTATUS(status)) + " and no report"));
    return;
  }
  Record(job, std::move(*report));
}

// Moves the job's results into the output folder, the record last: the
// record's presence says the rest is in place.
void TArchiveRun::Record(TJob& job, ordered_json document) {
  const std::string name = job.Recording.RelativePath;
  std::error_code ec;
  std::vector<std::string> moved;
  std::vector<TArchiveFile> files;
  if (document.contains("files") && document["files"].is_array())
    for (const ordered_json& file : document["files"])
      if (file.is_object() && file.contains("path") && file["path"].is_string()) {
        files.push_back({file["path"], file.value("kind", std::string())});
        moved.push_back(file["path"]);
      }
  const std::string thumbnail = MakeThumbnail(job.Folder, files);
  if (!thumbnail.empty() && std::find(moved.begin(), moved.end(), thumbnail) == moved.end())
    moved.push_back(thumbnail);
  for (const std::string& file : moved)
    if (fs::exists(job.Folder / file, ec) && !MoveInto(job.Folder / file, FOptions.Output / file) && FProblem.empty())
      FProblem = (FOptions.Output / file).string() + " cannot be written";

  const TRecordingTime time = RecordingTimeOf(job.Recording.Path, RecordingSeconds(document));
  document["archive"] = {
      {"source", name},
      {"bytes", job.Identity.Bytes},
      {"modified_ns", job.Identity.ModifiedNanoseconds},
      {"hash", job.Identity.Hash.empty() ? ordered_json(nullptr) : ordered_json(job.Identity.Hash)},
      {"time", time.Seconds ? ordered_json(*time.Seconds) : ordered_json(nullptr)},
      {"time_from", time.Seconds ? ordered_json(time.From) : ordered_json(nullptr)},
      {"thumbnail", thumbnail.empty() ? ordered_json(nullptr) : ordered_json(thumbnail)}};
  // The record and the page are written in the job's folder and moved into
  // place, so that a run killed outright leaves no temporary file in the
  // output folder either.
  const std::string record = RecordName(name, ".json");
  std::string problem;
  std::optional<TArchiveEntry> entry;
  if (!WriteFileAtomically(job.Folder / record, document.dump(2) + "\n", problem) ||
      !(entry = ReadArchiveEntry(FOptions.Output, job.Folder / record, record)) ||
      !WritePassPage(job.Folder, *entry, problem) || !MoveInto(job.Folder / entry->Page, FOptions.Output / entry->Page) ||
      !MoveInto(job.Folder / record, FOptions.Output / record)) {
    if (FProblem.empty()) FProblem = problem.empty() ? (FOptions.Output / record).string() + " cannot be written" : problem;
  } else {
    if (!entry->Succeeded()) ++FFailed;
    Say(name + ": " + entry->Status + (entry->Reason.empty() ? "" : " (" + entry->Reason + ")"));
    FEntries[entry->Report] = std::move(*entry);
  }
  fs::remove_all(job.Folder, ec);
  ++FDone;
  ++FDecoded;
  FIndexStale = true;
  UpdateIndex(false);
}

void TArchiveRun::UpdateIndex(bool now) {
  // After each pass, but for a large archive not more often than every two
  // seconds: each write is the whole index.
  if (!FIndexStale || (!now && Clock::now() - FLastIndex < std::chrono::seconds(2))) return;
  std::vector<TArchiveEntry> entries;
  entries.reserve(FEntries.size());
  for (const auto& [record, entry] : FEntries) entries.push_back(entry);
  std::sort(entries.begin(), entries.end(), [](const TArchiveEntry& a, const TArchiveEntry& b) {
    return a.Source != b.Source ? a.Source < b.Source : a.Report < b.Report;
  });
  // Written in the work folder and moved into place (see Record).
  std::string problem;
  if ((!WriteArchiveIndex(FWork, entries, problem) || !MoveInto(FWork / "index.json", FOptions.Output / "index.json") ||
       !MoveInto(FWork / "index.html", FOptions.Output / "index.html")) &&
      FProblem.empty())
    FProblem = problem.empty() ? (FOptions.Output / "index.html").string() + " cannot be written" : problem;
  FLastIndex = Clock::now();
  FIndexStale = false;
}

void TArchiveRun::Say(const std::string& line) {
  if (FOptions.Quiet || FTerminal) return;  // a terminal has the progress line instead
  std::fprintf(FErr, "orbitview: archive: %s\n", line.c_str());
}

void TArchiveRun::ShowProgress(bool force) {
  if (!FTerminal || (!force && Clock::now() - FLastProgress < std::chrono::milliseconds(500))) return;
  FLastProgress = Clock::now();
  const double seconds = std::chrono::duration<double>(Clock::now() - FStart).count();
  const double rate = seconds > 0 ? double(FDecoded) / seconds : 0.0;
  const size_t left = FTotal - FDone;
  std::string remaining = "--:--";
  if (rate > 0) {
    const long eta = long(double(left) / rate + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", eta / 3600, eta / 60 % 60, eta % 60);
    remaining = text;
  }
  std::fprintf(FErr, "\r\033[Karchive: %zu of %zu done, %zu left, %zu failed, %.2f files/s, %s left",
               FDone, FTotal, left, FFailed, rate, remaining.c_str());
  std::fflush(FErr);
}

void TArchiveRun::StopAll() {
  for (TJob& job : FRunning) kill(-job.Process, SIGKILL);
  for (TJob& job : FRunning) waitpid(job.Process, nullptr, 0);
  FRunning.clear();
}

int TArchiveRun::Run() {
  std::error_code ec;
  if (!fs::is_directory(FOptions.Source, ec)) {
    std::fprintf(FErr, "orbitview: the archive %s is no folder\n", FOptions.Source.c_str());
    return 3;
  }
  const fs::path source = fs::weakly_canonical(FOptions.Source, ec);
  const fs::path output = fs::weakly_canonical(FOptions.Output, ec);
  const fs::path inside = output.lexically_relative(source);
  if (!inside.empty() && *inside.begin() != "..") {
    std::fprintf(FErr, "orbitview: the output folder %s lies inside the archive, which is never written to\n",
                 FOptions.Output.c_str());
    return 2;
  }
  const TStopSignals signals;
  StopSignal = 0;
  FStart = FLastIndex = Clock::now();
  if (!Prepare()) return 4;
  FIndexStale = true;
  UpdateIndex(true);
  ShowProgress(true);
  while ((!FPending.empty() || !FRunning.empty()) && !StopSignal && FProblem.empty()) {
    StartJobs();
    // Short enough that a finished decode's slot is taken again at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    StopOverdueJobs();
    ReapJobs();
    ShowProgress(false);
  }
  StopAll();
  UpdateIndex(true);
  fs::remove_all(FWork, ec);
  if (FTerminal) {
    ShowProgress(true);
    std::fputc('\n', FErr);
  }
  if (!FProblem.empty()) {
    std::fprintf(FErr, "orbitview: %s\n", FProblem.c_str());
    return 4;
  }
  if (!FOptions.Quiet)
    std::fprintf(FErr, "orbitview: archive: %zu recordings, %zu decoded, %zu already done, %zu failed%s; %s\n",
                 FTotal, FDecoded, FSkipped, FFailed, StopSignal ? ", stopped" : "",
                 (FOptions.Output / "index.html").c_str());
  if (StopSignal) return 128 + int(StopSignal);
  return FFailed > 0 ? 1 : 0;
}

}  // namespace

int RunArchive(const TArchiveOptions& options, std::FILE* err) { return TArchiveRun(options, err).Run(); }
