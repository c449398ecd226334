#include "signal/ClockResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "signal/FirDesign.h"
#include "signal/WorkerThreads.h"

namespace {

constexpr int32_t Taps = TClockResampler::Taps;
constexpr int32_t Phases = TClockResampler::Phases;
// Fixed-point positions: 32 fraction bits (a run's positions drift by at most
// 4096 * 2^-33 samples from the exact ones), the first 8 of them the phase.
constexpr int32_t FractionBits = 32;
constexpr int32_t PhaseBits = 8;
constexpr int32_t BlendBits = FractionBits - PhaseBits;
static_assert(Phases == 1 << PhaseBits);
// Taps before the output position's input sample, and after it.
constexpr int32_t TapsBefore = Taps / 2 - 1;
// Output samples per run: one run's input stays in the first-level cache.
constexpr size_t RunSamples = 4096;
// Outputs interpolated together (a vector's lanes), and the input they may
// read beyond a run's last position.
constexpr size_t MaxTile = 8;
constexpr size_t TileSlack = 2 * MaxTile;

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef int32_t Int8 __attribute__((vector_size(32)));

// The lane sums of the vectors a[0 ..] in one vector: lane k holds the sum
// of a[k]'s lanes, added as a tree rather than along one chain. (Written to
// sum, not returned: a returned AVX vector would change the plain build's
// calling convention.)
[[gnu::always_inline]] inline void LaneSums(const Float4* a, Float4& sum) {
  const Float4 t0 = __builtin_shufflevector(a[0], a[1], 0, 4, 2, 6) +
                    __builtin_shufflevector(a[0], a[1], 1, 5, 3, 7);
  const Float4 t1 = __builtin_shufflevector(a[2], a[3], 0, 4, 2, 6) +
                    __builtin_shufflevector(a[2], a[3], 1, 5, 3, 7);
  sum = __builtin_shufflevector(t0, t1, 0, 1, 4, 5) + __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
}
[[gnu::always_inline]] inline void LaneSums(const Float8* a, Float8& sum) {
  Float8 t[4], u[2];
  for (int i = 0; i < 4; ++i)
    t[i] = __builtin_shufflevector(a[2 * i], a[2 * i + 1], 0, 8, 2, 10, 4, 12, 6, 14) +
           __builtin_shufflevector(a[2 * i], a[2 * i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  for (int i = 0; i < 2; ++i)
    u[i] = __builtin_shufflevector(t[2 * i], t[2 * i + 1], 0, 1, 8, 9, 4, 5, 12, 13) +
           __builtin_shufflevector(t[2 * i], t[2 * i + 1], 2, 3, 10, 11, 6, 7, 14, 15);
  sum = __builtin_shufflevector(u[0], u[1], 0, 1, 2, 3, 8, 9, 10, 11) +
        __builtin_shufflevector(u[0], u[1], 4, 5, 6, 7, 12, 13, 14, 15);
}

// A tile of outputs at a time, as many as a vector has lanes: output k of
// the run lies at position start + k * ratio of the line (>= 0: the line
// starts TapsBefore samples early), computed from the two table rows of the
// phases around it. Positions are fixed-point, FractionBits below the
// point: the top PhaseBits of the fraction pick the row, the rest blend.
// Writes whole tiles: count rounded up.
template <typename Vec, typename IntVec>
[[gnu::always_inline]] inline void Interpolate(const float* table, const float* line,
                                               uint64_t start, uint64_t step, size_t count,
                                               int16_t* out) {
  constexpr int32_t lanes = sizeof(Vec) / sizeof(float);
  constexpr uint64_t blendMask = (uint64_t(1) << BlendBits) - 1;
  constexpr float blendScale = 1.0f / float(uint64_t(1) << BlendBits);
  for (size_t tile = 0; tile < count; tile += lanes) {
    Vec sums[lanes];
    for (int32_t k = 0; k < lanes; ++k) {
      const uint64_t x = start + (tile + size_t(k)) * step;
      const size_t i = size_t(x >> FractionBits);
      const size_t row = size_t(x >> BlendBits) & (Phases - 1);
      const float blend = float(int32_t(x & blendMask)) * blendScale;
      const float* s = line + i;
      const float* h0 = table + size_t(row) * Taps;
      const float* h1 = h0 + Taps;
      Vec a0 = {}, a1 = {};
      for (int32_t j = 0; j < Taps; j += lanes) {
        Vec v, t0, t1;
        std::memcpy(&v, s + j, sizeof v);
        std::memcpy(&t0, h0 + j, sizeof t0);
        std::memcpy(&t1, h1 + j, sizeof t1);
        a0 += v * t0;
        a1 += v * t1;
      }
      sums[k] = a0 + blend * (a1 - a0);
    }
    // Limited to the 16-bit range, then rounded to the nearest (ties to
    // even) by the float format's own rounding at 1.5 * 2^23.
    Vec v;
    LaneSums(sums, v);
    const Vec low = Vec{} - 32768.0f, high = Vec{} + 32767.0f, magic = Vec{} + 12582912.0f;
    v = v < low ? low : v;
    v = v > high ? high : v;
    v = (v + magic) - magic;
    const IntVec rounded = __builtin_convertvector(v, IntVec);
    for (int32_t k = 0; k < lanes; ++k) out[tile + size_t(k)] = int16_t(rounded[k]);
  }
}

void InterpolatePortable(const float* table, const float* line, uint64_t start, uint64_t step,
                         size_t count, int16_t* out) {
  Interpolate<Float4, Int4>(table, line, start, step, count, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The default build targets plain x86-64; where the processor has AVX2 and
// FMA the same loop runs twice as wide.
[[gnu::target("avx2,fma")]] void InterpolateAvx2(const float* table, const float* line,
                                                 uint64_t start, uint64_t step, size_t count,
                                                 int16_t* out) {
  Interpolate<Float8, Int8>(table, line, start, step, count, out);
}
bool HaveAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return avx2;
}
#else
void InterpolateAvx2(const float* table, const float* line, uint64_t start, uint64_t step,
                     size_t count, int16_t* out) {
  InterpolatePortable(table, line, start, step, count, out);
}
bool HaveAvx2() { return false; }
#endif

// Row p holds the kernel at times j - TapsBefore - p / Phases (j = 0 ..
// Taps - 1), taken from one sinc of Taps * Phases + 1 points (the prototype
// at Phases times the input rate, cut off at the input's half rate) under a
// Kaiser window. Its beta of 8.7 balances the two errors over the band the
// transition may take, 0.41 .. 0.59 of the rate: measured 87 dB below the
// tone at 4.5 kHz and the 16-bit floor (94 dB) below 4 kHz, where 8 and 9.5
// gave 81 and 68 dB and Blackman's window 75 dB.
constexpr double KaiserBeta = 8.7;

std::vector<float> PhaseTable() {
  const int32_t length = Taps * Phases + 1;
  std::vector<float> prototype = DesignWindowedSinc(ftLowPass, wfRectangular, length, 1.0f / Phases);
  const int32_t middle = length / 2;
  const double scale = 1.0 / std::cyl_bessel_i(0.0, KaiserBeta);
  for (int32_t i = 0; i < length; ++i) {
    const double t = double(i - middle) / middle;
    prototype[size_t(i)] *=
        float(std::cyl_bessel_i(0.0, KaiserBeta * std::sqrt(std::max(0.0, 1.0 - t * t))) * scale);
  }
  std::vector<float> table(size_t(Phases + 1) * Taps);
  for (int32_t p = 0; p <= Phases; ++p) {
    float* row = table.data() + size_t(p) * Taps;
    double sum = 0.0;
    for (int32_t j = 0; j < Taps; ++j) {
      row[j] = prototype[size_t((j + 1) * Phases - p)];
      sum += row[j];
    }
    // Each phase passes a constant unchanged.
    for (int32_t j = 0; j < Taps; ++j) row[j] = float(row[j] / sum);
  }
  return table;
}

}  // namespace

TClockResampler::TClockResampler(double inRate, double outRate) {
  if (!(inRate > 0.0) || !(outRate > 0.0) ||
      !(std::abs(inRate / outRate - 1.0) <= MaxClockRatioDeviation))
    throw std::invalid_argument("clock resampling needs rates within 2 % of each other");
  FRatio = inRate / outRate;
  static const std::vector<float> table = PhaseTable();
  FTable = table;
}

void TClockResampler::ResampleRun(std::span<const int16_t> in, size_t first, size_t count,
                                  int16_t* out, std::vector<float>& line) const {
  // The input the run reads, from TapsBefore before its first position to
  // the last tap after its last one; outside the stream it is silence.
  const int64_t from = int64_t(double(first) * FRatio) - TapsBefore;
  const int64_t to = int64_t(double(first + count - 1) * FRatio) + Taps - TapsBefore;
  // Whole tiles are interpolated: the last may run past the run's end.
  line.assign(size_t(to - from + 1) + TileSlack, 0.0f);
  const int64_t size = int64_t(in.size());
  for (int64_t i = std::max<int64_t>(from, 0); i < std::min(to + 1, size); ++i)
    line[size_t(i - from)] = float(in[size_t(i)]);
  // The run's first position relative to the line, from the output index:
  // no error accumulates from run to run along the stream.
  const double one = double(uint64_t(1) << FractionBits);
  const double start = double(first) * FRatio - double(from) - TapsBefore;
  const uint64_t fixedStart = uint64_t(std::llround(start * one));
  const uint64_t step = uint64_t(std::llround(FRatio * one));
  const auto interpolate = HaveAvx2() ? InterpolateAvx2 : InterpolatePortable;
  const size_t whole = count / MaxTile * MaxTile;
  interpolate(FTable.data(), line.data(), fixedStart, step, whole, out);
  if (whole == count) return;
  int16_t tail[MaxTile];
  interpolate(FTable.data(), line.data(), fixedStart + whole * step, step, count - whole, tail);
  std::copy_n(tail, count - whole, out + whole);
}

std::vector<int16_t> TClockResampler::Resample(std::span<const int16_t> in, int32_t threads) const {
  const size_t length = size_t(std::llround(double(in.size()) / FRatio));
  std::vector<int16_t> out(length);
  const size_t runs = (length + RunSamples - 1) / RunSamples;
  // A few pieces per thread even out threads that the machine slows.
  const size_t pieces = std::min(runs, size_t(std::max(threads, 1)) * 4);
  RunPieces(pieces, threads, [&](size_t piece) {
    std::vector<float> line;
    line.reserve(size_t(double(RunSamples) * FRatio) + Taps + 2 + TileSlack);
    for (size_t run = piece * runs / pieces; run < (piece + 1) * runs / pieces; ++run) {
      const size_t first = run * RunSamples;
      const size_t count = std::min(RunSamples, length - first);
      ResampleRun(in, first, count, out.data() + first, line);
    }
  });
  return out;
}

std::vector<int16_t> ResampleClock(std::span<const int16_t> samples, double inRate, double outRate,
                                   int32_t threads) {
  return TClockResampler(inRate, outRate).Resample(samples, threads > 0 ? threads : WorkerThreadCount());
}
