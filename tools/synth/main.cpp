// orbitview-synth: writes a test recording of any of the eight formats.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "OrbitviewVersion.h"
#include "Synth.h"
#include "TrackerOverlay.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    const synth::Command cmd = synth::ParseCommandLine(args);
    if (cmd.Help) {
      std::fputs(synth::UsageText().c_str(), stdout);
      return 0;
    }
    if (cmd.Version) {
      std::printf("orbitview-synth %s\n", ORBITVIEW_VERSION);
      return 0;
    }
    const synth::Recording recording = synth::Synthesize(cmd.Options);
    if (cmd.Explain) std::fputs(synth::Explain(recording).c_str(), stdout);
    // The overlay and its folder are made first: a pass they cannot be made
    // for writes nothing.
    std::optional<synth::TrackerOverlay> overlay;
    if (!cmd.OverlayFolder.empty()) {
      overlay = synth::MakeTrackerOverlay(cmd.Options, recording);
      synth::MakeOverlayFolder(cmd.OverlayFolder);
    }
    if (!cmd.Output.empty()) synth::WriteWave(cmd.Output, recording);
    if (overlay) synth::WriteTrackerOverlay(cmd.OverlayFolder, cmd.Output, *overlay);
    return 0;
  } catch (const synth::SynthError& e) {
    std::fprintf(stderr, "orbitview-synth: %s\nTry 'orbitview-synth --help'.\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orbitview-synth: %s\n", e.what());
  }
  return 1;
}
