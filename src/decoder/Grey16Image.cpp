/*
 * Copies the top-left part of an image into a new one by narrowing the source's region of interest
 * for a single copy.
 */
#include "decoder/Grey16Image.h"

TIplImagePtr CropTopLeft(const IplImage& source, int width, int height) {
  if (width < 1 || height < 1 || width > source.width || height > source.height) return nullptr;
  TIplImagePtr result = CreateGrey16(width, height, false);
  if (!result) return nullptr;
  IplImage& src = const_cast<IplImage&>(source);  // the ROI is set only for the copy
  IplROI* const saved = src.roi;
  IplROI region{0, 0, 0, width, height};
  src.roi = &region;
  iplCopy(&src, result.get());
  // The region is a local, so the source must not keep pointing at it.
  src.roi = saved;
  return result;
}
