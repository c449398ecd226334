#pragma once

// A stream delayed by a whole number of samples: each value comes out Delay()
// samples after it went in, the first Delay() values being the fill value.
// Consecutive Process calls delay one continuous stream; a steady block
// length runs without allocating.

#include <cstdint>
#include <vector>

class TDelayLine {
public:
  // Sets the delay (0 or more) and fills the line with `fill`.
  void Reset(int32_t delay, float fill);
  int32_t Delay() const { return int32_t(FCarry.size()); }

  // dst[i] = the stream's value Delay() samples before src[i]; dst must not
  // overlap src.
  void Process(const float* src, float* dst, int32_t count);

private:
  std::vector<float> FCarry;  // the last Delay() values of the stream
};
