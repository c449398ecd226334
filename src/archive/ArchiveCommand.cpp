/*
 * Checks the archive options for conflicts, then either rebuilds an index or copies the options
 * into a TArchiveOptions for the archive runner. RunArchiveCommand does not itself check that one
 * of the two archive options is set, so IsArchiveCommand has to be asked first.
 */
#include "archive/ArchiveCommand.h"

#include "archive/ArchiveIndex.h"
#include "archive/ArchiveRunner.h"
#include "controller/ExitCodes.h"

namespace {

// What in these options cannot go with an archive's forms; "" when all can.
std::string ArchiveUsageProblem(const TProgramOptions& options) {
  // The tests run in order and the first conflict is the one reported. Once they pass, at most one
  // of the two forms is set.
  if (!options.ArchiveSource.empty() && !options.ArchiveIndex.empty())
    return "--archive and --archive-index do not go together";
  if (!options.Arguments.empty()) return "--archive and --archive-index take no SOURCE or OUTPUT";
  if (!options.ReportFile.empty()) return "--report does not go with an archive: each recording has its own";
  if (!options.ArchiveSource.empty() && options.OutputDir.empty())
    return "--archive needs --output-dir OUT for the results";
  if (!options.ArchiveIndex.empty() && (options.Jobs || options.TimeLimit))
    return "--jobs and --time-limit are for --archive";
  return {};
}

}  // namespace

bool IsArchiveCommand(const TProgramOptions& options) {
  return !options.ArchiveSource.empty() || !options.ArchiveIndex.empty();
}

int RunArchiveCommand(const TProgramOptions& options, const std::string& program, std::FILE* err) {
  if (const std::string problem = ArchiveUsageProblem(options); !problem.empty()) {
    std::fprintf(err, "orbitview: %s\nTry 'orbitview --help' for more information.\n", problem.c_str());
    return ecUsage;
  }
  // The rebuild needs just the folder, so it returns before the run options are gathered.
  if (!options.ArchiveIndex.empty()) return RebuildArchiveIndex(options.ArchiveIndex, err);
  TArchiveOptions archive;
  archive.Source = options.ArchiveSource;
  archive.Output = options.OutputDir;
  archive.Jobs = options.Jobs;
  // A limit that is not above zero leaves the default of TArchiveOptions in force.
  if (options.TimeLimit > 0) archive.TimeLimitSeconds = options.TimeLimit;
  archive.Program = program;
  archive.DecodeOptions = options.RunEditArguments;
  archive.Quiet = options.Quiet;
  return RunArchive(archive, err);
}
