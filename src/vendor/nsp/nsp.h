#pragma once

// Signal-processing primitives: vector arithmetic, conversions, windows,
// block FIR filtering, autocorrelation and double-complex arithmetic.
//
// Conventions shared by every function:
// - n is an element count; n <= 0 does nothing.
// - "In place" functions take one array that is both source and destination.
// - Functions with a separate source and destination also accept the same
//   array for both unless their comment says otherwise.
// - Loops are plain and branch-free so that the compiler vectorises them.
// - An invalid word size, relation, normalisation or filter state throws
//   std::invalid_argument naming the function and the value.

#include <cstdint>

struct SCplx {
  float re;
  float im;
};

struct DCplx {
  double re;
  double im;
};

// Flags of nspsbIntToFloat / nspsbFloatToInt.
constexpr int NSP_Noflags = 0;
constexpr int NSP_Round = 128;      // round to nearest (ties to even) instead of truncating
constexpr int NSP_Unsigned = 2048;  // the integer side is unsigned
constexpr int NSP_Clip = 4096;      // saturate to the integer range instead of wrapping
// The combination the picture code uses: unsigned 16-bit, rounded, saturated.
constexpr int NSP_UnsignedRoundClip = NSP_Unsigned | NSP_Round | NSP_Clip;  // 6272

// Relations of nspwbThresh1.
constexpr int NSP_LT = 0;  // values below the level are raised to it
constexpr int NSP_GT = 1;  // values above the level are lowered to it

// Autocorrelation normalisation of nspsAutoCorr.
constexpr int NSP_Normal = 0;    // plain sums
constexpr int NSP_Biased = 1;    // sums divided by len
constexpr int NSP_UnBiased = 2;  // sum for lag k divided by len - k

void nspsbZero(float* dst, int n);
void nspcbZero(SCplx* dst, int n);
void nspsbCopy(const float* src, float* dst, int n);
void nspsbAdd2(const float* src, float* acc, int n);     // acc += src
void nspsbSub1(float value, float* array, int n);        // array -= value
void nspsbMpy1(float value, float* array, int n);        // array *= value
void nspcbMpy2(const SCplx* src, SCplx* acc, int n);     // acc *= src (complex)
void nspsbAbs1(float* array, int n);
void nspsbSqrt1(float* array, int n);

// NaN elements are passed over. For n <= 0 the neutral value of the search is
// returned: -infinity / +infinity for floats, INT16_MIN / INT16_MAX for words.
float nspsMax(const float* array, int n);
float nspsMin(const float* array, int n);
int16_t nspwMax(const int16_t* array, int n);
int16_t nspwMin(const int16_t* array, int n);

void nspcbReal(const SCplx* src, float* dst, int n);
void nspcbImag(const SCplx* src, float* dst, int n);
void nspcbCplxTo2Real(const SCplx* src, float* re, float* im, int n);
// im may be null (im parts become 0) or the same array as re (im = re).
void nspcb2RealToCplx(const float* re, const float* im, SCplx* dst, int n);
void nspcbPowerSpectr(const SCplx* src, float* dst, int n);  // re^2 + im^2

// Word sizes 8, 16 and 32; the integers are signed unless flags has
// NSP_Unsigned. wordSize 32, flags 0: signed 32-bit integers, exact
// conversion up to 2^24 in magnitude (rounded to nearest beyond).
// wordSize 16, flags NSP_Unsigned: unsigned 16-bit integers.
// src and dst may be the same memory when wordSize is 32 (exactly the same
// address, not a partial overlap).
void nspsbIntToFloat(const void* src, float* dst, int n, int wordSize, int flags);
// Word sizes 8, 16 and 32, signed unless flags has NSP_Unsigned. Rounds to
// nearest (ties to even) with NSP_Round, else truncates toward zero; with
// NSP_Clip saturates to the integer range, else wraps modulo 2^wordSize. NaN
// becomes the lower bound with NSP_Clip, else 0.
// wordSize 16 with NSP_UnsignedRoundClip: unsigned 16-bit, rounded to
// nearest, saturated to 0 .. 65535 (0.5 -> 0, 1.5 -> 2, -3 -> 0, 7e4 -> 65535).
// src and dst must not overlap.
void nspsbFloatToInt(const float* src, void* dst, int n, int wordSize, int flags);

void nspwbThresh1(int16_t* array, int n, int16_t level, int relation);

// Multiply taps[0 .. n-1] in place by the window of length n: symmetric, with
// t = i / (n - 1) running from 0 at taps[0] to 1 at taps[n-1]; n = 1 leaves
// the tap unchanged.
//   Bartlett  1 - |2t - 1|
//   Hann      0.5 - 0.5 cos(2 pi t)
//   Hamming   0.54 - 0.46 cos(2 pi t)
//   Blackman  (1 + a)/2 - 0.5 cos(2 pi t) - (a/2) cos(4 pi t), with a = -0.16
//             for Std (0.42, 0.5, 0.08) and a = -0.5 / (1 + cos(2 pi / (n-1)))
//             for Opt (n > 3; -0.16 otherwise), which zeroes taps[1] and
//             taps[n-2] too and tends to (3/8, 1/2, 1/8) for long windows:
//             faster side-lobe decay for a slightly wider main lobe.
void nspsWinBartlett(float* taps, int n);
void nspsWinHann(float* taps, int n);
void nspsWinHamming(float* taps, int n);
void nspsWinBlackmanStd(float* taps, int n);
void nspsWinBlackmanOpt(float* taps, int n);

// Block FIR filter. The state owns a copy of the taps and the delay line, so
// that consecutive nspsbFir calls filter one continuous stream. The work line
// grows only when a longer block than before arrives. A state is not to be
// copied (the copy would share its buffers); release it with nspFirFree.
struct NSPFirState {
  float* taps = nullptr;      // tapsLen coefficients, reversed for the inner loop
  float* history = nullptr;   // work line: tapsLen - 1 past samples, then room for a block
  int tapsLen = 0;
  int historyCapacity = 0;    // samples the work line can hold
};

// dlyVals: tapsLen - 1 initial delay values (oldest first), or null for zeros.
// A state initialised before is released first. Returns 0; throws
// std::invalid_argument for null taps, tapsLen <= 0 or a null state.
int nspsFirInit(const float* taps, int tapsLen, const float* dlyVals, NSPFirState* state);
// dst[i] = sum_j taps[j] * x[i - j], x being the stream so far. src == dst allowed.
void nspsbFir(NSPFirState* state, const float* src, float* dst, int n);
void nspFirFree(NSPFirState* state);

// dst[k] for k < nLags: sum_i src[i] * src[i + k], normalised by type; lags
// k >= len give 0. Summed in double precision (through an FFT when that is
// cheaper), so results match a direct double sum to float rounding.
// dst may be src.
void nspsAutoCorr(const float* src, int len, float* dst, int nLags, int type);

DCplx nspzAdd(DCplx a, DCplx b);
DCplx nspzSub(DCplx a, DCplx b);
DCplx nspzMpy(DCplx a, DCplx b);
DCplx nspzDiv(DCplx a, DCplx b);  // scaled (Smith) division; b = 0 gives inf / NaN

// Library name and version, for the about box.
const char* nspLibraryVersion();
