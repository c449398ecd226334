/*
 * Turns the argument words into filled options, or into the first usage error, and then into the
 * command line of the program's forms. One loop takes the words in order, finds a long option's
 * row in a table and calls the row's Apply function, which sets a field at once, queues an edit of
 * the run's options for later, or does both. Problems travel as strings, and an empty one means
 * success. ProgramCommandLine comes after the parse, since it reads the words and the output
 * folder collected there. The help text is built from the same table, so a new row appears in
 * both.
 */
#include "controller/ProgramOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "controller/CommandLine.h"
#include "controller/OutputNames.h"
#include "orbit/RecordingTime.h"
#include "orbit/StationLocation.h"

namespace {

// Works byte by byte. The lambda takes unsigned char because tolower is undefined for a negative
// char, which a byte above 127 can be.
std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The empty problem, as a std::string: the return statements of a lambda must all deduce the same
// type, so the rows can return this beside their messages. In the comma expressions the assignment
// happens first and this is the result.
std::string Accepted() { return {}; }

// A decimal integer from low to high, or the problem with it.
std::string WholeNumber(const std::string& text, int32_t low, int32_t high, int32_t& value) {
  // stol stores in used how many characters it read: for "12x" that is 2 of 3, so the text is
  // refused. Text without a number and a number too big for long both throw, and end with used at
  // 0.
  size_t used = 0;
  long number = 0;
  try {
    number = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The range is tested on the long, so the cast below loses nothing. A refused text leaves value
  // as it was.
  if (used == 0 || used != text.size() || number < low || number > high)
    return "'" + text + "' is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  value = int32_t(number);
  return Accepted();
}

// An option that shapes the run: its change, applied once the run's options
// are built from the settings and the option letters.
std::string Edit(TProgramOptions& options, TRunOptionsEdit edit) {
  // The edit runs long after Apply has returned, so the lambdas passed in capture by copy; a
  // reference to Apply's value argument would dangle by then.
  options.RunEdits.push_back(std::move(edit));
  return Accepted();
}

// Apply is a plain function pointer, so the outer lambda of a row can't capture and reaches the
// options through its parameter. The vector is const, which keeps the row pointers that FindOption
// returns valid. The order of the rows is also the order of the possibilities listed for an
// ambiguous prefix.
const std::vector<TLongOption> Options = {
    {"help", nullptr, "show this text and exit",
     [](TProgramOptions& o, const std::string&) { return o.Help = true, Accepted(); }},
    {"version", nullptr, "show the program's and its libraries' versions",
     [](TProgramOptions& o, const std::string&) { return o.Version = true, Accepted(); }},
    {"output-dir", "DIR",
     "save in DIR (with SOURCE alone: under its name)",
     [](TProgramOptions& o, const std::string& dir) {
       if (dir.empty()) return std::string("the output folder name is empty");
       return o.OutputDir = dir, Accepted();
     }},
    {"format", "bmp|jpeg|png", "output format of every picture of this run (2B: channels BMP)",
     [](TProgramOptions& o, const std::string& name) {
       const std::optional<TOutputFormat> format = OutputFormatNamed(name);
       if (!format) return "unknown format '" + name + "': use bmp, jpeg or png";
       // One name sets both formats, so the channel pictures follow the main output format in this
       // run.
       return Edit(o, [format = *format](TRunOptions& run) {
         run.OutputFormat = format;
         run.ChannelFormat = format;
       });
     }},
    {"detector-bandwidth", "auto|narrow|full",
     "detector bandwidth of this run only (default auto: by the signal)",
     [](TProgramOptions& o, const std::string& name) {
       const std::optional<TDetectorBandwidth> bandwidth = DetectorBandwidthNamed(name);
       if (!bandwidth) return "unknown bandwidth '" + name + "': use auto, narrow or full";
       return Edit(o, [bandwidth = *bandwidth](TRunOptions& run) { run.DetectorBandwidth = bandwidth; });
     }},
    {"report", "FILE", "write what the run did to FILE as JSON (no window)",
     [](TProgramOptions& o, const std::string& file) {
       if (file.empty()) return std::string("the report file name is empty");
       return o.ReportFile = file, Accepted();
     }},
    {"quiet", nullptr, "print only errors: no progress, statistics or questions",
     [](TProgramOptions& o, const std::string&) { return o.Quiet = true, Accepted(); }},
    {"specified-decoding", nullptr,
     "this run: the specified line assembly and detector, not the tracking",
     [](TProgramOptions& o, const std::string&) {
       return Edit(o, [](TRunOptions& run) { run.SpecifiedDecoding = true; });
     }},
    {"satellite-format", "NAME",
     "decode as this format: meteor, resurs, noaa, okean, sich, okeano, meteosat, wefax "
     "(auto: as recognised)",
     [](TProgramOptions& o, const std::string& name) {
       const std::optional<int32_t> code = SatelliteFormatNamed(name);
       // This tests whether a code was found, not its value: "auto" gives code 0 and is accepted.
       if (!code)
         return "unknown format '" + name +
                "': use auto, meteor, resurs, noaa, okean, sich, okeano, meteosat or wefax";
       return Edit(o, [code = *code](TRunOptions& run) { run.SatelliteFormat = FormatOfCode(code); });
     }},
    {"specified-recognition", nullptr,
     "this run: recognise the format by the specified tone tests only, not the line layouts",
     [](TProgramOptions& o, const std::string&) {
       return Edit(o, [](TRunOptions& run) { run.LayoutRecognition = false; });
     }},
    {"archive", "SRC", "decode every recording below SRC into --output-dir",
     [](TProgramOptions& o, const std::string& folder) {
       if (folder.empty()) return std::string("the archive folder name is empty");
       return o.ArchiveSource = folder, Accepted();
     }},
    {"jobs", "N", "--archive: N decodes at once (default: processors)",
     [](TProgramOptions& o, const std::string& count) { return WholeNumber(count, 1, 1024, o.Jobs); }},
    {"time-limit", "SECONDS", "--archive: stop a decode after SECONDS (default 600)",
     [](TProgramOptions& o, const std::string& seconds) {
       // The least value accepted here and for --jobs is 1, so a field still at 0 means that the
       // option was not given.
       return WholeNumber(seconds, 1, 86400, o.TimeLimit);
     }},
    {"archive-index", "OUT", "rebuild OUT's index.json, index.html from its reports",
     [](TProgramOptions& o, const std::string& folder) {
       if (folder.empty()) return std::string("the output folder name is empty");
       return o.ArchiveIndex = folder, Accepted();
     }},
    {"no-convert", nullptr, "read only 11025 Hz 8/16-bit PCM wave files, as they are",
     [](TProgramOptions& o, const std::string&) {
       return Edit(o, [](TRunOptions& run) { run.ConvertOtherFormats = false; });
     }},
    {"no-level", nullptr, "keep the recording's level and clipping (no gain, no declipping)",
     [](TProgramOptions& o, const std::string&) {
       return Edit(o, [](TRunOptions& run) { run.NormaliseLevel = false; });
     }},
    {"no-clock", nullptr, "keep the recording's clock (no sampling-rate correction)",
     [](TProgramOptions& o, const std::string&) {
       return Edit(o, [](TRunOptions& run) { run.CorrectSampleRate = false; });
     }},
    {"passes", nullptr, "list the coming passes over --station of the satellites in --tle",
     [](TProgramOptions& o, const std::string&) { return o.Passes = true, Accepted(); }},
    {"tle", "FILE", "two-line orbital element sets of the satellites (a decode: its overlay)",
     [](TProgramOptions& o, const std::string& file) {
       if (file.empty()) return std::string("the element set file name is empty");
       // The field serves the pass listing and the edit serves a decode; the edit also puts the
       // option among RunEditArguments.
       o.TleFile = file;
       return Edit(o, [file](TRunOptions& run) { run.OrbitElementsFile = file; });
     }},
    {"station", "LAT,LON[,HEIGHT]", "the station: degrees north, east, metres",
     [](TProgramOptions& o, const std::string& place) {
       std::string problem;
       o.Station = ParseStationLocation(place, problem);
       if (!o.Station) return problem;
       return Edit(o, [station = *o.Station](TRunOptions& run) { run.Station = station; });
     }},
    {"satellite", "NAME", "a decode's satellite in --tle (default: by the file name, else the first NOAA); "
                          "with --passes the only one listed",
     [](TProgramOptions& o, const std::string& name) {
       if (name.empty()) return std::string("the satellite name is empty");
       o.Satellite = name;
       return Edit(o, [name](TRunOptions& run) { run.Satellite = name; });
     }},
    {"start", "TIME", "a decode's recording start, ISO 8601 UTC (default: by the file)",
     [](TProgramOptions& o, const std::string& time) {
       const std::optional<int64_t> start = ParseIsoTime(time);
       if (!start) return "the time '" + time + "' is not ISO 8601 (2016-08-10T12:34:56Z)";
       return Edit(o, [start](TRunOptions& run) { run.StartTime = start; });
     }},
    {"from", "TIME", "the pass listing's start, ISO 8601 UTC (default: now)",
     [](TProgramOptions& o, const std::string& time) {
       // Sets a field and queues no edit, so this option doesn't reach RunEditArguments.
       o.PassesFrom = ParseIsoTime(time);
       if (!o.PassesFrom) return "the time '" + time + "' is not ISO 8601 (2016-08-10T12:34:56Z)";
       return Accepted();
     }},
    {"hours", "N", "the pass listing's span in hours (default 24)",
     [](TProgramOptions& o, const std::string& hours) {
       char* end = nullptr;
       const double value = std::strtod(hours.c_str(), &end);
       // strtod must have read the whole text, so "24h" is refused. The range test is written as a
       // negation so that NaN, which fails every comparison, is refused too. 0 is outside the
       // range, 744 inside.
       if (hours.empty() || end != hours.c_str() + hours.size() || !(value > 0 && value <= MaxPassHours))
         return "the hours '" + hours + "' are not a number in 0 .. " + std::to_string(int(MaxPassHours));
       return o.PassesHours = value, Accepted();
     }},
};

// The option that name (without "--") stands for: an exact name, else the
// one option it abbreviates. nullptr with the problem otherwise, which quotes
// the argument as given.
const TLongOption* FindOption(const std::string& name, const std::string& argument,
                              std::string& problem) {
  // Rows whose names begin with name, kept until the loop has shown that no row matches exactly.
  std::vector<const TLongOption*> prefixed;
  for (const TLongOption& option : Options) {
    // An exact match wins at once, even with longer names already collected: "satellite" is found
    // although "satellite-format" stands before it in the table.
    if (name == option.Name) return &option;
    if (std::string(option.Name).rfind(name, 0) == 0) prefixed.push_back(&option);
  }
  // "fo" leaves only "format" and is accepted; "f" also fits "from" and is ambiguous. An empty
  // name, as in "--=x", is a prefix of every row and so ambiguous as well.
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

std::optional<TOutputFormat> OutputFormatNamed(const std::string& name) {
  const std::string lower = LowerCase(name);
  if (lower == "bmp") return ofBMP;
  if (lower == "jpeg" || lower == "jpg") return ofJPEG;
  if (lower == "png") return ofPNG;
  return std::nullopt;
}

std::optional<int32_t> SatelliteFormatNamed(const std::string& name) {
  // The position in this array is the code returned, so the order must stay in step with the codes
  // that FormatOfCode takes.
  static const char* const names[] = {"auto", "meteor", "resurs", "noaa", "okean",
                                      "sich", "okeano", "meteosat", "wefax"};
  const std::string lower = LowerCase(name);
  for (int32_t code = 0; code < int32_t(std::size(names)); ++code)
    if (lower == names[code]) return code;
  return std::nullopt;
}

TProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
  // When a problem ends the parse, the options before it have already taken effect in the result,
  // so check Problem before using Options.
  TProgramArguments parsed;
  TProgramOptions& options = parsed.Options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty word and a lone "-" count as arguments. The length test also makes sure that arg[1]
    // exists further down.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.Arguments.push_back(arg);
      continue;
    }
    // Must come before the single-dash case, which would keep the word as a file name. After "--"
    // this point isn't reached, and "-platform" stays an argument.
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
    // The first '=' splits the word, so a value may contain more of them. For "--format=png" it is
    // at 8: the name is the 6 characters from 2, the value starts at 9.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const TLongOption* option = FindOption(name, arg, parsed.Problem);
    if (!option) return parsed;
    std::string value;
    if (option->ValueName) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it starts with, so a southern latitude such as
        // "-33.9,151.2" works as the value of --station.
        value = args[++i];
      } else {
        parsed.Problem = std::string("option '--") + option->Name + "' requires an argument";
        return parsed;
      }
    } else if (equals != std::string::npos) {
      // "--quiet=yes" ends here, while in "--quiet yes" the second word goes to the forms as an
      // argument.
      parsed.Problem = std::string("option '--") + option->Name + "' doesn't allow an argument";
      return parsed;
    }
    // The count before Apply shows afterwards whether the row queued an edit, so rows need no mark
    // of their own for it.
    const size_t edits = options.RunEdits.size();
    if (std::string problem = option->Apply(options, value); !problem.empty()) {
      parsed.Problem = std::string("--") + option->Name + ": " + problem;
      return parsed;
    }
    if (options.RunEdits.size() > edits) {
      // The full name from the table is recorded, not the abbreviation typed, and the value as a
      // word of its own: "--form=png" becomes "--format" and "png".
      options.RunEditArguments.push_back(std::string("--") + option->Name);
      if (option->ValueName) options.RunEditArguments.push_back(value);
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
  // Added by hand, because this option has a single dash and no row in the table.
  rows.emplace_back("  -platform NAME", "the window system's platform (offscreen: no window)");
  std::string text;
  for (const auto& [head, help] : rows) {
    text += head;
    // At least two spaces must separate head and help. "  --format bmp|jpeg|png" has 23 characters
    // and gets 3 spaces; "  --specified-recognition" has 25, and 27 is over 26, so its text moves
    // down. The test also keeps the unsigned subtraction below from wrapping.
    if (head.size() + 2 > HelpColumn)
      text += "\n" + std::string(HelpColumn, ' ');
    else
      text += std::string(HelpColumn - head.size(), ' ');
    text += help + "\n";
  }
  return text;
}

TCommandLine ProgramCommandLine(const TProgramOptions& options) {
  TCommandLine line = ParseCommandLine(options.Arguments);
  // Without a folder, or without a recognised form, the parsed line is returned unchanged. This
  // also guards back() below, which needs a non-empty string.
  if (options.OutputDir.empty() || line.Form == TCommandLineForm::None) return line;
  std::string folder = options.OutputDir;
  if (folder.back() != '/') folder += '/';
  if (line.Form == TCommandLineForm::Open) {
    line.Form = TCommandLineForm::Batch;
    line.Output = OutputBaseNameFor(folder, line.Source);
    // Northbound is optional, and an empty one doesn't equal false, so "S" is added only when
    // southbound was asked for. The batch form carries the direction in its options, hence the
    // reset.
    if (line.Northbound == false) line.Options = {"S"};  // a batch run starts northbound
    line.Northbound.reset();
    return line;
  }
  // An absolute output path is kept, and the folder then has no effect on it.
  if (std::filesystem::path(line.Output).is_relative()) line.Output = folder + line.Output;
  return line;
}
