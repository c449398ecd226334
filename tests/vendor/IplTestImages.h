/*
 * Single-channel 8-bit or 16-bit pictures are built and read back through one path: MakeImage
 * creates them zeroed, FromPixels and RandomImage fill them through Set, and Pixels reads them
 * through Get. These accessors ignore any ROI and check no bounds. CountTable bundles the vectors
 * behind an IplLUT with the pointer array that the histogram calls expect.
 */
#pragma once

// Small helpers for the image-primitive tests: owned images, pixel access by
// value, seeded random content and count tables.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "vendor/ipl/ipl.h"

namespace ipl_test {

struct ImageDeleter {
  // Frees the header, pixels and ROI together, so an ROI attached to an image belongs to it.
  void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using Image = std::unique_ptr<IplImage, ImageDeleter>;

inline Image MakeImage(int depth, int width, int height) {
  Image image(iplCreateImageHeader(1, 0, depth, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL,
                                   IPL_ALIGN_QWORD, width, height, nullptr, nullptr, nullptr, nullptr));
  // A refused header leaves the result null, which callers may test for.
  if (image) iplAllocateImage(image.get(), 1, 0);
  return image;
}

inline int Get(const IplImage* image, int x, int y) {
  // widthStep counts bytes, so the row is found before the cast to 16-bit pixels.
  const uint8_t* row = image->imageData + y * image->widthStep;
  return image->depth == IPL_DEPTH_8U ? row[x] : reinterpret_cast<const uint16_t*>(row)[x];
}

inline void Set(IplImage* image, int x, int y, int value) {
  uint8_t* row = image->imageData + y * image->widthStep;
  if (image->depth == IPL_DEPTH_8U) {
    // The value is cut to the depth, not saturated: 300 would be stored as 44.
    row[x] = uint8_t(value);
  } else {
    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value);
  }
}

inline int MaxOf(const IplImage* image) { return image->depth == IPL_DEPTH_8U ? 255 : 65535; }

// Pixels row by row.
inline std::vector<int> Pixels(const IplImage* image) {
  std::vector<int> values;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) values.push_back(Get(image, x, y));
  }
  return values;
}

// An image holding the given pixels, row by row.
inline Image FromPixels(int depth, int width, int height, const std::vector<int>& values) {
  Image image = MakeImage(depth, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) Set(image.get(), x, y, values[std::size_t(y) * width + x]);
  }
  return image;
}

inline Image RandomImage(int depth, int width, int height, std::mt19937& rng, int maxValue = -1) {
  Image image = MakeImage(depth, width, height);
  // A negative maxValue stands for the full range of the depth.
  std::uniform_int_distribution<int> value(0, maxValue >= 0 ? maxValue : MaxOf(image.get()));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) Set(image.get(), x, y, value(rng));
  }
  return image;
}

// A count table with keys 0, 1, ..., levels (one bin per value).
struct CountTable {
  std::vector<int> keys;
  std::vector<int> counts;
  IplLUT lut;
  IplLUT* table[1];

  // One more key than bins, since bin i needs keys[i + 1] as its upper end.
  explicit CountTable(int levels) : keys(std::size_t(levels) + 1), counts(std::size_t(levels), 0) {
    for (int i = 0; i <= levels; ++i) keys[std::size_t(i)] = i;
    lut.num = levels;
    lut.key = keys.data();
    lut.value = counts.data();
    table[0] = &lut;
  }
  // lut points into this object's vectors and table at its lut, so a copy would still refer to the
  // original.
  CountTable(const CountTable&) = delete;
  CountTable& operator=(const CountTable&) = delete;

  IplLUT** Luts() { return table; }
};

}  // namespace ipl_test
