#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "vendor/nsp/nsp.h"

// Conversions between float vectors and 8-, 16- or 32-bit integer vectors,
// and the 16-bit threshold.

namespace {

void requireWordSize(int wordSize, const char* function) {
  if (wordSize != 8 && wordSize != 16 && wordSize != 32)
    throw std::invalid_argument(std::string(function) + ": word size " + std::to_string(wordSize) +
                                " is not 8, 16 or 32");
}

template <typename Int>
void intToFloat(const void* src, float* dst, int n) {
  if constexpr (sizeof(Int) == sizeof(float)) {
    if (src == static_cast<const void*>(dst)) {
      // In place: each word is read, through memcpy (it is stored as an
      // integer), before its float replaces it. One pointer for both sides
      // lets the compiler vectorise without an overlap check.
      for (int i = 0; i < n; ++i) {
        Int v;
        std::memcpy(&v, dst + i, sizeof v);
        dst[i] = static_cast<float>(v);
      }
      return;
    }
  }
  const Int* in = static_cast<const Int*>(src);
  for (int i = 0; i < n; ++i) dst[i] = static_cast<float>(in[i]);
}

// Adding and subtracting 1.5 * 2^23 leaves a float of magnitude below 2^22
// rounded to an integer in the current rounding mode (to nearest, ties to
// even, by default), which is what std::nearbyint does, but in a form that
// vectorises on plain SSE2. Needs float arithmetic done in float precision.
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in float precision");
constexpr float kRoundMagic = 12582912.0f;  // 1.5 * 2^23

// 8- and 16-bit targets with saturation: every bound is exact in float and
// far below 2^22, so the value can be rounded first (a value too large for the
// magic addition stays beyond the same bound) and then clamped; NaN fails both
// comparisons and becomes the lower bound. The clamp comes before the integer
// conversion, so no conversion overflows. (Clamping before the rounding gives
// the same values, but g++ 12 then leaves a branch in the loop.)
template <typename Int>
void floatToSmallIntSaturated(const float* src, Int* out, int n, bool round) {
  static_assert(sizeof(Int) <= 2);
  constexpr float lo = std::numeric_limits<Int>::min();
  constexpr float hi = std::numeric_limits<Int>::max();
  if (round) {
    for (int i = 0; i < n; ++i) {
      float v = (src[i] + kRoundMagic) - kRoundMagic;
      v = v > lo ? v : lo;
      v = v < hi ? v : hi;
      out[i] = static_cast<Int>(static_cast<int32_t>(v));
    }
  } else {
    for (int i = 0; i < n; ++i) {
      float v = src[i] > lo ? src[i] : lo;
      v = v < hi ? v : hi;
      out[i] = static_cast<Int>(static_cast<int32_t>(v));
    }
  }
}

// Every other combination (32-bit targets, or no saturation): in double, where
// all 32-bit bounds are exact. Without NSP_Clip the value wraps modulo 2^bits,
// as storing the low bits of a wider integer would. NaN becomes the lower
// bound when saturating (as on the fast path), else 0.
template <typename Int>
void floatToIntGeneral(const float* src, Int* out, int n, int flags) {
  const bool round = (flags & NSP_Round) != 0;
  const bool clip = (flags & NSP_Clip) != 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  constexpr double span = hi - lo + 1.0;
  for (int i = 0; i < n; ++i) {
    double v = round ? std::nearbyint(static_cast<double>(src[i])) : std::trunc(src[i]);
    if (std::isnan(v)) v = clip ? lo : 0.0;
    if (clip) {
      v = v < lo ? lo : (v > hi ? hi : v);
    } else {
      v = std::fmod(v - lo, span);
      if (v < 0.0) v += span;
      v += lo;
    }
    out[i] = static_cast<Int>(static_cast<int64_t>(v));
  }
}

template <typename Int>
void floatToInt(const float* src, void* dst, int n, int flags) {
  Int* out = static_cast<Int*>(dst);
  if constexpr (sizeof(Int) <= 2) {
    if ((flags & NSP_Clip) != 0) {
      floatToSmallIntSaturated(src, out, n, (flags & NSP_Round) != 0);
      return;
    }
  }
  floatToIntGeneral(src, out, n, flags);
}

}  // namespace

void nspsbIntToFloat(const void* src, float* dst, int n, int wordSize, int flags) {
  requireWordSize(wordSize, "nspsbIntToFloat");
  if (n <= 0) return;
  const bool isUnsigned = (flags & NSP_Unsigned) != 0;
  switch (wordSize) {
    case 8:
      isUnsigned ? intToFloat<uint8_t>(src, dst, n) : intToFloat<int8_t>(src, dst, n);
      break;
    case 16:
      isUnsigned ? intToFloat<uint16_t>(src, dst, n) : intToFloat<int16_t>(src, dst, n);
      break;
    default:
      isUnsigned ? intToFloat<uint32_t>(src, dst, n) : intToFloat<int32_t>(src, dst, n);
      break;
  }
}

void nspsbFloatToInt(const float* src, void* dst, int n, int wordSize, int flags) {
  requireWordSize(wordSize, "nspsbFloatToInt");
  if (n <= 0) return;
  const bool isUnsigned = (flags & NSP_Unsigned) != 0;
  switch (wordSize) {
    case 8:
      isUnsigned ? floatToInt<uint8_t>(src, dst, n, flags) : floatToInt<int8_t>(src, dst, n, flags);
      break;
    case 16:
      isUnsigned ? floatToInt<uint16_t>(src, dst, n, flags)
                 : floatToInt<int16_t>(src, dst, n, flags);
      break;
    default:
      isUnsigned ? floatToInt<uint32_t>(src, dst, n, flags)
                 : floatToInt<int32_t>(src, dst, n, flags);
      break;
  }
}

void nspwbThresh1(int16_t* array, int n, int16_t level, int relation) {
  if (relation == NSP_LT) {
    for (int i = 0; i < n; ++i) array[i] = array[i] < level ? level : array[i];
  } else if (relation == NSP_GT) {
    for (int i = 0; i < n; ++i) array[i] = array[i] > level ? level : array[i];
  } else {
    throw std::invalid_argument("nspwbThresh1: relation " + std::to_string(relation) +
                                " is neither NSP_LT (0) nor NSP_GT (1)");
  }
}
