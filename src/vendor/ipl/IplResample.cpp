// Zoom and decimation: separable resampling with linear or cubic
// interpolation. Both operations share one resampler; the factors fix where
// each destination pixel centre falls in the source.

#include <algorithm>
#include <cstring>
#include <vector>

#include "vendor/ipl/IplInternal.h"
#include "vendor/ipl/ipl.h"

using namespace ipl_internal;

namespace {

// Source taps of every destination index along one axis, stored tap-major
// (index[k * count + d]) so that the per-pixel loop reads them in sequence.
struct AxisTaps {
  int taps = 0;
  int count = 0;
  bool identity = false;  // destination index d reads source index d alone
  std::vector<int> index;
  std::vector<float> weight;

  int Index(int k, int d) const { return index[std::size_t(k) * count + d]; }
  float Weight(int k, int d) const { return weight[std::size_t(k) * count + d]; }
};

int TapCount(int interpolate) {
  return interpolate == IPL_INTER_LINEAR ? 2 : interpolate == IPL_INTER_CUBIC ? 4 : 0;
}

// Cubic convolution with a = -0.5 (Catmull-Rom): interpolates the samples,
// reproduces constants and straight ramps exactly.
void CubicWeights(double t, double w[4]) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  w[0] = 0.5 * (-t3 + 2.0 * t2 - t);
  w[1] = 0.5 * (3.0 * t3 - 5.0 * t2 + 2.0);
  w[2] = 0.5 * (-3.0 * t3 + 4.0 * t2 + t);
  w[3] = 0.5 * (t3 - t2);
}

// Destination pixel d has its centre at d + 0.5; it maps to the source
// position s = (d + 0.5) * srcFactor / dstFactor - 0.5, clamped to
// [0, srcCount - 1]. Taps beyond the edge repeat the edge sample.
void BuildAxis(AxisTaps& axis, int dstCount, int srcCount, int dstFactor, int srcFactor, int taps) {
  axis.taps = taps;
  axis.count = dstCount;
  axis.identity = dstFactor == srcFactor && dstCount == srcCount;
  axis.index.assign(std::size_t(taps) * dstCount, 0);
  axis.weight.assign(std::size_t(taps) * dstCount, 0.0f);
  const int64_t den = 2 * int64_t(dstFactor);
  const int firstOffset = taps == 4 ? -1 : 0;
  for (int d = 0; d < dstCount; ++d) {
    // s = num / den exactly, so positions that land on a sample get t = 0.
    const int64_t num = (2 * int64_t(d) + 1) * srcFactor - dstFactor;
    int64_t i = num >= 0 ? num / den : 0;
    double t = num >= 0 ? double(num - i * den) / double(den) : 0.0;
    if (i >= srcCount - 1) {
      i = srcCount - 1;
      t = 0.0;
    }
    double w[4] = {1.0 - t, t, 0.0, 0.0};
    if (taps == 4) CubicWeights(t, w);
    for (int k = 0; k < taps; ++k) {
      const std::size_t at = std::size_t(k) * dstCount + d;
      axis.index[at] = int(std::clamp<int64_t>(i + firstOffset + k, 0, srcCount - 1));
      axis.weight[at] = float(w[k]);
    }
  }
}

// The source row that alone makes destination row y, or -1 when it mixes rows.
int SingleSourceRow(const AxisTaps& axis, int y) {
  int row = -1;
  for (int k = 0; k < axis.taps; ++k) {
    const float w = axis.Weight(k, y);
    if (w == 0.0f) continue;
    if (w != 1.0f || row >= 0) return -1;
    row = axis.Index(k, y);
  }
  return row;
}

template <typename Pixel>
void MixSourceRows(const IplImage* src, const AxisTaps& rows, int y, float* line) {
  const int w = src->width;
  bool first = true;
  for (int k = 0; k < rows.taps; ++k) {
    const float weight = rows.Weight(k, y);
    if (weight == 0.0f) continue;
    const Pixel* in = Row<Pixel>(src, rows.Index(k, y));
    if (first) {
      for (int x = 0; x < w; ++x) line[x] = weight * float(in[x]);
      first = false;
    } else {
      for (int x = 0; x < w; ++x) line[x] += weight * float(in[x]);
    }
  }
}

// Round half up, then saturate to the depth's range: cubic overshoot at
// sharp edges never wraps. Sums stay within a few times the pixel range, so
// the conversion to int is exact; truncation rounds the values below -0.5
// towards zero, which the saturation turns into 0 anyway.
template <typename Pixel>
inline Pixel Saturate(float v) {
  const int rounded = int(v + 0.5f);
  return Pixel(std::min(std::max(rounded, 0), MaxValue<Pixel>));
}

template <typename Pixel>
void StoreLine(const float* line, Pixel* out, int count) {
  for (int x = 0; x < count; ++x) out[x] = Saturate<Pixel>(line[x]);
}

template <typename Pixel, int Taps>
void ResampleLine(const float* line, const AxisTaps& columns, Pixel* out) {
  const int n = columns.count;
  const int* index = columns.index.data();
  const float* weight = columns.weight.data();
  for (int x = 0; x < n; ++x) {
    float sum = 0.0f;
    for (int k = 0; k < Taps; ++k) sum += weight[k * n + x] * line[index[k * n + x]];
    out[x] = Saturate<Pixel>(sum);
  }
}

template <typename Pixel, int Taps>
void Resample(const IplImage* src, IplImage* dst, const AxisTaps& columns, const AxisTaps& rows) {
  std::vector<float> line(std::size_t(src->width));
  for (int y = 0; y < dst->height; ++y) {
    Pixel* out = Row<Pixel>(dst, y);
    const int single = SingleSourceRow(rows, y);
    if (single >= 0 && columns.identity) {
      std::memcpy(out, Row<Pixel>(src, single), sizeof(Pixel) * std::size_t(src->width));
      continue;
    }
    MixSourceRows<Pixel>(src, rows, y, line.data());
    if (columns.identity) {
      StoreLine(line.data(), out, dst->width);
    } else {
      ResampleLine<Pixel, Taps>(line.data(), columns, out);
    }
  }
}

void ResampleImage(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc, int interpolate) {
  const int taps = TapCount(interpolate);
  if (taps == 0 || xDst < 1 || xSrc < 1 || yDst < 1 || ySrc < 1) return;
  if (!IsUsable(src) || !IsUsable(dst) || src->depth != dst->depth) return;
  if (src->imageData == dst->imageData) return;
  AxisTaps columns, rows;
  BuildAxis(columns, dst->width, src->width, xDst, xSrc, taps);
  BuildAxis(rows, dst->height, src->height, yDst, ySrc, taps);
  WithPixelType(src->depth, [&](auto pixel) {
    using Pixel = decltype(pixel);
    if (taps == 2) {
      Resample<Pixel, 2>(src, dst, columns, rows);
    } else {
      Resample<Pixel, 4>(src, dst, columns, rows);
    }
  });
}

}  // namespace

void iplZoom(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc, int interpolate) {
  ResampleImage(src, dst, xDst, xSrc, yDst, ySrc, interpolate);
}

void iplDecimate(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc, int interpolate) {
  ResampleImage(src, dst, xDst, xSrc, yDst, ySrc, interpolate);
}
