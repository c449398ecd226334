/*
 * Implements a signal-processing library over caller-supplied arrays: element-wise arithmetic,
 * extremes, integer conversion, tapering windows, a block filter, autocorrelation and double
 * complex arithmetic. The functions are independent of each other and keep no global state; only
 * the FIR filter carries data between calls, in an NSPFirState that is set up first, fed block by
 * block, then freed. Conversions and windows share one pattern, in which a public function picks a
 * type or shape and a file-local template runs the loop. Vector lengths of zero or less process
 * nothing.
 */
#include "vendor/nsp/nsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

// ---------------------------------------------------------------------------
// Element-wise vector operations

void nspsbZero(float* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = 0.0f;
}

void nspcbZero(SCplx* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = SCplx{0.0f, 0.0f};
}

void nspsbCopy(const float* src, float* dst, int n) {
  // A negative n would turn into a huge size_t in the byte count below, so it has to stop here.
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
    // Both parts are computed before either is stored, because the imaginary part still needs the
    // old acc[i].re. For example (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
    const float re = acc[i].re * src[i].re - acc[i].im * src[i].im;
    const float im = acc[i].re * src[i].im + acc[i].im * src[i].re;
    acc[i].re = re;
    acc[i].im = im;
  }
}

void nspsbAbs1(float* array, int n) {
  for (int i = 0; i < n; ++i) array[i] = std::fabs(array[i]);
}

void nspsbSqrt1(float* array, int n) {
  // A negative element becomes NaN.
  for (int i = 0; i < n; ++i) array[i] = std::sqrt(array[i]);
}

// ---------------------------------------------------------------------------
// Extremes. An empty array has no extreme; the neutral value of the search is
// returned so that callers folding several blocks are unaffected.

float nspsMax(const float* array, int n) {
  float best = -std::numeric_limits<float>::max();
  // A comparison with NaN is false, so NaN elements are passed over and best keeps its value.
  for (int i = 0; i < n; ++i) best = array[i] > best ? array[i] : best;
  return best;
}

float nspsMin(const float* array, int n) {
  float best = std::numeric_limits<float>::max();
  for (int i = 0; i < n; ++i) best = array[i] < best ? array[i] : best;
  return best;
}

int16_t nspwMax(const int16_t* array, int n) {
  int16_t best = std::numeric_limits<int16_t>::min();
  for (int i = 0; i < n; ++i) best = array[i] > best ? array[i] : best;
  return best;
}

int16_t nspwMin(const int16_t* array, int n) {
  int16_t best = std::numeric_limits<int16_t>::max();
  for (int i = 0; i < n; ++i) best = array[i] < best ? array[i] : best;
  return best;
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
  // A null im means a purely real signal, whose imaginary parts are set to zero.
  if (im == nullptr) {
    for (int i = 0; i < n; ++i) dst[i] = SCplx{re[i], 0.0f};
  } else {
    for (int i = 0; i < n; ++i) dst[i] = SCplx{re[i], im[i]};
  }
}

void nspcbPowerSpectr(const SCplx* src, float* dst, int n) {
  // Squared magnitude with no square root: 3 + 4i gives 25.
  for (int i = 0; i < n; ++i) dst[i] = src[i].re * src[i].re + src[i].im * src[i].im;
}

// ---------------------------------------------------------------------------
// Integer <-> float conversion

namespace {

void requireWordSize(int wordSize, const char* function) {
  if (wordSize != 8 && wordSize != 16 && wordSize != 32)
    throw std::invalid_argument(std::string(function) + ": unsupported word size " +
                                std::to_string(wordSize));
}

// Only 32-bit words can be converted in place. With narrower words each float written covers
// several source elements, so a shared buffer would lose input not yet read. Values beyond 2^24
// may be rounded, as float has a 24-bit significand: 16777217 becomes 16777216.
template <typename Int>
void intToFloat(const void* src, float* dst, int n) {
  // Read each element before writing its float: with 32-bit words source and
  // destination may be the same memory, element i occupying the same bytes.
  const Int* in = static_cast<const Int*>(src);
  for (int i = 0; i < n; ++i) {
    Int v;
    std::memcpy(&v, in + i, sizeof v);
    const float f = static_cast<float>(v);
    std::memcpy(dst + i, &f, sizeof f);
  }
}

// Brings each value to a whole number, then fits it to Int by clamping or wrapping. The work is
// done in double because float cannot hold the 32-bit limits such as 2147483647 exactly.
template <typename Int>
void floatToInt(const float* src, void* dst, int n, int flags) {
  Int* out = static_cast<Int*>(dst);
  const bool round = (flags & NSP_Round) != 0;
  const bool clip = (flags & NSP_Clip) != 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  for (int i = 0; i < n; ++i) {
    double v = src[i];
    // nearbyint follows the current rounding mode, by default ties to even, so 2.5 gives 2 and 3.5
    // gives 4; trunc drops the fraction, so -2.7 gives -2.
    v = round ? std::nearbyint(v) : std::trunc(v);
    // NaN has to go before the cast, since converting it to an integer is undefined.
    if (std::isnan(v)) v = 0.0;
    if (clip) {
      v = std::clamp(v, lo, hi);
      out[i] = static_cast<Int>(v);
    } else {
      // Wrap modulo 2^bits, as an integer store of a wider value would.
      const double span = hi - lo + 1.0;
      // Shifting by lo maps the target range onto 0 .. span - 1. For int8_t, 200 gives 328 mod 256
      // = 72, and 72 - 128 = -56.
      double w = std::fmod(v - lo, span);
      // fmod keeps the sign of its first argument, so values below lo need one span added: -200
      // gives -72, then 184, and ends as 56.
      if (w < 0) w += span;
      out[i] = static_cast<Int>(static_cast<int64_t>(w + lo));
    }
  }
}

}  // namespace

