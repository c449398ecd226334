/*
 * Turns the program's arguments into option values and positional arguments, and prints the help
 * list of the same options. One table drives both: each row carries a name, a value placeholder, a
 * help text and a function that stores the value or returns a problem text. ParseProgramArguments
 * walks the arguments once and ends at the first problem. FormArguments then works on the parsed
 * result, rewriting the positional arguments so that the output folder becomes part of the output
 * name.
 */
#include "controller/ProgramOptions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "controller/CommandLine.h"
#include "controller/OutputNames.h"

namespace {

// The lambda takes unsigned char because tolower is undefined for the negative values a plain char
// can have for non-ASCII bytes.
std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The empty problem text that means success; the rows below return it after a comma operator has
// stored their value.
std::string Accepted() { return {}; }

// A null second field marks an option without a value. The row order is the order of the help
// list, and a new name can make an abbreviation ambiguous that was unique before.
const std::vector<TLongOption> Options = {
    {"help", nullptr, "show this text and exit",
     [](TProgramOptions& o, const std::string&) { return o.Help = true, Accepted(); }},
    {"version", nullptr, "show the program's and its libraries' versions",
     [](TProgramOptions& o, const std::string&) { return o.Version = true, Accepted(); }},
    {"output-dir", "DIR",
     "save in DIR (with SOURCE alone: under its name)",
     [](TProgramOptions& o, const std::string& dir) {
       // FormArguments reads an empty folder as "option not given", so "--output-dir=" is refused
       // here instead of being ignored.
       if (dir.empty()) return std::string("the output folder name is empty");
       return o.OutputDir = dir, Accepted();
     }},
    {"format", "bmp|jpeg|png", "output format of this run only",
     [](TProgramOptions& o, const std::string& name) {
       o.OutputFormat = OutputFormatNamed(name);
       if (!o.OutputFormat) return "unknown format '" + name + "': use bmp, jpeg or png";
       return Accepted();
     }},
    {"detector-bandwidth", "auto|narrow|full", "detector bandwidth of this run only",
     [](TProgramOptions& o, const std::string& name) {
       o.DetectorBandwidth = DetectorBandwidthNamed(name);
       if (!o.DetectorBandwidth) return "unknown bandwidth '" + name + "': use auto, narrow or full";
       return Accepted();
     }},
    {"report", "FILE", "write what the run did to FILE as JSON (no window)",
     [](TProgramOptions& o, const std::string& file) {
       if (file.empty()) return std::string("the report file name is empty");
       return o.ReportFile = file, Accepted();
     }},
    {"quiet", nullptr, "no progress on standard error",
     [](TProgramOptions& o, const std::string&) { return o.Quiet = true, Accepted(); }},
    {"specified-decoding", nullptr,
     "this run: the specified line assembly and detector, not the tracking",
     [](TProgramOptions& o, const std::string&) { return o.SpecifiedDecoding = true, Accepted(); }},
    {"no-convert", nullptr, "read only 11025 Hz 8/16-bit PCM wave files, as they are",
     [](TProgramOptions& o, const std::string&) { return o.NoConvert = true, Accepted(); }},
    {"no-level", nullptr, "keep the recording's level and clipping (no gain, no declipping)",
     [](TProgramOptions& o, const std::string&) { return o.NoLevel = true, Accepted(); }},
    {"no-clock", nullptr, "keep the recording's clock (no sampling-rate correction)",
     [](TProgramOptions& o, const std::string&) { return o.NoClock = true, Accepted(); }},
};

// The option that name (without "--") stands for: an exact name, else the
// one option it abbreviates. nullptr with the problem otherwise, which quotes
// the argument as given.
const TLongOption* FindOption(const std::string& name, const std::string& argument,
                              std::string& problem) {
  std::vector<const TLongOption*> prefixed;
  for (const TLongOption& option : Options) {
    // An exact name wins at once, even if longer names begin with it.
    if (name == option.Name) return &option;
    // rfind with position 0 tests the start only. "no-l" finds just no-level, while "no-c"
    // collects no-convert and no-clock and is reported as ambiguous; an empty name, as in "--=x",
    // matches every row.
    if (std::string(option.Name).rfind(name, 0) == 0) prefixed.push_back(&option);
  }
  if (prefixed.size() == 1) return prefixed.front();
  if (prefixed.empty()) {
    problem = "unrecognised option '" + argument + "'";
  } else {
    problem = "option '--" + name + "' is ambiguous; possibilities:";
    for (const TLongOption* option : prefixed) problem += std::string(" '--") + option->Name + "'";
  }
  return nullptr;
}

}  // namespace

