#pragma once

// The program's command line: which form it takes, and the option letters of
// a batch run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The option values of one batch run, starting from the batch defaults.
// Values never reach the persisted settings.
struct TBatchOptions {
  bool Northbound = true;
  bool ChannelJpeg = true;    // channel pictures as JPEG (else BMP)
  bool LargeImage = false;
  bool EqualiseHistogram = false;
  bool CropNoise = true;
  bool LuminanceFromIR = false;
  bool Geostationary = false;
  bool TapeInput = false;
  bool InputFilter = false;
  bool KeepOpen = false;
  bool SecondColourMap = false;          // 2HLS: the second colour map, when there are two
  std::optional<int32_t> Sharpen;        // 0 .. 2
  std::optional<int32_t> RXSampleRate;   // Hz, 10925 .. 11125
  std::optional<float> Gamma;            // 0.2 .. 5.0
  std::optional<int32_t> SensorModel;    // 0 unknown, 1 NOAA 12, 2 NOAA 14, 3 NOAA 15
};

// Applies one option argument: upper-cased, it is tested against every
// option in turn, and each whose letters start the argument applies
// (SOUTH applies S; 2LB applies only 2LB). Malformed or out-of-range F and
// G values are ignored. Returns what the user should know when the argument
// does not do what it seems to ask (no option of that letter, a value out of
// range, no sensor model named), naming it and what is allowed; "" otherwise.
std::string ApplyBatchOption(const std::string& argument, TBatchOptions& options);

// What the user should know about a batch command line before it runs (none
// for the other forms): an output name whose extension no main picture is
// written under, then ApplyBatchOption's notes in argument order.
std::vector<std::string> BatchCommandNotes(const std::vector<std::string>& args);