void nspsbIntToFloat(const void* src, float* dst, int n, int wordSize, int flags) {
  // Checked before the length, so a bad word size throws even for an empty vector; it also means
  // the default case below can only be 32.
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
  // NSP_LT makes level a floor and NSP_GT makes it a ceiling: with level 4, {1, 5, 9} becomes {4,
  // 5, 9} or {1, 4, 4}.
  if (relation == NSP_LT) {
    for (int i = 0; i < n; ++i) array[i] = array[i] < level ? level : array[i];
  } else if (relation == NSP_GT) {
    for (int i = 0; i < n; ++i) array[i] = array[i] > level ? level : array[i];
  } else {
    throw std::invalid_argument("nspwbThresh1: unknown relation " + std::to_string(relation));
  }
}

// ---------------------------------------------------------------------------
// Windows: symmetric over n points, w[0] and w[n-1] at the two ends. A
// one-point window is 1 (there is nothing to taper).

namespace {

// Multiplies taps in place by shape(t), with t = i / (n - 1). Five points sample t at 0, 0.25,
// 0.5, 0.75 and 1.
template <typename Shape>
void applyWindow(float* taps, int n, Shape shape) {
  if (n <= 0) return;
  // Also keeps the step below from dividing by zero.
  if (n == 1) return;  // w = 1
  const double step = 1.0 / (n - 1);
  for (int i = 0; i < n; ++i) taps[i] = static_cast<float>(taps[i] * shape(i * step));
}

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Generalised Blackman: (1 + a)/2 - cos(2 pi t)/2 - a/2 cos(4 pi t), t in [0, 1].
// a = -0.16 gives the standard Blackman window (0.42, 0.5, 0.08).
double blackman(double t, double a) {
  return 0.5 * (1.0 + a) - 0.5 * std::cos(kTwoPi * t) - 0.5 * a * std::cos(2.0 * kTwoPi * t);
}

}  // namespace

void nspsWinBartlett(float* taps, int n) {
  // A triangle: five points get the weights 0, 0.5, 1, 0.5, 0.
  applyWindow(taps, n, [](double t) { return 1.0 - std::fabs(2.0 * t - 1.0); });
}

void nspsWinHann(float* taps, int n) {
  applyWindow(taps, n, [](double t) { return 0.5 - 0.5 * std::cos(kTwoPi * t); });
}

void nspsWinHamming(float* taps, int n) {
  // Unlike the Hann window the ends do not reach zero: the weight there is 0.54 - 0.46 = 0.08.
  applyWindow(taps, n, [](double t) { return 0.54 - 0.46 * std::cos(kTwoPi * t); });
}

void nspsWinBlackmanStd(float* taps, int n) {
  applyWindow(taps, n, [](double t) { return blackman(t, -0.16); });
}

// The "optimal" Blackman parameter a = -0.5 / (1 + cos(2 pi / (n - 1))) puts
// the window's zeros of the sampled ends so that the first and last interior
// samples taper smoothly (a -> -0.25 for long windows). For n = 3 the formula
// divides by zero; the standard parameter is used there.
void nspsWinBlackmanOpt(float* taps, int n) {
  if (n <= 1) return;
  const double c = 1.0 + std::cos(kTwoPi / (n - 1));
  // A tolerance is used because the computed cosine may miss -1 slightly. For n = 5, c is 1 and a
  // is -0.5, which gives the weights 0, 0, 1, 0, 0.
  const double a = std::fabs(c) < 1e-12 ? -0.16 : -0.5 / c;
  applyWindow(taps, n, [a](double t) { return blackman(t, a); });
}

// ---------------------------------------------------------------------------
// Block FIR filter

