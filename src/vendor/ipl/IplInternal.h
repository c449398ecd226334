#pragma once

// Helpers shared by the image primitives: argument checks, row access and
// dispatch on the pixel type. Not part of the public interface.

#include <cstdint>
#include <cstring>
#include <limits>

#include "vendor/ipl/ipl.h"

namespace ipl_internal {

// A rectangle of an image in pixels; always inside the image when produced
// by RegionOf.
struct Region {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

inline int BytesPerPixel(int depth) {
  return depth == IPL_DEPTH_8U ? 1 : depth == IPL_DEPTH_16U ? 2 : 0;
}

// Row stride for width pixels of the depth, rounded up to 8 bytes; 0 when it
// does not fit an int.
inline int AlignedRowBytes(int width, int depth) {
  const int64_t bytes = int64_t(width) * BytesPerPixel(depth);
  const int64_t aligned = (bytes + IPL_ALIGN_QWORD - 1) / IPL_ALIGN_QWORD * IPL_ALIGN_QWORD;
  return aligned > std::numeric_limits<int>::max() ? 0 : int(aligned);
}

// True when the image can be read and written: one channel of a supported
// depth, data present, and a stride and size that hold width x height pixels.
inline bool IsUsable(const IplImage* image) {
  if (image == nullptr || image->imageData == nullptr || image->nChannels != 1) return false;
  const int bpp = BytesPerPixel(image->depth);
  if (bpp == 0 || image->width < 1 || image->height < 1) return false;
  if (int64_t(image->widthStep) < int64_t(image->width) * bpp) return false;
  return int64_t(image->widthStep) * image->height <= int64_t(image->imageSize);
}

inline bool SameShape(const IplImage* a, const IplImage* b) {
  return a->depth == b->depth && a->width == b->width && a->height == b->height;
}

// The image's ROI, or the whole image without one. False when the ROI does
// not lie inside the image (callers then refuse to work).
inline bool RegionOf(const IplImage* image, Region& region) {
  const IplROI* roi = image->roi;
  if (roi == nullptr) {
    region = {0, 0, image->width, image->height};
    return true;
  }
  if (roi->xOffset < 0 || roi->yOffset < 0 || roi->width < 0 || roi->height < 0) return false;
  if (int64_t(roi->xOffset) + roi->width > image->width) return false;
  if (int64_t(roi->yOffset) + roi->height > image->height) return false;
  region = {roi->xOffset, roi->yOffset, roi->width, roi->height};
  return true;
}

template <typename Pixel>
Pixel* Row(const IplImage* image, int y) {
  return reinterpret_cast<Pixel*>(image->imageData + std::ptrdiff_t(y) * image->widthStep);
}

template <typename Pixel>
constexpr int MaxValue = std::numeric_limits<Pixel>::max();

// Calls action(Pixel{}) with the pixel type of the depth (8 or 16 bits).
template <typename Action>
void WithPixelType(int depth, Action&& action) {
  if (depth == IPL_DEPTH_8U) {
    action(uint8_t{});
  } else if (depth == IPL_DEPTH_16U) {
    action(uint16_t{});
  }
}

}  // namespace ipl_internal
