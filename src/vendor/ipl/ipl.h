#pragma once

// Image primitives: single-channel 8- or 16-bit unsigned images with a row
// stride and an optional region of interest, and the operations the picture
// code needs (copy, zoom, decimate, mirror, convolution, histogram).
//
// Pixels are stored top row first; each row starts on an 8-byte boundary, so
// widthStep >= width * bytes per pixel. Callers read width, height, imageData
// and widthStep directly and set or clear roi themselves; an attached roi must
// come from iplCreateROI, since iplDeallocate(IPL_IMAGE_ALL) deletes it.
//
// Every operation checks its arguments first (null pointers, a depth or size
// that does not match, a ROI outside its image, a bad kernel or table) and
// then does nothing rather than read or write outside the images.

#include <cstdint>

constexpr int IPL_DEPTH_8U = 8;
constexpr int IPL_DEPTH_16U = 16;
constexpr int IPL_DATA_ORDER_PIXEL = 0;
constexpr int IPL_ORIGIN_TL = 0;
constexpr int IPL_ALIGN_QWORD = 8;
// iplDeallocate flags; they may be combined.
constexpr int IPL_IMAGE_HEADER = 1;
constexpr int IPL_IMAGE_DATA = 2;
constexpr int IPL_IMAGE_ROI = 4;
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
  IplROI* roi = nullptr;         // limits iplCopy, iplComputeHisto, iplHistoEqualize;
                                 // zoom, decimate, mirror and convolution use whole images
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
  int* factor = nullptr;     // not used
  int interpolateType = 0;   // not used: tables are always looked up by bin
};

// Returns null for an unsupported depth or a width or height below 1, and for
// anything but 1 channel, no alpha, pixel order, top-left origin and 8-byte
// alignment. The colour model, channel sequence, mask, id and tiling are not
// kept. A given roi is attached as it is.
IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, const char* colorModel,
                               const char* channelSeq, int dataOrder, int origin, int align,
                               int width, int height, IplROI* roi, IplImage* maskROI,
                               void* imageId, void* tileInfo);
// doFill 1 sets every pixel to fillValue (saturated to the depth; 0 here) and
// zeroes the row padding; 0 leaves the new data uninitialised. An image that
// already has data keeps its buffer (it may still be filled).
void iplAllocateImage(IplImage* image, int doFill, int fillValue);
// flag is a combination of IPL_IMAGE_HEADER, IPL_IMAGE_DATA and IPL_IMAGE_ROI;
// freed parts are cleared in the header. A null image is ignored.
void iplDeallocate(IplImage* image, int flag);
// New header, data and ROI with the same content; null for a null image.
IplImage* iplCloneImage(const IplImage* image);

// Stores the rectangle as given (always; null only when memory runs out).
// The operations that use it refuse a ROI that does not lie inside the image;
// an empty one (width or height 0) selects no pixels.
IplROI* iplCreateROI(int coi, int xOffset, int yOffset, int width, int height);
void iplDeleteROI(IplROI* roi);

// Copies the source's ROI (or the whole source) into the destination's ROI
// (or the whole destination); both rectangles must have the same size and
// the images the same depth.
void iplCopy(const IplImage* src, IplImage* dst);

// Resample src into dst; the factors are destination/source ratios
// (xDst/xSrc, yDst/ySrc). Zoom enlarges, decimate shrinks; both are the same
// resampler, accept any positive factors and fill the whole of dst.
// Destination pixel d (column or row) has its centre at d + 0.5 and takes the
// source value at s = (d + 0.5) * src / dst - 0.5 for that axis's factor,
// with s clamped to [0, source size - 1] and taps past the edge repeating the
// edge pixel. Factors 1/1 copy exactly. Interpolation per axis: linear
// (IPL_INTER_LINEAR) between the two samples around s; cubic
// (IPL_INTER_CUBIC) through the four samples around s with the Catmull-Rom
// kernel, which keeps constants and ramps. Results are rounded half up and
// saturated to the depth. src and dst must be different images of one depth.
void iplZoom(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc,
             int interpolate);
void iplDecimate(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc,
                 int interpolate);

// axis 0: top-bottom; 1: left-right; -1: both. src and dst may be the same
// image; otherwise they must have the same size and depth.
void iplMirror(const IplImage* src, IplImage* dst, int axis);

// Copies the weights. Null when a size is below 1 or above 1024, the anchor
// lies outside the kernel, nShiftR is outside 0 .. 31, the sum of |weights|
// exceeds 2^40 or values is null.
IplConvKernel* iplCreateConvKernel(int nCols, int nRows, int anchorX, int anchorY,
                                   const int* values, int nShiftR);
void iplDeleteConvKernel(IplConvKernel* kernel);
// out(x, y) = sum of values[r * nCols + c] * in(x + c - anchorX, y + r - anchorY)
// (weights not mirrored), shifted right arithmetically by nShiftR (no
// rounding), then saturated to the depth. Pixels beyond the picture edge
// repeat the nearest edge pixel, so a kernel whose weights sum to 1 << nShiftR
// keeps flat areas flat up to the border. src may equal dst (every output is
// computed from the unchanged source); otherwise both have the same size and
// depth. combineMethod 0: sum of the kernels' shifted results; no other
// method is supported.
void iplConvolve2D(const IplImage* src, IplImage* dst, IplConvKernel** kernels, int nKernels,
                   int combineMethod);

// Tables: luts[0] is used. Bin i counts the values v with key[i] <= v <
// key[i + 1]; keys must not decrease. With keys 0, 1, ..., num every value is
// its own bin and values of num or more are not counted.

// Clears the counts, then counts the values of the ROI (or the whole image).
void iplComputeHisto(const IplImage* src, IplLUT** luts);
// Remaps the values of src's ROI (or the whole image) into the same pixels
// of dst (which may be src): v -> round(max * C(v) / total), max = 255 or
// 65535 for the depth, C(v) = the sum of the counts of every bin up to and
// including v's bin (0 below key[0], total at or above key[num]), total = the
// sum of all counts; negative counts count as 0. With no counts at all the
// values are left as they are.
void iplHistoEqualize(const IplImage* src, IplImage* dst, IplLUT** luts);

// Library name and version, for the about box.
const char* iplLibraryVersion();
