#include "signal/DelayLine.h"

#include <algorithm>

void TDelayLine::Reset(int32_t delay, float fill) { FCarry.assign(size_t(std::max(delay, 0)), fill); }

void TDelayLine::Process(const float* src, float* dst, int32_t count) {
  if (count <= 0) return;
  const int32_t d = Delay();
  // The carry first, then the block's own, and the block's last values
  // carried into the next block.
  const int32_t carried = std::min(d, count);
  std::copy(FCarry.begin(), FCarry.begin() + carried, dst);
  std::copy(src, src + (count - carried), dst + carried);
  if (count >= d) {
    std::copy(src + (count - d), src + count, FCarry.begin());
  } else {
    // A block shorter than the delay: the carry moves on by count.
    std::rotate(FCarry.begin(), FCarry.begin() + count, FCarry.end());
    std::copy(src, src + count, FCarry.end() - count);
  }
}
