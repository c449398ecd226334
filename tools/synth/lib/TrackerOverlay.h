#pragma once

// The pass tracker's overlay for a synthesized NOAA pass: an 8-bit palette
// BMP whose index-13 pixels trace a grid and index-15 pixels a "coastline",
// and a caption text file, named as the tracker names them (stem + "ovl.bmp",
// stem + "ovl.txt").
//
// Frame (as a tracker lays out its overlay over the channel pictures):
// - column c covers word c of the channel A half-line and word 1040 + c of
//   the channel B half (a decoded line starts at the first sync pulse, 4
//   words in, which the horizontal offset 4 makes up); the overlay is 1040
//   columns wide, as the channel pictures are;
// - row r covers transmission line r - Lead, where Lead (1 .. 120) puts the
//   lines on which a minute marker starts on rows 0, 120, 240, ...: the
//   overlay starts up to a minute before the recording.
// Grid: the minute rows across both image areas, and every 101st image
// column (scene columns 0, 101, ...) over all rows that carry the scene.
// Coastline: the scene pixels of the checkerboard where a bright square meets
// a dark one (only for the built-in scene).

#include <filesystem>
#include <string>
#include <vector>

#include "Synth.h"

namespace synth {

constexpr int OverlayGridIndex = 13;
constexpr int OverlayCoastIndex = 15;

struct TrackerOverlay {
  int Lead = 0;                 // overlay row of transmission line 0
  Image Pixels;                 // palette indices: 0 none, 13 grid, 15 coastline
  std::string Caption;          // lines ended by CR LF
};

// Throws SynthError unless the recording is NOAA.
TrackerOverlay MakeTrackerOverlay(const Options& options, const Recording& recording);

// Makes the overlay folder, with any missing parents, as a tracker's results
// folder would be made before its first pass. Throws SynthError naming the
// folder and the reason when it cannot be made (a file in the way, no
// permission); called before anything is written, so nothing is left then.
void MakeOverlayFolder(const std::filesystem::path& folder);

// The tracker's two files in folder for a recording named like `wave`
// (stem: its name up to the first "."). Throws SynthError naming the file
// and the reason when one cannot be written.
void WriteTrackerOverlay(const std::filesystem::path& folder, const std::filesystem::path& wave,
                         const TrackerOverlay& overlay);

// The 8-bit BMP bytes (256-entry palette: index i grey i, except 13 red and
// 15 yellow as a tracker shows them).
std::vector<uint8_t> EncodeOverlayBmp(const Image& pixels);

}  // namespace synth
