#pragma once

// Ownership of, and row access to, the 16-bit single-channel images the
// decoder and NOAA processing work on.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vendor/ipl/ipl.h"

struct TIplImageRelease {
  void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using TIplImagePtr = std::unique_ptr<IplImage, TIplImageRelease>;

// A "GRAY" 16-bit unsigned image with 8-byte aligned rows, zero filled when
// asked; null when either size is below 1 or memory runs out.
TIplImagePtr CreateGrey16(int width, int height, bool zeroFill);
// Bytes from one row to the next in such an image of this width (>= 1).
int Grey16WidthStep(int width);
// An independent copy; null when memory runs out.
TIplImagePtr CloneImage(const IplImage& image);
// Keeps only the top-left width x height of an image without a region of
// interest, in its own storage: the rows are packed to the new width's
// aligned stride (a copy would need both images at once). False, and the
// image unchanged, when either size is below 1 or exceeds the image's.
bool ShrinkToTopLeft(IplImage& image, int width, int height);

inline uint16_t* Row16(IplImage& image, int row) {
  return reinterpret_cast<uint16_t*>(image.imageData + std::ptrdiff_t(row) * image.widthStep);
}
inline const uint16_t* Row16(const IplImage& image, int row) {
  return reinterpret_cast<const uint16_t*>(image.imageData + std::ptrdiff_t(row) * image.widthStep);
}
