#include "decoder/BlockSlicer.h"

#include <algorithm>

float SlicingLevel(const SCplx* block, int32_t n) {
  if (n < 1) return 0.0f;
  // The mean is summed in double so that a constant block has exactly its
  // value as mean (then v - level is 0 throughout); four sums break the
  // dependency chain.
  double sums[4] = {};
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int j = 0; j < 4; ++j) sums[j] += block[i + j].re;
  for (; i < n; ++i) sums[0] += block[i].re;
  const float mean = float(((sums[0] + sums[1]) + (sums[2] + sums[3])) / n);

  // s + (v - s) / 8 is (7 s + v) / 8 written so that s stays exactly put
  // when v equals it.
  float s = mean;
  float lowest = mean;
  float highest = mean;
  for (i = 0; i < n; ++i) {
    s += (block[i].re - s) * 0.125f;
    lowest = std::min(lowest, s);
    highest = std::max(highest, s);
  }
  return (lowest + highest) * 0.5f;
}

float SliceBlock(SCplx* block, int32_t n) {
  const float level = SlicingLevel(block, n);
  for (int32_t i = 0; i < n; ++i) block[i].im = block[i].re - level > 0.0f ? 1.0f : -1.0f;
  return level;
}
