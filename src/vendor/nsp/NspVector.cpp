#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

#include "vendor/nsp/nsp.h"

// Element-wise loops over real and complex vectors. Each is a plain counted
// loop with no branch in its body, which g++ -O3 vectorises.

void nspsbZero(float* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = 0.0f;
}

void nspcbZero(SCplx* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = SCplx{0.0f, 0.0f};
}

void nspsbCopy(const float* src, float* dst, int n) {
  if (n <= 0 || src == dst) return;
  std::memmove(dst, src, static_cast<size_t>(n) * sizeof(float));
}

void nspsbAdd2(const float* src, float* acc, int n) {
  for (int i = 0; i < n; ++i) acc[i] += src[i];
}

void nspsbSub1(float value, float* array, int n) {
  for (int i = 0; i < n; ++i) array[i] -= value;
}

void nspsbMpy1(float value, float* array, int n) {
  for (int i = 0; i < n; ++i) array[i] *= value;
}

void nspcbMpy2(const SCplx* src, SCplx* acc, int n) {
  for (int i = 0; i < n; ++i) {
    const SCplx a = acc[i];
    const SCplx b = src[i];
    acc[i] = SCplx{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  }
}

void nspsbAbs1(float* array, int n) {
  for (int i = 0; i < n; ++i) array[i] = std::fabs(array[i]);
}

// The compiler keeps std::sqrt scalar because it may set errno (the build
// does not pass -fno-math-errno, and the per-function optimize attribute does
// not lift that in g++ 12), so the packed square root is written out.
void nspsbSqrt1(float* array, int n) {
  int i = 0;
#ifdef __SSE__
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(array + i, _mm_sqrt_ps(_mm_loadu_ps(array + i)));
#endif
  for (; i < n; ++i) array[i] = std::sqrt(array[i]);
}

// ---------------------------------------------------------------------------
// Extremes. Kept in kLanes independent running values so that the compiler
// turns the search into vector max/min instructions; the lanes are folded at
// the end. NaN elements are passed over (a comparison with NaN is false). An
// empty array returns the neutral value of the search (the lowest value for a
// maximum, the highest for a minimum).

namespace {

constexpr int kLanes = 16;

template <typename T, typename Better>
T extreme(const T* array, int n, T neutral, Better better) {
  T lanes[kLanes];
  for (T& lane : lanes) lane = neutral;
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int l = 0; l < kLanes; ++l) lanes[l] = better(array[i + l], lanes[l]) ? array[i + l] : lanes[l];
  T best = neutral;
  for (; i < n; ++i) best = better(array[i], best) ? array[i] : best;
  for (T lane : lanes) best = better(lane, best) ? lane : best;
  return best;
}

constexpr auto greater = [](auto a, auto b) { return a > b; };
constexpr auto less = [](auto a, auto b) { return a < b; };

}  // namespace

float nspsMax(const float* array, int n) {
  return extreme(array, n, -std::numeric_limits<float>::infinity(), greater);
}

float nspsMin(const float* array, int n) {
  return extreme(array, n, std::numeric_limits<float>::infinity(), less);
}

int16_t nspwMax(const int16_t* array, int n) {
  return extreme(array, n, std::numeric_limits<int16_t>::min(), greater);
}

int16_t nspwMin(const int16_t* array, int n) {
  return extreme(array, n, std::numeric_limits<int16_t>::max(), less);
}

// ---------------------------------------------------------------------------
// Complex splitting and joining

void nspcbReal(const SCplx* src, float* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i].re;
}

void nspcbImag(const SCplx* src, float* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i].im;
}

void nspcbCplxTo2Real(const SCplx* src, float* re, float* im, int n) {
  for (int i = 0; i < n; ++i) {
    const SCplx v = src[i];
    re[i] = v.re;
    im[i] = v.im;
  }
}

void nspcb2RealToCplx(const float* re, const float* im, SCplx* dst, int n) {
  if (im == nullptr) {
    for (int i = 0; i < n; ++i) dst[i] = SCplx{re[i], 0.0f};
  } else {
    for (int i = 0; i < n; ++i) dst[i] = SCplx{re[i], im[i]};
  }
}

void nspcbPowerSpectr(const SCplx* src, float* dst, int n) {
  for (int i = 0; i < n; ++i) {
    const SCplx v = src[i];
    dst[i] = v.re * v.re + v.im * v.im;
  }
}
