/*
 * Sorts the arguments into one of three forms and turns a batch run's option letters into run
 * options. ParseCommandLine only splits the line and keeps the letters as text; ApplyBatchOption
 * interprets them. It is called from two places: BatchCommandNotes collects its notes on a scratch
 * set of options, and ProgramRunOptions keeps the changed options and drops the notes. The
 * conversion helpers accept a number only if the whole text is one, so a malformed value leaves
 * its option as it was.
 */
#include "controller/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "picture/PictureFiles.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine line;
  if (args.empty()) return line;
  line.Source = args[0];
  if (args.size() == 1) {
    line.Form = TCommandLineForm::Open;
    return line;
  }
  const std::string& second = args[1];
  // A lone N or S in either case is a direction, so it cannot serve as an output name: "s" opens
  // the source southbound, while "south.jpg" makes it a batch run. Arguments after the letter are
  // not kept. The casts keep toupper defined for bytes above 127.
  if (second.size() == 1 && (std::toupper(static_cast<unsigned char>(second[0])) == 'N' ||
                             std::toupper(static_cast<unsigned char>(second[0])) == 'S')) {
    line.Form = TCommandLineForm::Open;
    line.Northbound = std::toupper(static_cast<unsigned char>(second[0])) == 'N';
    return line;
  }
  line.Form = TCommandLineForm::Batch;
  line.Output = second;
  line.Options.assign(args.begin() + 2, args.end());
  return line;
}

