#include "decoder/Grey16Image.h"

TIplImagePtr CreateGrey16(int width, int height, bool zeroFill) {
  if (width < 1 || height < 1) return nullptr;
  TIplImagePtr image(iplCreateImageHeader(1, 0, IPL_DEPTH_16U, "GRAY", "GRAY",
                                          IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD,
                                          width, height, nullptr, nullptr, nullptr, nullptr));
  if (!image) return nullptr;
  iplAllocateImage(image.get(), zeroFill ? 1 : 0, 0);
  if (!image->imageData) return nullptr;
  return image;
}

TIplImagePtr CloneImage(const IplImage& image) { return TIplImagePtr(iplCloneImage(&image)); }

TIplImagePtr CropTopLeft(const IplImage& source, int width, int height) {
  if (width < 1 || height < 1 || width > source.width || height > source.height) return nullptr;
  TIplImagePtr result = CreateGrey16(width, height, false);
  if (!result) return nullptr;
  IplImage& src = const_cast<IplImage&>(source);  // the ROI is set only for the copy
  IplROI* const saved = src.roi;
  IplROI region{0, 0, 0, width, height};
  src.roi = &region;
  iplCopy(&src, result.get());
  src.roi = saved;
  return result;
}
