#include "noaa/NoaaImage.h"

#include <algorithm>

namespace noaa {

TImagePtr CreateGrey16(int width, int height, bool zeroFill) {
  if (width < 1 || height < 1) return nullptr;
  TImagePtr image(iplCreateImageHeader(1, 0, IPL_DEPTH_16U, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL,
                                       IPL_ORIGIN_TL, IPL_ALIGN_QWORD, width, height, nullptr,
                                       nullptr, nullptr, nullptr));
  if (!image) return nullptr;
  iplAllocateImage(image.get(), zeroFill ? 1 : 0, 0);
  if (!image->imageData) return nullptr;
  return image;
}

TImagePtr Clone(const IplImage& image) {
  TImagePtr copy(iplCloneImage(&image));
  if (copy && !copy->imageData) return nullptr;
  return copy;
}

TRegion ClipRegion(const TRegion& region, int width, int height) {
  TRegion r;
  r.Left = std::clamp(region.Left, 0, width);
  r.Right = std::clamp(region.Right, r.Left, width);
  r.Top = std::clamp(region.Top, 0, height);
  r.Bottom = std::clamp(region.Bottom, r.Top, height);
  return r;
}

}  // namespace noaa
