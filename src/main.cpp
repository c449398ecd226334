// Orbitview: decodes weather-satellite picture signals from wave recordings.
//
// With a display the program opens its window (and runs the command line in
// it). Without one, or with "-platform offscreen", it runs its command line
// with the console front end: progress on standard error, statistics on
// standard output, questions answered with their default.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/ArchiveCommand.h"
#include "controller/CommandLine.h"
#include "controller/ConsoleFrontEnd.h"
#include "controller/ExitCodes.h"
#include "controller/PassListing.h"
#include "controller/ProcessingController.h"
#include "controller/ProgramHelp.h"
#include "controller/ProgramOptions.h"
#include "files/StopSignals.h"
#if ORBITVIEW_HAS_UI
#include "ui/QtCaptionCanvas.h"
#include "ui/WindowProgram.h"
#endif

namespace {

std::filesystem::path DataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "Orbitview";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "Orbitview";
  return std::filesystem::temp_directory_path() / "Orbitview";
}

std::string ProgramPath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.string();
  return std::filesystem::absolute(argv0, ec).string();
}

void UsageError(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "orbitview: %s\n", problem.c_str());
  std::fprintf(stderr, "Usage: orbitview [OPTION...] SOURCE [N|S]\n"
                       "       orbitview [OPTION...] SOURCE OUTPUT [LETTERS...]\n"
                       "Try 'orbitview --help' for more information.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // A run's large buffers (the recording, the raw picture, its products)
  // come and go once each: mapped for themselves, they go back to the
  // system when freed instead of keeping the process's peak resident.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // SIGINT and SIGTERM stop a run at its next block, with nothing half written.
  InstallStopSignalHandlers();
  const std::vector<std::string> programArgs(argv + 1, argv + argc);
  const TProgramArguments parsed = ParseProgramArguments(programArgs);
  const TProgramOptions& options = parsed.Options;
  TRunReport report;
  report.Arguments = programArgs;
  if (!parsed.Problem.empty()) {
    UsageError(parsed.Problem);
    report.Fail(roUsage, parsed.Problem);
    return FinishReport(report, options.ReportFile, stderr);
  }
  if (options.Help) {
    std::fputs(ProgramHelp().c_str(), stdout);
    return ecPicturesWritten;
  }
  if (options.Version) {
    std::fputs(VersionText(LibraryVersions()).c_str(), stdout);
    return ecPicturesWritten;
  }
  if (options.Passes) return RunPassListing(options, stdout, stderr);
  if (IsArchiveCommand(options)) return RunArchiveCommand(options, ProgramPath(argv[0]), stderr);
  const TCommandLine line = ProgramCommandLine(options);
  if (const std::string problem = BatchCommandProblem(line); !problem.empty()) {
    UsageError(problem);
    report.Fail(roUsage, problem);
    return FinishReport(report, options.ReportFile, stderr);
  }
  // An ignored option letter is said once, before either front end runs,
  // and is a warning of the run's report.
  const std::vector<std::string> commandNotes = BatchCommandNotes(line);
  for (const std::string& note : commandNotes) std::fprintf(stderr, "orbitview: %s\n", note.c_str());
  std::string displayNote;
#if ORBITVIEW_HAS_UI
  // Qt would abort on a platform it does not have.
  if (const std::string problem = UnknownPlatformProblem(options.Platform); !problem.empty()) {
    UsageError(problem);
    report.Fail(roUsage, problem);
    return FinishReport(report, options.ReportFile, stderr);
  }
  // A run whose report a script waits for runs without a window; so does a
  // run whose display does not answer (a stale DISPLAY from cron or ssh).
  if (options.ReportFile.empty()) {
    const TWindowChoice choice = ChooseWindow(options.Platform);
    if (choice.Window)
      return RunMainWindow(argc, argv, line, options.RunEdits, {ProgramPath(argv[0]), DataFolder(), {}});
    displayNote = choice.Note;
  }
#endif
  if (line.Form == TCommandLineForm::None) {
    UsageError("");
    report.Fail(roUsage, "no SOURCE given");
    return FinishReport(report, options.ReportFile, stderr);
  }

  TConsoleFrontEnd frontEnd(stdout, stderr, options.Quiet);
  TSettingsStore store(TSettingsStore::DefaultFile());
  const bool loaded = store.Load();
  if (!loaded) frontEnd.ShowMessage(store.LoadProblem(), "Orbitview");
  if (!displayNote.empty()) frontEnd.ShowMessage(displayNote, "Orbitview");
#if ORBITVIEW_HAS_UI
  // Overlay captions need fonts: Qt's, on the offscreen platform here.
  TQtCaptionCanvasProvider captions;
#endif
  {
    TProcessingController controller(frontEnd, store, {ProgramPath(argv[0]), DataFolder(), {}});
    controller.SetProgramRun(line, options.RunEdits);
    controller.Report().Arguments = programArgs;
    if (!loaded) controller.Report().Warn(store.LoadProblem());
    if (!displayNote.empty()) controller.AddRunNote(displayNote);
    for (const std::string& note : commandNotes) controller.Report().Warn(note);
#if ORBITVIEW_HAS_UI
    controller.SetCaptionCanvasProvider(&captions);
#endif
    controller.RunCommandLine();
    report = controller.Report();
  }
  // A stopped run writes nothing more: no report, no settings.
  if (StopSignal()) {
    std::fprintf(stderr, "orbitview: %s\n", StopSignalText().c_str());
    return StopExitCode();
  }
  // What the run did not explain of its failure on standard error already.
  if (const std::string unshown = report.Failed ? frontEnd.Unshown(report.Reason) : "";
      !unshown.empty())
    std::fprintf(stderr, "orbitview: %s\n", unshown.c_str());
  if (!store.Flush()) {
    frontEnd.ShowMessage(store.FlushProblem(), "Orbitview");
    report.Warn(store.FlushProblem());
  }
  return FinishReport(report, options.ReportFile, stderr);
}
