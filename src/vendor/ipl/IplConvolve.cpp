// 2-D convolution with integer weights, right shift and saturation, computed
// exactly: in single precision when one kernel's partial sums all stay below
// 2^24 (every picture-finishing kernel), otherwise in 32- or 64-bit integers.
//
// The source rows a kernel reaches are kept, widened to the accumulator type
// and padded by repeating the edge pixels, in a ring of scratch rows. Output
// row y needs source rows up to y + (rows below the anchor) only, which are
// loaded before row y is written, so src == dst works without a copy of the
// whole picture.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "vendor/ipl/IplInternal.h"
#include "vendor/ipl/ipl.h"

using namespace ipl_internal;

namespace {

// Kernels with more columns or rows than this are refused: far beyond any
// use, and it bounds the scratch rows and the overflow bound below.
constexpr int kMaxKernelSide = 1024;
// Largest sum of |weights| accepted: with 16-bit pixels the 64-bit
// accumulator then cannot overflow.
constexpr int64_t kMaxAbsWeightSum = int64_t(1) << 40;
// Largest |weighted sum| of all kernels together that the 64-bit path takes.
constexpr int64_t kMaxBound = int64_t(1) << 62;

struct Tap {
  int dy;      // source row offset from the output row
  int dx;      // source column offset from the output column
  int weight;
};

struct PreparedKernel {
  std::vector<Tap> taps;  // zero weights dropped
  int shift = 0;
};

// Offsets the kernels reach around the output pixel, all >= 0.
struct Reach {
  int up = 0;
  int down = 0;
  int left = 0;
  int right = 0;
};

bool IsValidShape(int nCols, int nRows, int anchorX, int anchorY, int nShiftR) {
  if (nCols < 1 || nRows < 1 || nCols > kMaxKernelSide || nRows > kMaxKernelSide) return false;
  if (anchorX < 0 || anchorX >= nCols || anchorY < 0 || anchorY >= nRows) return false;
  return nShiftR >= 0 && nShiftR <= 31;
}

int64_t AbsWeightSum(const int* values, int count) {
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += std::abs(int64_t(values[i]));
  return sum;
}

bool IsValidKernel(const IplConvKernel* k) {
  return k != nullptr && k->values != nullptr && IsValidShape(k->nCols, k->nRows, k->anchorX, k->anchorY, k->nShiftR) &&
         AbsWeightSum(k->values, k->nCols * k->nRows) <= kMaxAbsWeightSum;
}

PreparedKernel Prepare(const IplConvKernel* k, Reach& reach) {
  PreparedKernel prepared;
  prepared.shift = k->nShiftR;
  reach.up = std::max(reach.up, k->anchorY);
  reach.down = std::max(reach.down, k->nRows - 1 - k->anchorY);
  reach.left = std::max(reach.left, k->anchorX);
  reach.right = std::max(reach.right, k->nCols - 1 - k->anchorX);
  for (int r = 0; r < k->nRows; ++r) {
    for (int c = 0; c < k->nCols; ++c) {
      const int w = k->values[r * k->nCols + c];
      if (w != 0) prepared.taps.push_back({r - k->anchorY, c - k->anchorX, w});
    }
  }
  return prepared;
}

// Scratch rows of the source, widened and padded; slot of logical row j is
// j mod size. Padded column p holds source column clamp(p - reach.left).
template <typename Acc>
class RowRing {
public:
  RowRing(int width, const Reach& reach)
      : width_(width), left_(reach.left), right_(reach.right), slots_(reach.up + reach.down + 1),
        stride_(std::size_t(reach.left) + width + reach.right), data_(stride_ * slots_) {}

  template <typename Pixel>
  void Load(const IplImage* src, int j) {
    const Pixel* in = Row<Pixel>(src, std::clamp(j, 0, src->height - 1));
    Acc* row = Slot(j);
    std::fill_n(row, left_, Acc(in[0]));
    Acc* body = row + left_;
    for (int x = 0; x < width_; ++x) body[x] = Acc(in[x]);
    std::fill_n(body + width_, right_, Acc(in[width_ - 1]));
  }

  // Pointer to the pixel of output column 0 shifted by dx, in row j.
  const Acc* At(int j, int dx) const { return data_.data() + Offset(j) + left_ + dx; }

private:
  Acc* Slot(int j) { return data_.data() + Offset(j); }
  std::size_t Offset(int j) const { return std::size_t(((j % slots_) + slots_) % slots_) * stride_; }

