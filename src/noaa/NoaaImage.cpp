/*
 * Clips a rectangle to an image; one lying wholly outside comes out empty, never with a negative
 * size.
 */
#include "noaa/NoaaImage.h"

#include <algorithm>

namespace noaa {

TRegion ClipRegion(const TRegion& region, int width, int height) {
  TRegion r;
  r.Left = std::clamp(region.Left, 0, width);
  r.Right = std::clamp(region.Right, r.Left, width);
  r.Top = std::clamp(region.Top, 0, height);
  r.Bottom = std::clamp(region.Bottom, r.Top, height);
  return r;
}

}  // namespace noaa
