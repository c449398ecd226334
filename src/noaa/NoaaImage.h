#pragma once

// Regions of the 16-bit images NOAA processing works on (the working
// picture, its interpolated and smoothed copies).

#include "vendor/ipl/IplGrey16.h"

namespace noaa {

// A rectangle of an image: columns Left .. Right - 1, rows Top .. Bottom - 1.
struct TRegion {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// The part of region that lies inside a width x height image.
TRegion ClipRegion(const TRegion& region, int width, int height);

}  // namespace noaa
