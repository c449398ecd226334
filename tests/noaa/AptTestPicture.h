#pragma once

// Raw NOAA APT pictures built in code for the NOAA processing tests: every
// row one transmitted line of 2080 words with the standard layout, on the
// decoder's raw scale (raw = zero + gain x 64 x level for a video level
// 0 .. 255, so the calibrated picture reads 64 x level), with exactly known
// wedges, space views, minute markers, pictures and noise.
//
//   words     channel A                 words      channel B
//   0 .. 38   sync A                    1040..1078 sync B: 4 black, 7 x (3 white, 2 black)
//   39 .. 85  space A, minute markers   1079..1125 space B, minute markers
//   86 .. 994 image A (909 words)       1126..2034 image B (909 words)
//   995..1039 telemetry A               2035..2079 telemetry B
//
// With this layout the channel B sync search finds P = 1041.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "noaa/NoaaImage.h"

namespace noaatest {

constexpr int LineWords = 2080;
constexpr int ImageWords = 909;
constexpr int ImageAStartWord = 86;
constexpr int ImageBStartWord = 1126;
constexpr int SyncBStartWord = 1040;
// P that FindSyncB gives for an unshifted line of this layout.
constexpr int NominalSyncPosition = 1041;

struct TAptScene {
  int Rows = 1000;
  int Width = LineWords;  // raw columns; other widths resample the 2080 words (linear)
  // The line content is moved right by this many words as one continuous
  // stream (negative: left), as a decoder that started a line late would give.
  int Offset = 0;
  int FrameLine = 0;   // row on which wedge 1 starts
  int MarkerLine = 0;  // row on which a minute marker starts: 2 black rows, then 2 white
  bool MinuteMarkers = true;
  std::function<double(int row)> Zero = [](int) { return 2000.0; };  // raw zero level
  std::function<double(int row)> Gain = [](int) { return 1.3; };     // raw per calibrated unit
  // Space view levels (0 .. 255) by row.
  std::function<double(int row)> SpaceA = [](int) { return 10.0; };  // a visible channel A
  std::function<double(int row)> SpaceB = [](int) { return 248.0; };
  // Wedge 1 .. 16 levels (index 0 = wedge 1), by row so a sensor switch can
  // change channel A's.
  std::function<std::array<double, 16>(int row)> WedgesA;
  std::function<std::array<double, 16>(int row)> WedgesB;
  // Image levels by row and image column 0 .. 908.
  std::function<double(int row, int column)> ImageA = [](int, int c) { return 40.0 + c * 0.2; };
  std::function<double(int row, int column)> ImageB = [](int r, int) { return 120.0 + (r % 50); };
  // Standard deviation of Gaussian noise added to every raw sample of a row,
  // raw units; and per word, to noise only some stretches.
  std::function<double(int row, int word)> Noise = [](int, int) { return 0.0; };
  uint32_t Seed = 1;

  // Sync A and B words of a line (levels 0 or 255), -1 elsewhere.
  static int SyncLevel(int word);
};

// Grey-scale wedges 1 .. 8 at 32 n - 1, wedge 9 black, thermometer wedges
// from the given 10-bit counts, the patch wedge, the back-scan view and the
// channel identification wedge 16.
std::array<double, 16> StandardWedges(std::array<int, 4> prtCounts, double backScan,
                                      int identificationWedge);

// The level (0 .. 255) of word w of row y of the scene, before the offset.
double SceneLevel(const TAptScene& scene, int row, int word);

TIplImagePtr BuildRawPicture(const TAptScene& scene);

// A 2080-word raw picture with each column's value given, the same in every row.
TIplImagePtr PictureWithProfile(const std::vector<int32_t>& profile, int rows);

}  // namespace noaatest
