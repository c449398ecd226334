#pragma once

// The program's command line: which form it takes, and the option letters of
// a batch run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/RunOptions.h"

enum class TCommandLineForm {
  None,   // no arguments
  Open,   // a source, optionally with N or S: open it as from the Open dialog
  Batch,  // a source, an output name and option letters: decode, save, exit
};

struct TCommandLine {
  TCommandLineForm Form = TCommandLineForm::None;
  std::string Source;
  std::string Output;                 // batch only
  std::optional<bool> Northbound;     // the N / S second argument of the open form
  std::vector<std::string> Options;   // batch arguments 3 onwards, as given
};

// args excludes the program's own name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// A batch run starts from its own defaults for the choices its letters
// make (northbound, no histogram equalisation, ...), not from the settings;
// the rest of the options stay as the settings give them.
TRunOptions BatchDefaults(TRunOptions options);

// Applies one option argument: upper-cased, it is tested against every
// option in turn, and each whose letters start the argument applies
// (SOUTH applies S; 2LB applies only 2LB). Malformed or out-of-range F and
// G values are ignored. Returns what the user should know when the argument
// does not do what it seems to ask (no option of that letter, a value out of
// range, no sensor model named), naming it and what is allowed; "" otherwise.
std::string ApplyBatchOption(const std::string& argument, TRunOptions& options);

// What the user should know about a batch command line before it runs (none
// for the other forms): an output name whose extension no main picture is
// written under, then ApplyBatchOption's notes in argument order.
std::vector<std::string> BatchCommandNotes(const TCommandLine& line);

// The options of the run the program was started for, built in this order:
// the options from the settings (RunOptionsFrom), for a batch run its
// defaults and option letters, the open form's N or S, then the long options.
TRunOptions ProgramRunOptions(const TRunOptions& fromSettings, const TCommandLine& line,
                              const TRunOptionsEdits& longOptions);

// A batch command line that cannot run, or empty: an empty output name
// would scatter the channel pictures under "-a.jpg", ... in the current folder.
std::string BatchCommandProblem(const TCommandLine& line);
