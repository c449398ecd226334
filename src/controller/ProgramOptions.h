#pragma once

// The program's GNU long options, read before the command-line forms:
// "--name", "--name=VALUE" or "--name VALUE", and any unambiguous prefix of a
// name. "--" ends the options. Every other argument is kept, in order, for
// the forms (SOURCE [N|S]; SOURCE OUTPUT [OPTION...]); "-platform NAME", the
// window toolkit's own option, is taken out wherever it stands.
//
// A new option is one row of LongOptions() and, when it needs one, a field
// of TProgramOptions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TProgramOptions {
  bool Help = false;
  bool Version = false;
  bool Quiet = false;                   // no progress on standard error
  std::string OutputDir;                // empty: none given
  std::optional<int32_t> OutputFormat;  // this run's output format: 0 BMP, 1 JPEG, 2 PNG
  std::string ReportFile;               // empty: no report
  std::optional<int32_t> DetectorBandwidth;  // this run's detector: 0 auto, 1 narrow, 2 full
  // Corrections of the recording turned off for this run.
  bool NoConvert = false;               // only wave files the reader takes as they are
  bool NoLevel = false;                 // the level as recorded
  bool NoClock = false;                 // the clock as recorded
  std::string Platform;                 // -platform NAME; empty: not given
  bool SpecifiedDecoding = false;       // this run decodes lines as specified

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

// "bmp", "jpeg" (or "jpg") and "png", in any case, as the output-format
// setting's values 0, 1, 2.
std::optional<int32_t> OutputFormatNamed(const std::string& name);

// "auto", "narrow" and "full", in any case, as the detector-bandwidth
// setting's values 0, 1, 2.
std::optional<int32_t> DetectorBandwidthNamed(const std::string& name);

// The arguments of the command-line forms once --output-dir DIR is applied:
// SOURCE [N|S] becomes a batch run that saves under DIR with the source's
// name (SOURCE DIR/NAME. [S]); a relative OUTPUT of the batch form is taken
// inside DIR. Without an output folder the arguments are returned as given.
std::vector<std::string> FormArguments(const TProgramOptions& options);
