#pragma once

// Rounding to the nearest integer with ties to even, saturated to the int32
// range (NaN gives 0), for the fits and measures of NOAA processing.

#include <cmath>
#include <cstdint>
#include <limits>

namespace noaa {

inline int32_t RoundToInt(double value) {
  if (!(value == value)) return 0;
  const double r = std::nearbyint(value);  // default rounding mode: ties to even
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

}  // namespace noaa
