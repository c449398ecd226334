// Histogram of a region and histogram equalisation through a count table.
//
// A table's bin i holds the values v with key[i] <= v < key[i + 1]; the keys
// must not decrease. The usual table has keys 0, 1, ..., num, one bin per
// value; values at or above key[num] (for instance 16384 and more in a
// 16384-level table over 16-bit data) fall in no bin.

#include <algorithm>
#include <cstring>
#include <vector>

#include "vendor/ipl/IplInternal.h"
#include "vendor/ipl/ipl.h"

using namespace ipl_internal;

namespace {

IplLUT* UsableTable(IplLUT** luts) {
  if (luts == nullptr || luts[0] == nullptr) return nullptr;
  IplLUT* lut = luts[0];
  if (lut->num < 1 || lut->key == nullptr || lut->value == nullptr) return nullptr;
  for (int i = 0; i < lut->num; ++i) {
    if (lut->key[i + 1] < lut->key[i]) return nullptr;
  }
  return lut;
}

// The part [first, last) of bin i that pixel values of the depth can reach.
struct ValueRange {
  int first;
  int last;
};

ValueRange BinValues(const IplLUT* lut, int i, int maxValue) {
  const int first = std::clamp(lut->key[i], 0, maxValue + 1);
  const int last = std::clamp(lut->key[i + 1], first, maxValue + 1);
  return {first, last};
}

// One counter per pixel value. (Interleaved sub-histograms were measured
// and gave nothing, even on a blank picture where every increment hits the
// same counter.)
template <typename Pixel>
void CountValues(const IplImage* image, const Region& region, std::vector<uint32_t>& counts) {
  counts.assign(std::size_t(MaxValue<Pixel>) + 1, 0);
  uint32_t* count = counts.data();
  for (int y = region.y; y < region.y + region.height; ++y) {
    const Pixel* in = Row<Pixel>(image, y) + region.x;
    for (int x = 0; x < region.width; ++x) ++count[in[x]];
  }
}

template <typename Pixel>
void ComputeHisto(const IplImage* image, const Region& region, IplLUT* lut) {
  std::vector<uint32_t> counts;
  CountValues<Pixel>(image, region, counts);
  for (int i = 0; i < lut->num; ++i) {
    const ValueRange r = BinValues(lut, i, MaxValue<Pixel>);
    uint32_t sum = 0;
    for (int v = r.first; v < r.last; ++v) sum += counts[std::size_t(v)];
    lut->value[i] = int(sum);  // at most the region's pixel count, which fits an int
  }
}

// Value v maps to round(max * C(v) / total), where C(v) is the sum of the
// counts of every bin up to and including v's bin (0 below key[0], total at
// or above key[num]) and total the sum of all counts; negative counts count
// as 0. Returns false when the table holds no counts.
template <typename Pixel>
bool BuildMapping(const IplLUT* lut, std::vector<Pixel>& map) {
  constexpr uint64_t maxValue = MaxValue<Pixel>;
  uint64_t total = 0;
  for (int i = 0; i < lut->num; ++i) total += uint64_t(std::max(lut->value[i], 0));
  if (total == 0) return false;
  map.assign(maxValue + 1, Pixel(0));
  uint64_t cumulative = 0;
  for (int i = 0; i < lut->num; ++i) {
    cumulative += uint64_t(std::max(lut->value[i], 0));
    // cumulative <= 2^31 * 2^16 bins, so the product stays below 2^63.
    const Pixel mapped = Pixel((cumulative * maxValue + total / 2) / total);
    const ValueRange r = BinValues(lut, i, int(maxValue));
    std::fill(map.begin() + r.first, map.begin() + r.last, mapped);
  }
  const int above = std::clamp(lut->key[lut->num], 0, int(maxValue) + 1);
  std::fill(map.begin() + above, map.end(), Pixel(maxValue));
  return true;
}

template <typename Pixel>
void RemapRegion(const IplImage* src, IplImage* dst, const Region& region, const Pixel* map) {
  for (int y = region.y; y < region.y + region.height; ++y) {
    const Pixel* in = Row<Pixel>(src, y) + region.x;
    Pixel* out = Row<Pixel>(dst, y) + region.x;
    for (int x = 0; x < region.width; ++x) out[x] = map[in[x]];
  }
}

template <typename Pixel>
void CopyRegion(const IplImage* src, IplImage* dst, const Region& region) {
  if (src->imageData == dst->imageData) return;
  for (int y = region.y; y < region.y + region.height; ++y) {
    std::memmove(Row<Pixel>(dst, y) + region.x, Row<Pixel>(src, y) + region.x, sizeof(Pixel) * std::size_t(region.width));
  }
}

}  // namespace

void iplComputeHisto(const IplImage* src, IplLUT** luts) {
  IplLUT* lut = UsableTable(luts);
  if (lut == nullptr) return;
  std::fill_n(lut->value, lut->num, 0);
  Region region;
  if (!IsUsable(src) || !RegionOf(src, region)) return;
  WithPixelType(src->depth, [&](auto pixel) { ComputeHisto<decltype(pixel)>(src, region, lut); });
}

void iplHistoEqualize(const IplImage* src, IplImage* dst, IplLUT** luts) {
  const IplLUT* lut = UsableTable(luts);
  Region region;
  if (lut == nullptr || !IsUsable(src) || !IsUsable(dst) || !SameShape(src, dst)) return;
  if (!RegionOf(src, region)) return;
  if (src->imageData == dst->imageData && src->widthStep != dst->widthStep) return;
  WithPixelType(src->depth, [&](auto pixel) {
    using Pixel = decltype(pixel);
    std::vector<Pixel> map;
    if (BuildMapping(lut, map)) {
      RemapRegion(src, dst, region, map.data());
    } else {
      CopyRegion<Pixel>(src, dst, region);
    }
  });
}
