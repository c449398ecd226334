#pragma once

// Ownership and small operations for the decoder's 16-bit single-channel
// images (the raw picture and the working copies of picture finishing).

#include <cstdint>
#include <memory>

#include "vendor/ipl/ipl.h"

struct TIplImageRelease {
  void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using TIplImagePtr = std::unique_ptr<IplImage, TIplImageRelease>;

// A "GRAY" 16-bit unsigned image, rows 8-byte aligned, zero filled when
// asked; null when either size is below 1.
TIplImagePtr CreateGrey16(int width, int height, bool zeroFill);
TIplImagePtr CloneImage(const IplImage& image);

// A new image holding the top-left width x height region of the source
// (whose region of interest is left cleared); null when either size is below
// 1 or exceeds the source.
TIplImagePtr CropTopLeft(const IplImage& source, int width, int height);

inline uint16_t* Row16(IplImage& image, int row) {
  return reinterpret_cast<uint16_t*>(image.imageData + std::ptrdiff_t(row) * image.widthStep);
}
inline const uint16_t* Row16(const IplImage& image, int row) {
  return reinterpret_cast<const uint16_t*>(image.imageData + std::ptrdiff_t(row) * image.widthStep);
}
