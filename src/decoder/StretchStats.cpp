/*
 * Each measure first cuts its stretch to the row, then works on what is left; means come from a
 * shared single-precision sum and are rounded, block averages from integer sums and are truncated.
 */
#include "decoder/StretchStats.h"

#include <algorithm>
#include <cmath>

namespace {

// The part of [from, from + count) inside the row; count <= 0 when none.
void Clip(int32_t width, int32_t& from, int32_t& count) {
  // 64-bit, so a large from + count cannot wrap. Width 100, from -5, count 20 gives 0 and 15.
  const int64_t end = std::min<int64_t>(int64_t(from) + count, width);
  const int64_t begin = std::max<int64_t>(from, 0);
  from = int32_t(begin);
  count = int32_t(std::max<int64_t>(end - begin, 0));
}

// Past 2^24 float additions round, so changing their order can change a mean.
float SumOf(const uint16_t* values, int32_t count) {
  float sum = 0.0f;
  for (int32_t i = 0; i < count; ++i) sum += float(values[i]);
  return sum;
}

}  // namespace

int32_t StretchMean(const uint16_t* row, int32_t width, int32_t from, int32_t count) {
  Clip(width, from, count);
  if (count < 1) return 0;
  return int32_t(std::nearbyint(SumOf(row + from, count) / float(count)));
}

TStretchStats MeasureStretch(const uint16_t* row, int32_t width, int32_t from, int32_t count) {
  Clip(width, from, count);
  TStretchStats stats;
  if (count < 1) return stats;
  const uint16_t* values = row + from;
  stats.Mean = int32_t(std::nearbyint(SumOf(values, count) / float(count)));
  float squares = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    // Deviations are from the rounded mean: 1 and 2 give Mean 2, squares 1 + 0, StdDev 1.
    const float d = float(values[i]) - float(stats.Mean);
    squares += d * d;
  }
  stats.StdDev = int32_t(std::nearbyint(std::sqrt(squares / float(count))));
  return stats;
}

int32_t BlockMaximum(const uint16_t* row, int32_t width, int32_t from, int32_t count,
                     int32_t block) {
  Clip(width, from, count);
  if (block < 1) return 0;
  int32_t best = 0;
  // Blocks start at the clipped from; with count 10 and block 4 the last two values are ignored.
  for (int32_t b = 0; b < count / block; ++b) {
    int64_t sum = 0;
    for (int32_t i = 0; i < block; ++i) sum += row[from + b * block + i];
    best = std::max(best, int32_t(sum / block));
  }
  return best;
}
