#pragma once

// The orbitview-synth command line: GNU-style long options ("--seconds 900"
// or "--seconds=900"), one output file.

#include <filesystem>
#include <string>
#include <vector>

#include "Synth.h"

namespace synth {

struct Command {
  synth::Options Options;
  std::filesystem::path Output;  // empty with --explain alone
  std::filesystem::path OverlayFolder;  // --overlay: write the tracker's overlay files there
  bool Explain = false;
  bool Help = false;
  bool Version = false;
};

// args excludes the program name. Throws SynthError with a message that
// names the option for unknown options, missing or malformed values and a
// missing format or output. Value ranges are checked by Synthesize.
Command ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace synth