  int width_;
  int left_;
  int right_;
  int slots_;
  std::size_t stride_;
  std::vector<Acc> data_;
};

// Columns worked on at once: the sums of one stretch stay in L1 cache while
// every tap adds to them.
constexpr int kChunk = 512;

// Adds Taps weighted rows to sum in one pass, so the sums are loaded and
// stored once per group of taps rather than once per tap.
template <typename Acc, int Taps>
void AddTaps(Acc* sum, const Acc* const* in, const Acc* weight, int n) {
  for (int i = 0; i < n; ++i) {
    Acc s = sum[i];
    for (int k = 0; k < Taps; ++k) s += weight[k] * in[k][i];
    sum[i] = s;
  }
}

// sum[i] = weighted sum for output column x0 + i, shifted by the kernel's shift.
template <typename Acc>
void AccumulateKernel(const RowRing<Acc>& ring, const PreparedKernel& kernel, int y, int x0, int n, Acc* sum) {
  constexpr int kGroup = 4;
  std::fill_n(sum, n, Acc(0));
  const std::size_t count = kernel.taps.size();
  for (std::size_t t = 0; t < count; t += kGroup) {
    const Acc* in[kGroup];
    Acc weight[kGroup];
    const int group = int(std::min<std::size_t>(kGroup, count - t));
    for (int k = 0; k < group; ++k) {
      const Tap& tap = kernel.taps[t + std::size_t(k)];
      in[k] = ring.At(y + tap.dy, x0 + tap.dx);
      weight[k] = Acc(tap.weight);
    }
    switch (group) {
      case 4: AddTaps<Acc, 4>(sum, in, weight, n); break;
      case 3: AddTaps<Acc, 3>(sum, in, weight, n); break;
      case 2: AddTaps<Acc, 2>(sum, in, weight, n); break;
      default: AddTaps<Acc, 1>(sum, in, weight, n); break;
    }
  }
  if constexpr (std::is_floating_point_v<Acc>) {
    // Exact scaling by a power of two; the truncation in StoreSaturated then
    // equals the shift for sums >= 0, and negative sums saturate to 0 either way.
    const Acc scale = std::ldexp(Acc(1), -kernel.shift);
    for (int i = 0; i < n; ++i) sum[i] *= scale;
  } else {
    // Arithmetic shift: a negative sum stays negative and saturates to 0.
    const int shift = kernel.shift;
    for (int i = 0; i < n; ++i) sum[i] >>= shift;
  }
}

template <typename Pixel, typename Acc>
void StoreSaturated(const Acc* sum, int n, Pixel* out) {
  using Whole = std::conditional_t<std::is_floating_point_v<Acc>, int32_t, Acc>;
  for (int i = 0; i < n; ++i) out[i] = Pixel(std::min<Whole>(std::max<Whole>(Whole(sum[i]), 0), MaxValue<Pixel>));
}

template <typename Pixel, typename Acc>
void Convolve(const IplImage* src, IplImage* dst, const std::vector<PreparedKernel>& kernels, const Reach& reach) {
  const int w = src->width;
  const int h = src->height;
  RowRing<Acc> ring(w, reach);
  Acc total[kChunk];
  Acc part[kChunk];
  for (int j = -reach.up; j < reach.down; ++j) ring.template Load<Pixel>(src, j);
  for (int y = 0; y < h; ++y) {
    ring.template Load<Pixel>(src, y + reach.down);
    Pixel* out = Row<Pixel>(dst, y);
    for (int x0 = 0; x0 < w; x0 += kChunk) {
      const int n = std::min(kChunk, w - x0);
      AccumulateKernel(ring, kernels[0], y, x0, n, total);
      for (std::size_t k = 1; k < kernels.size(); ++k) {
        AccumulateKernel(ring, kernels[k], y, x0, n, part);
        for (int i = 0; i < n; ++i) total[i] += part[i];
      }
      StoreSaturated(total, n, out + x0);
    }
  }
}

}  // namespace

IplConvKernel* iplCreateConvKernel(int nCols, int nRows, int anchorX, int anchorY, const int* values, int nShiftR) {
  if (values == nullptr || !IsValidShape(nCols, nRows, anchorX, anchorY, nShiftR)) return nullptr;
  if (AbsWeightSum(values, nCols * nRows) > kMaxAbsWeightSum) return nullptr;

  auto* kernel = new (std::nothrow) IplConvKernel;
  if (kernel == nullptr) return nullptr;
  *kernel = {nCols, nRows, anchorX, anchorY, nullptr, nShiftR};
  kernel->values = new (std::nothrow) int[std::size_t(nCols) * nRows];
  if (kernel->values == nullptr) {
    delete kernel;
    return nullptr;
  }
  std::copy_n(values, std::size_t(nCols) * nRows, kernel->values);
  return kernel;
}

void iplDeleteConvKernel(IplConvKernel* kernel) {
  if (kernel == nullptr) return;
  delete[] kernel->values;
  delete kernel;
}

void iplConvolve2D(const IplImage* src, IplImage* dst, IplConvKernel** kernels, int nKernels, int combineMethod) {
  if (combineMethod != 0 || kernels == nullptr || nKernels < 1) return;
  if (!IsUsable(src) || !IsUsable(dst) || !SameShape(src, dst)) return;
  if (src->imageData == dst->imageData && src->widthStep != dst->widthStep) return;

  Reach reach;
  std::vector<PreparedKernel> prepared;
  int64_t bound = 0;  // largest |sum| any output can reach before shifting
  const int64_t maxPixel = src->depth == IPL_DEPTH_8U ? MaxValue<uint8_t> : MaxValue<uint16_t>;
  for (int i = 0; i < nKernels; ++i) {
    const IplConvKernel* k = kernels[i];
    if (!IsValidKernel(k)) return;
    bound += AbsWeightSum(k->values, k->nCols * k->nRows) * maxPixel;
    if (bound > kMaxBound) return;
    prepared.push_back(Prepare(k, reach));
  }
  // Single precision holds every partial sum exactly below 2^24, and its
  // multiplies vectorise where 32-bit integer ones need SSE4.1.
  const bool exactInFloat = nKernels == 1 && bound <= (int64_t(1) << 24);
  const bool narrow = bound <= std::numeric_limits<int32_t>::max();

  WithPixelType(src->depth, [&](auto pixel) {
    using Pixel = decltype(pixel);
    if (exactInFloat) {
      Convolve<Pixel, float>(src, dst, prepared, reach);
    } else if (narrow) {
      Convolve<Pixel, int32_t>(src, dst, prepared, reach);
    } else {
      Convolve<Pixel, int64_t>(src, dst, prepared, reach);
    }
  });
}
