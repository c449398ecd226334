#pragma once

// Image primitives: single-channel 8- or 16-bit unsigned images with a row
// stride and an optional region of interest, and the operations the picture
// code needs (copy, zoom, decimate, mirror, convolution, histogram).
//
// Pixels are stored top row first; each row starts on an 8-byte boundary, so
// widthStep >= width * bytes per pixel. Callers read width, height, imageData
// and widthStep directly and set or clear roi themselves.

#include <cstdint>

constexpr int IPL_DEPTH_8U = 8;
constexpr int IPL_DEPTH_16U = 16;
constexpr int IPL_DATA_ORDER_PIXEL = 0;
constexpr int IPL_ORIGIN_TL = 0;
constexpr int IPL_ALIGN_QWORD = 8;
constexpr int IPL_IMAGE_ALL = 31;  // iplDeallocate: header, data and ROI

constexpr int IPL_INTER_LINEAR = 1;
constexpr int IPL_INTER_CUBIC = 2;

struct IplROI {
  int coi = 0;  // channel of interest, always 0 here
  int xOffset = 0;
  int yOffset = 0;
  int width = 0;
  int height = 0;
};

struct IplImage {
  int nChannels = 1;
  int depth = IPL_DEPTH_8U;      // IPL_DEPTH_8U or IPL_DEPTH_16U
  int origin = IPL_ORIGIN_TL;
  int align = IPL_ALIGN_QWORD;
  int width = 0;                 // pixels
  int height = 0;                // rows
  IplROI* roi = nullptr;         // limits iplCopy, iplComputeHisto, iplHistoEqualize
  int widthStep = 0;             // bytes from one row to the next
  int imageSize = 0;             // bytes of pixel data (widthStep * height)
  uint8_t* imageData = nullptr;  // null until iplAllocateImage
};

struct IplConvKernel {
  int nCols = 0;
  int nRows = 0;
  int anchorX = 0;
  int anchorY = 0;
  int* values = nullptr;  // nCols * nRows weights, row by row
  int nShiftR = 0;        // right shift applied to the weighted sum
};

// Histogram table: num keys 0 .. num-1 plus one end key (num + 1 keys in
// all) and num counts. iplComputeHisto fills value[]; iplHistoEqualize reads
// it (the caller may modify the counts in between).
struct IplLUT {
  int num = 0;
  int* key = nullptr;
  int* value = nullptr;
  int* factor = nullptr;
  int interpolateType = 0;
};

// Returns null for an unsupported depth or a width or height below 1.
IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, const char* colorModel,
                               const char* channelSeq, int dataOrder, int origin, int align,
                               int width, int height, IplROI* roi, IplImage* maskROI,
                               void* imageId, void* tileInfo);
// doFill 1 fills every byte with fillValue (0 here); 0 leaves the data as it is.
void iplAllocateImage(IplImage* image, int doFill, int fillValue);
void iplDeallocate(IplImage* image, int flag);
IplImage* iplCloneImage(const IplImage* image);

IplROI* iplCreateROI(int coi, int xOffset, int yOffset, int width, int height);
void iplDeleteROI(IplROI* roi);

// Copies the source's ROI (or the whole source) into the destination, which
// has the ROI's size.
void iplCopy(const IplImage* src, IplImage* dst);

// Resample src into dst; the factors are destination/source ratios
// (xDst/xSrc, yDst/ySrc). Zoom enlarges, decimate shrinks; both fill dst.
void iplZoom(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc,
             int interpolate);
void iplDecimate(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc,
                 int interpolate);

// axis 0: top-bottom; 1: left-right; -1: both. src and dst may be the same image.
void iplMirror(const IplImage* src, IplImage* dst, int axis);

IplConvKernel* iplCreateConvKernel(int nCols, int nRows, int anchorX, int anchorY,
                                   const int* values, int nShiftR);
void iplDeleteConvKernel(IplConvKernel* kernel);
// Weighted sum of the neighbourhood, shifted right and saturated to the
// depth. src may equal dst. combineMethod 0: sum of the kernels' results.
void iplConvolve2D(const IplImage* src, IplImage* dst, IplConvKernel** kernels, int nKernels,
                   int combineMethod);

void iplComputeHisto(const IplImage* src, IplLUT** luts);
void iplHistoEqualize(const IplImage* src, IplImage* dst, IplLUT** luts);

// Library name and version, for the about box.
const char* iplLibraryVersion();
