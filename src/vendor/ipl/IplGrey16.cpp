/*
 * Creates and copies images so that the caller gets either one with pixel data or null.
 */
#include "vendor/ipl/IplGrey16.h"

TIplImagePtr CreateGrey16(int width, int height, bool zeroFill) {
  if (width < 1 || height < 1) return nullptr;
  TIplImagePtr image(iplCreateImageHeader(1, 0, IPL_DEPTH_16U, "GRAY", "GRAY",
                                          IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD,
                                          width, height, nullptr, nullptr, nullptr, nullptr));
  if (!image) return nullptr;
  iplAllocateImage(image.get(), zeroFill ? 1 : 0, 0);
  // A failed allocation shows as missing pixel data; the smart pointer then releases the header.
  if (!image->imageData) return nullptr;
  return image;
}

TIplImagePtr CloneImage(const IplImage& image) {
  TIplImagePtr copy(iplCloneImage(&image));
  if (copy && !copy->imageData) return nullptr;
  return copy;
}
