// Image headers, pixel storage, regions of interest, copy and mirror.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vendor/ipl/IplInternal.h"
#include "vendor/ipl/ipl.h"

using namespace ipl_internal;

namespace {

// Pixel buffers start on a cache line so that whole-row loops begin aligned.
constexpr std::size_t kDataAlignment = 64;

// Returns null when memory runs out. The buffer comes from aligned_alloc, so it must be released
// with std::free, as iplDeallocate does, and not with delete.
uint8_t* AllocatePixels(int bytes) {
  // aligned_alloc expects a size that is a multiple of the alignment, so 100 bytes become 128.
  const std::size_t rounded = (std::size_t(bytes) + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
  return static_cast<uint8_t*>(std::aligned_alloc(kDataAlignment, rounded));
}

template <typename Pixel>
void FillPixels(IplImage* image, int value) {
  // Clamping before the narrowing cast stops wrap-around: for 8-bit pixels 300 gives 255, not 44,
  // and -5 gives 0.
  const Pixel v = Pixel(std::clamp(value, 0, MaxValue<Pixel>));
  for (int y = 0; y < image->height; ++y) {
    uint8_t* row = image->imageData + std::ptrdiff_t(y) * image->widthStep;
    std::memset(row, 0, std::size_t(image->widthStep));  // padding bytes too
    std::fill_n(reinterpret_cast<Pixel*>(row), image->width, v);
  }
}

// Relies on iplMirror having checked that both images are usable and share one shape; only the
// pixel columns move, not the row padding.
template <typename Pixel>
void MirrorRows(const IplImage* src, IplImage* dst, bool leftRight, bool topBottom) {
  const int h = src->height;
  const int w = src->width;
  // In one shared buffer a plain copy would overwrite pixels still to be read, so this path swaps
  // instead. Flipping rows and then columns gives the combined mirror.
  if (src->imageData == dst->imageData) {
    if (topBottom) {
      // Stopping at h / 2 swaps each pair once; with 5 rows, 0 and 4 then 1 and 3 change places
      // and row 2 stays.
      for (int y = 0; y < h / 2; ++y) std::swap_ranges(Row<Pixel>(dst, y), Row<Pixel>(dst, y) + w, Row<Pixel>(dst, h - 1 - y));
    }
    if (leftRight) {
      for (int y = 0; y < h; ++y) std::reverse(Row<Pixel>(dst, y), Row<Pixel>(dst, y) + w);
    }
    return;
  }
  for (int y = 0; y < h; ++y) {
    const Pixel* from = Row<Pixel>(src, y);
    Pixel* to = Row<Pixel>(dst, topBottom ? h - 1 - y : y);
    if (leftRight) {
      std::reverse_copy(from, from + w, to);
    } else {
      std::copy_n(from, w, to);
    }
  }
}

}  // namespace

IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, const char* /*colorModel*/,
                               const char* /*channelSeq*/, int dataOrder, int origin, int align,
                               int width, int height, IplROI* roi, IplImage* /*maskROI*/,
                               void* /*imageId*/, void* /*tileInfo*/) {
  if (nChannels != 1 || alphaChannel != 0 || BytesPerPixel(depth) == 0) return nullptr;
  if (dataOrder != IPL_DATA_ORDER_PIXEL || origin != IPL_ORIGIN_TL || align != IPL_ALIGN_QWORD) return nullptr;
  if (width < 1 || height < 1) return nullptr;
  const int rowBytes = AlignedRowBytes(width, depth);
  // The product is formed in 64 bits so that the int multiplication for imageSize below cannot
  // overflow.
  if (rowBytes == 0 || int64_t(rowBytes) * height > std::numeric_limits<int>::max()) return nullptr;

  auto* image = new (std::nothrow) IplImage;
  if (image == nullptr) return nullptr;
  image->depth = depth;
  image->width = width;
  image->height = height;
  // The pointer is stored, not copied. On the null returns above, the ROI still belongs to the
  // caller.
  image->roi = roi;
  image->widthStep = rowBytes;
  image->imageSize = rowBytes * height;
  return image;
}

