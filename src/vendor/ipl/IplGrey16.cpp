/*
 * Wraps the C-style image calls in owning pointers, turning a header left without pixel data into
 * null, and crops images inside their existing buffer.
 */
#include "vendor/ipl/IplGrey16.h"

#include <cstring>

#include "vendor/ipl/IplInternal.h"

TIplImagePtr CreateGrey16(int width, int height, bool zeroFill) {
  if (width < 1 || height < 1) return nullptr;
  TIplImagePtr image(iplCreateImageHeader(1, 0, IPL_DEPTH_16U, "GRAY", "GRAY",
                                          IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD,
                                          width, height, nullptr, nullptr, nullptr, nullptr));
  if (!image) return nullptr;
  iplAllocateImage(image.get(), zeroFill ? 1 : 0, 0);
  // The allocation call returns nothing, so a null data pointer is the sign of failure; leaving
  // here releases the header through the smart pointer.
  if (!image->imageData) return nullptr;
  return image;
}

int Grey16WidthStep(int width) { return ipl_internal::AlignedRowBytes(width, IPL_DEPTH_16U); }

TIplImagePtr CloneImage(const IplImage& image) {
  TIplImagePtr copy(iplCloneImage(&image));
  if (copy && !copy->imageData) return nullptr;
  return copy;
}

bool ShrinkToTopLeft(IplImage& image, int width, int height) {
  if (width < 1 || height < 1 || width > image.width || height > image.height || image.roi)
    return false;
  const int rowBytes = ipl_internal::AlignedRowBytes(width, image.depth);
  // Each row moves to a place at or before its own, so rows already moved
  // are never overwritten.
  if (rowBytes != image.widthStep) {
    const size_t used = size_t(width) * size_t(ipl_internal::BytesPerPixel(image.depth));
    // Row 0 already sits in place. Cutting 16-bit rows from 10 to 5 pixels changes the stride from
    // 24 to 16: row 1's 10 bytes move from 24 to 16, overlapping themselves, hence memmove.
    for (int row = 1; row < height; ++row)
      std::memmove(image.imageData + std::ptrdiff_t(row) * rowBytes,
                   image.imageData + std::ptrdiff_t(row) * image.widthStep, used);
  }
  image.width = width;
  image.height = height;
  // Updated only after the loop, which still needs the old stride to find the source rows.
  image.widthStep = rowBytes;
  image.imageSize = rowBytes * height;
  return true;
}
