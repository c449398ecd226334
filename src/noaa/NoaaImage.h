#pragma once

// Ownership of and row access to the 16-bit single-channel images NOAA
// processing works on (the working picture, its interpolated and smoothed
// copies).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vendor/ipl/ipl.h"

namespace noaa {

struct TImageRelease {
  void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using TImagePtr = std::unique_ptr<IplImage, TImageRelease>;

// A "GRAY" 16-bit unsigned image with 8-byte aligned rows; null when either
// size is below 1 or memory runs out.
TImagePtr CreateGrey16(int width, int height, bool zeroFill);
TImagePtr Clone(const IplImage& image);

inline uint16_t* Row16(IplImage& image, int row) {
  return reinterpret_cast<uint16_t*>(image.imageData + std::ptrdiff_t(row) * image.widthStep);
}
inline const uint16_t* Row16(const IplImage& image, int row) {
  return reinterpret_cast<const uint16_t*>(image.imageData + std::ptrdiff_t(row) * image.widthStep);
}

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