int nspsFirInit(const float* taps, int tapsLen, const float* dlyVals, NSPFirState* state) {
  if (state == nullptr) return -1;
  // Frees the buffers of an earlier setup, so the state's pointers must already be null or owned
  // by it; raw uninitialised memory must not be passed.
  nspFirFree(state);
  if (taps == nullptr || tapsLen <= 0) return -1;
  state->tapsLen = tapsLen;
  state->taps = new float[tapsLen];
  // Stored reversed so that filtering is a forward dot product over samples in time order.
  for (int j = 0; j < tapsLen; ++j) state->taps[j] = taps[tapsLen - 1 - j];
  state->historyCapacity = tapsLen - 1;
  state->history = new float[std::max(state->historyCapacity, 1)];
  // The history runs oldest first, so dlyVals[tapsLen - 2] is the sample just before the first
  // block.
  for (int j = 0; j < tapsLen - 1; ++j) state->history[j] = dlyVals ? dlyVals[j] : 0.0f;
  return 0;
}

// Filters one block and keeps its last tapsLen - 1 inputs, so a signal cut into blocks gives the
// same output as one long call. With taps {1, 2}, zero history and input {3, 4}, the line is {0,
// 3, 4} and the output is 3, then 2 * 3 + 4 = 10.
void nspsbFir(NSPFirState* state, const float* src, float* dst, int n) {
  if (state == nullptr || state->taps == nullptr)
    throw std::invalid_argument("nspsbFir: filter state not initialised");
  if (n <= 0) return;
  const int past = state->tapsLen - 1;
  const int needed = past + n;
  // The buffer only grows, so later blocks of the same or smaller size allocate nothing. Just the
  // past samples need to survive the move.
  if (needed > state->historyCapacity) {
    float* grown = new float[needed];
    std::memcpy(grown, state->history, static_cast<size_t>(past) * sizeof(float));
    delete[] state->history;
    state->history = grown;
    state->historyCapacity = needed;
  }
  float* line = state->history;
  // The whole block is copied in before any output is written, which lets dst be the same array as
  // src.
  std::memmove(line + past, src, static_cast<size_t>(n) * sizeof(float));
  const float* rev = state->taps;
  const int len = state->tapsLen;
  for (int i = 0; i < n; ++i) {
    const float* x = line + i;
    float sum = 0.0f;
    for (int j = 0; j < len; ++j) sum += rev[j] * x[j];
    dst[i] = sum;
  }
  // The newest samples become the history of the next call. The ranges overlap when n is less than
  // past, hence memmove.
  std::memmove(line, line + n, static_cast<size_t>(past) * sizeof(float));
}

void nspFirFree(NSPFirState* state) {
  if (state == nullptr) return;
  delete[] state->taps;
  delete[] state->history;
  *state = NSPFirState{};
}

// ---------------------------------------------------------------------------
// Autocorrelation

void nspsAutoCorr(const float* src, int len, float* dst, int nLags, int type) {
  if (nLags <= 0) return;
  if (type != NSP_Normal && type != NSP_Biased && type != NSP_UnBiased)
    throw std::invalid_argument("nspsAutoCorr: unknown normalisation " + std::to_string(type));
  // Computes each lag directly, at a cost of about len * nLags. dst must not overlap src, because
  // later lags read the input again.
  for (int k = 0; k < nLags; ++k) {
    // Lags with no overlapping samples are zero; this also keeps both divisors below at 1 or more.
    if (k >= len) {
      dst[k] = 0.0f;
      continue;
    }
    double sum = 0.0;
    for (int i = 0; i + k < len; ++i) sum += static_cast<double>(src[i]) * src[i + k];
    // For {1, 2, 3} at lag 1 the sum is 2 + 6 = 8: biased divides by len for 2.67, unbiased by the
    // two products for 4.
    if (type == NSP_Biased) sum /= len;
    if (type == NSP_UnBiased) sum /= (len - k);
    dst[k] = static_cast<float>(sum);
  }
}

// ---------------------------------------------------------------------------
// Double complex arithmetic

DCplx nspzAdd(DCplx a, DCplx b) { return DCplx{a.re + b.re, a.im + b.im}; }

DCplx nspzSub(DCplx a, DCplx b) { return DCplx{a.re - b.re, a.im - b.im}; }

DCplx nspzMpy(DCplx a, DCplx b) {
  return DCplx{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Smith's method: scales by the larger component of b so that the quotient
// does not overflow or underflow where the plain formula would.
DCplx nspzDiv(DCplx a, DCplx b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    // Since |b.re| >= |b.im| here, a zero real part means that both parts are zero.
    if (b.re == 0.0) {
      // b == 0: IEEE division gives inf / nan as for real division.
      return DCplx{a.re / b.re, a.im / b.re};
    }
    const double r = b.im / b.re;
    const double d = b.re + b.im * r;
    return DCplx{(a.re + a.im * r) / d, (a.im - a.re * r) / d};
  }
  // Here |r| < 1. For (1 + 2i) / (3 + 4i), r = 0.75 and d = 6.25, giving 0.44 + 0.08i.
  const double r = b.re / b.im;
  const double d = b.re * r + b.im;
  return DCplx{(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}

const char* nspLibraryVersion() { return "Orbitview signal primitives 1.0"; }