void iplAllocateImage(IplImage* image, int doFill, int fillValue) {
  if (image == nullptr || image->imageSize <= 0) return;
  if (image->imageData == nullptr) {
    image->imageData = AllocatePixels(image->imageSize);
    // There is no return value, so a failed allocation shows only as imageData still being null.
    if (image->imageData == nullptr) return;
  }
  if (doFill != 0 && IsUsable(image)) {
    WithPixelType(image->depth, [&](auto pixel) { FillPixels<decltype(pixel)>(image, fillValue); });
  }
}

void iplDeallocate(IplImage* image, int flag) {
  if (image == nullptr) return;
  if ((flag & IPL_IMAGE_DATA) != 0) {
    std::free(image->imageData);
    image->imageData = nullptr;
  }
  if ((flag & IPL_IMAGE_ROI) != 0) {
    iplDeleteROI(image->roi);
    image->roi = nullptr;
  }
  // The header goes last because the steps above still read and clear its fields.
  if ((flag & IPL_IMAGE_HEADER) != 0) delete image;
}

IplImage* iplCloneImage(const IplImage* image) {
  if (image == nullptr) return nullptr;
  // This copies the source's pointers too; both are cleared next so that cleaning up a failed
  // clone cannot free the source's data or ROI.
  auto* clone = new (std::nothrow) IplImage(*image);
  if (clone == nullptr) return nullptr;
  clone->roi = nullptr;
  clone->imageData = nullptr;
  if (image->roi != nullptr) {
    clone->roi = new (std::nothrow) IplROI(*image->roi);
    if (clone->roi == nullptr) {
      delete clone;
      return nullptr;
    }
  }
  if (image->imageData != nullptr && image->imageSize > 0) {
    clone->imageData = AllocatePixels(image->imageSize);
    if (clone->imageData == nullptr) {
      // The clone may already own a ROI here, so all its parts are released, not just the header.
      iplDeallocate(clone, IPL_IMAGE_ALL);
      return nullptr;
    }
    std::memcpy(clone->imageData, image->imageData, std::size_t(image->imageSize));
  }
  return clone;
}

IplROI* iplCreateROI(int coi, int xOffset, int yOffset, int width, int height) {
  auto* roi = new (std::nothrow) IplROI;
  if (roi == nullptr) return nullptr;
  *roi = {coi, xOffset, yOffset, width, height};
  return roi;
}

void iplDeleteROI(IplROI* roi) { delete roi; }

void iplCopy(const IplImage* src, IplImage* dst) {
  Region from, to;
  if (!IsUsable(src) || !IsUsable(dst) || src->depth != dst->depth) return;
  if (!RegionOf(src, from) || !RegionOf(dst, to)) return;
  if (from.width != to.width || from.height != to.height) return;
  const int bpp = BytesPerPixel(src->depth);
  const std::size_t rowBytes = std::size_t(from.width) * bpp;
  for (int y = 0; y < from.height; ++y) {
    // Offsets are in bytes: x = 3 in a 16-bit image starts 6 bytes into the row.
    const uint8_t* s = src->imageData + std::ptrdiff_t(from.y + y) * src->widthStep + std::ptrdiff_t(from.x) * bpp;
    uint8_t* d = dst->imageData + std::ptrdiff_t(to.y + y) * dst->widthStep + std::ptrdiff_t(to.x) * bpp;
    // When src and dst are the same image each row is copied onto itself, which memmove permits
    // and memcpy does not.
    std::memmove(d, s, rowBytes);
  }
}

void iplMirror(const IplImage* src, IplImage* dst, int axis) {
  if (!IsUsable(src) || !IsUsable(dst) || !SameShape(src, dst)) return;
  if (axis != 0 && axis != 1 && axis != -1) return;
  // The in-place path of MirrorRows steps through the buffer with dst's stride alone, so both
  // headers must agree on it.
  if (src->imageData == dst->imageData && src->widthStep != dst->widthStep) return;
  const bool leftRight = axis != 0;
  // Axis -1 passes both tests, so it flips rows and columns, a half-turn of the picture.
  const bool topBottom = axis != 1;
  WithPixelType(src->depth, [&](auto pixel) { MirrorRows<decltype(pixel)>(src, dst, leftRight, topBottom); });
}

const char* iplLibraryVersion() { return "Orbitview image primitives 1.0"; }
