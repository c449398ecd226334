#pragma once

// The program's GNU long options, read before the command-line forms:
// "--name", "--name=VALUE" or "--name VALUE", and any unambiguous prefix of a
// name. "--" ends the options. Every other argument is kept, in order, for
// the forms (SOURCE [N|S]; SOURCE OUTPUT [OPTION...]); "-platform NAME", the
// window toolkit's own option, is taken out wherever it stands.
//
// A new option is one row of LongOptions(). An option that shapes the run
// adds an edit of the run's options (TRunOptions, in run/RunOptions.h, is
// their one home), applied after the settings and the option letters; any
// other option, when it needs one, a field of TProgramOptions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/CommandLine.h"
#include "orbit/EarthFrames.h"
#include "run/RunOptions.h"

// The longest span --hours takes: a month, beyond which elements give no
// useful times.
constexpr double MaxPassHours = 744;

struct TProgramOptions {
  bool Help = false;
  bool Version = false;
  bool Quiet = false;                   // no progress on standard error
  std::string OutputDir;                // empty: none given
  std::string ReportFile;               // empty: no report
  std::string Platform;                 // -platform NAME; empty: not given
  TRunOptionsEdits RunEdits;            // what the options change of this run, in order
  // The pass listing, and the orbit options it shares with decoding.
  bool Passes = false;                  // --passes: list the coming passes, decode nothing
  std::string TleFile;                  // --tle FILE: two-line element sets; empty: none given
  std::optional<TGeodetic> Station;     // --station LAT,LON[,HEIGHT]
  std::string Satellite;                // --satellite NAME: the pass listing's only satellite; empty: all
  std::optional<int64_t> PassesFrom;    // --from TIME: Unix seconds, UTC; none: now
  double PassesHours = 24;              // --hours N: the listing's span, 0 .. MaxPassHours
  // The options behind RunEdits as words, for runs of the program of their
  // own that shape their runs alike (an archive's decodes).
  std::vector<std::string> RunEditArguments;
  // A whole archive: decode every recording below ArchiveSource into
  // OutputDir, with Jobs decodes side by side (0: the processors this process
  // may use), each stopped after TimeLimit seconds (0: the default).
  std::string ArchiveSource;            // empty: no archive run
  int32_t Jobs = 0;
  int32_t TimeLimit = 0;
  std::string ArchiveIndex;             // rebuild this output folder's index; empty: not asked

  std::vector<std::string> Arguments;   // for the command-line forms, in order
};

struct TLongOption {
  const char* Name;       // without the leading "--"
  const char* ValueName;  // as --help shows it; nullptr: the option takes no value
  const char* Help;       // one line of --help
  // Sets the option; returns the problem with the value, or "" when accepted.
  std::string (*Apply)(TProgramOptions& options, const std::string& value);
};

// Every long option, in the order --help lists them.
const std::vector<TLongOption>& LongOptions();

struct TProgramArguments {
  TProgramOptions Options;
  std::string Problem;  // a usage error ("unrecognised option '--x'"), or "" when there is none
};

// args excludes the program's own name. Stops at the first problem.
TProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// The long options' lines of --help: "  --name VALUE   help", aligned.
std::string LongOptionsHelp();

// "bmp", "jpeg" (or "jpg") and "png", in any case.
std::optional<TOutputFormat> OutputFormatNamed(const std::string& name);

// "auto" (0, as recognised), "meteor" (1) ... "wefax" (8): the format's code
// (FormatOfCode), in any case.
std::optional<int32_t> SatelliteFormatNamed(const std::string& name);

// The command line of the program's forms, parsed once, with --output-dir
// DIR applied: SOURCE [N|S] becomes a batch run that saves under DIR with
// the source's name (SOURCE DIR/NAME. [S]); a relative OUTPUT of the batch
// form is taken inside DIR.
TCommandLine ProgramCommandLine(const TProgramOptions& options);