const std::vector<TLongOption>& LongOptions() { return Options; }

// Ignores case and returns the format codes the controller uses, 0 BMP, 1 JPEG, 2 PNG; an unknown
// name gives nullopt, which the table's row turns into a problem text.
std::optional<int32_t> OutputFormatNamed(const std::string& name) {
  const std::string lower = LowerCase(name);
  if (lower == "bmp") return 0;
  if (lower == "jpeg" || lower == "jpg") return 1;
  if (lower == "png") return 2;
  return std::nullopt;
}

std::optional<int32_t> DetectorBandwidthNamed(const std::string& name) {
  const std::string lower = LowerCase(name);
  if (lower == "auto") return 0;
  if (lower == "narrow") return 1;
  if (lower == "full") return 2;
  return std::nullopt;
}

// On a problem, Options still holds whatever was stored before it, so Problem has to be checked
// first.
TProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
  TProgramArguments parsed;
  TProgramOptions& options = parsed.Options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" count as positional, as does everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.Arguments.push_back(arg);
      continue;
    }
    // Has to come before the single-dash rule below, which would take it for a file name.
    if (arg == "-platform") {
      if (i + 1 == args.size()) {
        parsed.Problem = "option '-platform' requires an argument";
        return parsed;
      }
      options.Platform = args[++i];
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] != '-') {
      // A single dash is no option of this program: it may be a file name.
      options.Arguments.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    // For "--format=png" the sign is at index 8, so 6 characters from index 2 give "format".
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const TLongOption* option = FindOption(name, arg, parsed.Problem);
    if (!option) return parsed;
    std::string value;
    if (option->ValueName) {
      if (equals != std::string::npos) {
        // Only the first '=' separates, so the value may contain more of them; it may also be
        // empty, which is left to the row's function to judge.
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like: "--report --quiet" names a file
        // "--quiet". The increment keeps the loop from reading it again.
        value = args[++i];
      } else {
        parsed.Problem = std::string("option '--") + option->Name + "' requires an argument";
        return parsed;
      }
    } else if (equals != std::string::npos) {
      parsed.Problem = std::string("option '--") + option->Name + "' doesn't allow an argument";
      return parsed;
    }
    if (std::string problem = option->Apply(options, value); !problem.empty()) {
      parsed.Problem = std::string("--") + option->Name + ": " + problem;
      return parsed;
    }
  }
  return parsed;
}

std::string LongOptionsHelp() {
  // Help texts start in one column; a head too long for it puts its text on
  // the next line, so that the lines stay within a terminal's 80 columns.
  constexpr size_t HelpColumn = 26;
  std::vector<std::pair<std::string, std::string>> rows;
  for (const TLongOption& option : Options) {
    std::string head = std::string("  --") + option.Name;
    if (option.ValueName) head += std::string(" ") + option.ValueName;
    rows.emplace_back(std::move(head), option.Help);
  }
  // Added by hand because the parser handles -platform outside the table.
  rows.emplace_back("  -platform NAME", "the window system's platform (offscreen: no window)");
  std::string text;
  for (const auto& [head, help] : rows) {
    text += head;
    // At least two blanks must separate head and text, so a head of 24 characters still shares the
    // line and one of 25 does not. This also keeps the subtraction below from wrapping around.
    if (head.size() + 2 > HelpColumn)
      text += "\n" + std::string(HelpColumn, ' ');
    else
      text += std::string(HelpColumn - head.size(), ' ');
    text += help + "\n";
  }
  return text;
}

// Without an output folder or without a source the positional arguments come back unchanged.
std::vector<std::string> FormArguments(const TProgramOptions& options) {
  std::vector<std::string> args = options.Arguments;
  if (options.OutputDir.empty() || args.empty()) return args;
  std::string folder = options.OutputDir;
  if (folder.back() != '/') folder += '/';
  const std::optional<bool> northbound = ParseCommandLine(args).Northbound;
  // No output name was given, only a source and perhaps a direction, so the name is made from the
  // source's. With folder "out", "pass.wav S" becomes the source, a name in "out/" and the letter
  // S.
  if (args.size() == 1 || northbound) {
    // Drops the direction, because the second place now belongs to the output name.
    args.resize(1);
    args.push_back(OutputBaseNameFor(folder, args[0]));
    if (northbound == false) args.push_back("S");  // a batch run starts northbound
    return args;
  }
  // An absolute output name keeps its own folder; a relative one such as "july." becomes
  // "out/july.". Option letters after it stay as they are.
  if (std::filesystem::path(args[1]).is_relative()) args[1] = folder + args[1];
  return args;
}