namespace {

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// The argument after its leading non-digit characters.
std::string NumberPart(const std::string& argument) {
  const auto first = std::find_if(argument.begin(), argument.end(),
                                  [](unsigned char c) { return std::isdigit(c); });
  return std::string(first, argument.end());
}

// A minus sign just before the number: removing it with the other leading
// characters would turn F-11025 into 11025 and G-1 into 1.
bool NegativeNumber(const std::string& argument) {
  // In F-11025 the first digit is at 2 and the character before it is the minus, so the value is
  // refused; in F11025 that character is the F.
  const size_t digit = argument.find_first_of("0123456789");
  return digit != std::string::npos && digit > 0 && argument[digit - 1] == '-';
}

std::optional<int32_t> WholeInteger(const std::string& text) {
  int32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Trailing text and overflow both fail: 11025HZ stops before the end, and 3000000000 is out of
  // range for 32 bits.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> WholeReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto* end = text.data() + text.size();
  // The fixed format takes no exponent, so 1E1 stops at the E and is refused.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

// Sharpen, SampleRate, Gamma and SensorModel are not touched, so a batch run without C, F, G or M
// keeps the settings' values for them.
TRunOptions BatchDefaults(TRunOptions options) {
  options.Northbound = true;
  options.ChannelJpeg = true;
  options.LargeImage = false;
  options.EqualiseHistogram = false;
  options.CropNoise = true;
  options.LuminanceFromIR = false;
  options.Geostationary = false;
  options.TapeInput = false;
  options.InputFilter = false;
  options.KeepOpen = false;
  options.SecondColourMap = false;
  return options;
}

std::string ApplyBatchOption(const std::string& argument, TRunOptions& options) {
  const std::string arg = UpperCase(argument);
  std::string note;
  // The tests are not exclusive and run one after another, but each looks at the start of the
  // argument, so 2LB does not also match 2B.
  if (StartsWith(arg, "S")) options.Northbound = false;
  // As after a source alone: N means North in every form of the command line.
  if (StartsWith(arg, "N")) options.Northbound = true;
  if (StartsWith(arg, "I")) options.LargeImage = true;
  if (StartsWith(arg, "K")) options.KeepOpen = true;
  if (StartsWith(arg, "H")) options.EqualiseHistogram = true;
  if (StartsWith(arg, "W")) options.Geostationary = true;
  if (StartsWith(arg, "B")) options.InputFilter = true;
  if (StartsWith(arg, "2B")) options.ChannelJpeg = false;
  if (StartsWith(arg, "2LB")) options.LuminanceFromIR = true;
  if (StartsWith(arg, "2F")) options.CropNoise = false;
  if (StartsWith(arg, "2HLS")) options.SecondColourMap = true;
  // C2 is looked for before C1, and C0 or a bare C turns sharpening off; C9 leaves Sharpen
  // unchanged.
  if (StartsWith(arg, "C")) {
    // C0, C1, C2 and C without a number are choices; C9 is none.
    if (arg.size() > 1 && std::isdigit(static_cast<unsigned char>(arg[1])) && arg[1] > '2')
      note = "option '" + argument + "' ignored: C takes no number but C0, C1 or C2";
    else
      options.Sharpen = Contains(arg, "C2") ? shSharpenMore : Contains(arg, "C1") ? shSharpen : shNone;
  }
  if (StartsWith(arg, "F")) {
    if (auto rate = WholeInteger(NumberPart(arg)); rate && !NegativeNumber(arg) &&
                                                   *rate >= MinBatchSampleRate &&
                                                   *rate <= MaxBatchSampleRate)
      options.SampleRate = *rate;
    else
      note = "option '" + argument + "'" + " ignored: F takes the assumed sampling rate in whole Hz, " +
             std::to_string(MinBatchSampleRate) + " .. " + std::to_string(MaxBatchSampleRate);
  }
  if (StartsWith(arg, "G")) {
    std::optional<float> accepted;
    if (auto gamma = WholeReal(NumberPart(arg)); gamma && !NegativeNumber(arg)) {
      // The range is tested on the float that would be stored, so rounding from double cannot
      // carry a value past a limit afterwards.
      const float single = float(*gamma);
      if (single >= MinGamma && single <= MaxGamma) accepted = single;
    }
    if (accepted)
      options.Gamma = *accepted;
    else
      note = "option '" + argument + "' ignored: G takes a gamma from 0.2 to 5.0";
  }
  if (StartsWith(arg, "M")) {
    // Unlike a bad F or G, a name that is not recognised still changes the option: the model from
    // the settings is replaced by smUnknown.
    options.SensorModel = Contains(arg, "NOAA15")   ? smNOAA15
                          : Contains(arg, "NOAA14") ? smNOAA14
                          : Contains(arg, "NOAA12") ? smNOAA12
                                                    : smUnknown;
    if (options.SensorModel == smUnknown)
      note = "option '" + argument + "'" +
             " names no sensor model (MNOAA12, MNOAA14 or MNOAA15): the model is unknown "
             "for this run";
  }
  // Position 0 means the argument begins with one of the letters; an empty argument gives npos and
  // is reported as unknown too.
  const bool known = arg.find_first_of("NSIKHWBCFGM") == 0 || StartsWith(arg, "2B") ||
                     StartsWith(arg, "2LB") || StartsWith(arg, "2F") || StartsWith(arg, "2HLS");
  if (!known)
    note = "option '" + argument + "'" +
           " ignored: not a batch option (N, S, I, K, H, W, B, 2B, 2LB, 2F, 2HLS, C, F, G, M)";
  return note;
}

std::vector<std::string> BatchCommandNotes(const TCommandLine& line) {
  std::vector<std::string> notes;
  if (line.Form != TCommandLineForm::Batch) return notes;
  const std::string extension = UpperCase(ExtractFileExt(line.Output));
  if (extension != "." && extension != ".BMP" && extension != ".JPG" && extension != ".PNG")
    notes.push_back("output name '" + line.Output +
                    "' writes no main picture: give it .bmp, .jpg or .png, or end it in \".\" "
                    "for the output format");
  // Only a scratch target: the notes do not depend on its values, and the run's options are built
  // by ProgramRunOptions.
  TRunOptions options;
  for (const std::string& argument : line.Options)
    if (std::string note = ApplyBatchOption(argument, options); !note.empty())
      notes.push_back(std::move(note));
  return notes;
}

TRunOptions ProgramRunOptions(const TRunOptions& fromSettings, const TCommandLine& line,
                              const TRunOptionsEdits& longOptions) {
  TRunOptions options = fromSettings;
  if (line.Form == TCommandLineForm::Batch) {
    options = BatchDefaults(options);
    for (const std::string& argument : line.Options) ApplyBatchOption(argument, options);
  }
  // ParseCommandLine sets this for the open form alone, so a batch run's N or S letter is not
  // overridden here.
  if (line.Northbound) options.Northbound = *line.Northbound;
  for (const TRunOptionsEdit& edit : longOptions) edit(options);
  return options;
}

std::string BatchCommandProblem(const TCommandLine& line) {
  if (line.Form == TCommandLineForm::Batch && line.Output.empty())
    return "the output name is empty: give a name such as pass. or pass.jpg";
  return {};
}
