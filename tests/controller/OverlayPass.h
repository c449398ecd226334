#pragma once

// A synthesized NOAA pass with the tracker's overlay for it, made once for
// the test binary.

#include <filesystem>

#include "ControllerFixture.h"
#include "TrackerOverlay.h"

namespace testsupport {

constexpr int OverlayPassMarkerLine = 50;

struct TOverlayPass {
  std::filesystem::path wave;           // pass.0612.wav: the stem is "pass"
  std::filesystem::path trackerFolder;  // passovl.bmp, passovl.txt
};

// 130 s (260 lines, minute markers starting on lines 50 and 170).
inline const TOverlayPass& OverlayPass() {
  static TempDir folder;
  static const TOverlayPass pass = [] {
    synth::Options options;
    options.Format = synth::Format::Noaa;
    options.Seconds = 130;
    options.MarkerLine = OverlayPassMarkerLine;
    const synth::Recording recording = synth::Synthesize(options);
    TOverlayPass made{folder / "pass.0612.wav", folder / "tracker"};
    std::filesystem::create_directories(made.trackerFolder);
    synth::WriteWave(made.wave, recording);
    synth::WriteTrackerOverlay(made.trackerFolder, made.wave,
                               synth::MakeTrackerOverlay(options, recording));
    return made;
  }();
  return pass;
}

}  // namespace testsupport
