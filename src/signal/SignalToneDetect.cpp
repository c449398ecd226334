/*
 * Measures how strongly one frequency is present in a sample stream: each block leaves with its
 * input delayed in re and the tone power in im. The oscillator steps a phase accumulator through a
 * table of clockwise phasors; multiplying a copy of the block by them shifts the wanted frequency
 * to zero, and a sliding window averages the products. Ring, sums, delay carry and oscillator
 * phase last between calls, so blocks of equal length join without a seam. Sample rate and
 * integration count must be set before the first block.
 */
#include "signal/SignalToneDetect.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

// ---------------------------------------------------------------------------
// Phasor table

namespace {

std::vector<SCplx> BuildPhasorTable() {
  constexpr int Quarter = PhasorTableSize / 4;  // 8192
  constexpr int Half = PhasorTableSize / 2;
  // Slightly inside the unit circle, so that a long sum of turned samples
  // does not grow from rounding of the table entries.
  constexpr long double Radius = 0.99995L;
  std::vector<SCplx> table(PhasorTableSize);
  // One angle fills four entries by symmetry: k = 4096 also gives 12288, 20480 and 28672. The axis
  // points are left out and set exactly below.
  for (int k = 1; k < Quarter; ++k) {
    const long double theta = 2.0L * std::numbers::pi_v<long double> * k / PhasorTableSize;
    const float c = static_cast<float>(Radius * std::cos(theta));
    const float s = static_cast<float>(Radius * std::sin(theta));
    table[k] = {c, -s};
    table[Half - k] = {-c, -s};
    table[Half + k] = {-c, s};
    table[PhasorTableSize - k] = {c, s};
  }
  table[0] = {1.0f, 0.0f};
  table[Quarter] = {0.0f, -1.0f};
  table[Half] = {-1.0f, 0.0f};
  table[Half + Quarter] = {0.0f, 1.0f};
  return table;
}

}  // namespace

const SCplx* PhasorTable() {
  static const std::vector<SCplx> table = BuildPhasorTable();
  return table.data();
}

// ---------------------------------------------------------------------------
// Oscillator

void TSignalOscillator::SetFrequency(float hz) {
  // Generate derives its step from this value on each call, so a new frequency continues from the
  // running phase without a jump.
  if (hz != FFrequency) FFrequency = hz;
}

void TSignalOscillator::SetPhase(float radians) {
  // An unchanged value leaves the accumulator alone, while each new one adds its full angle: 1 and
  // then 2 radians advance it by 3.
  if (radians == FPhase) return;
  if (!std::isfinite(radians))
    throw std::invalid_argument("TSignalOscillator: phase must be finite, got " +
                                std::to_string(radians));
  constexpr double Pi = std::numbers::pi;
  // Into [-pi, pi); fmod keeps huge angles from looping forever.
  double wrapped = std::fmod(double(radians) + Pi, 2.0 * Pi);
  // fmod keeps the sign of its argument: -4 gives -0.858 here, then 5.425, and ends as 2.283.
  if (wrapped < 0.0) wrapped += 2.0 * Pi;
  float value = static_cast<float>(wrapped - Pi);
  // Rounding to float can land on float(Pi), which lies outside the half-open range.
  if (value >= float(Pi)) value = static_cast<float>(value - 2.0 * Pi);
  FPhase = value;
  const int64_t delta = std::llrint(double(value) * PhaseUnitsPerTurn / (2.0 * Pi));
  // A negative delta wraps modulo 2^32, and the mask reduces that to a turn: -2^28 acts as 3 *
  // 2^28.
  FAccumulator = (FAccumulator + static_cast<uint32_t>(delta)) & PhaseMask;
}

int64_t TSignalOscillator::PhaseStep() const {
  if (SampleRate() <= 0)
    throw std::logic_error("TSignalOscillator: sample rate must be set before generating");
  // For example, 2400 Hz at 9600 samples per second gives 2^28, a quarter turn.
  return std::llrint(double(FFrequency) * PhaseUnitsPerTurn / SampleRate());
}

const SCplx* TSignalOscillator::Generate(int32_t count) {
  if (count < 0) count = 0;
  if (size_t(count) != FOutput.size()) FOutput.assign(size_t(count), SCplx{0.0f, 0.0f});
  const uint32_t step = static_cast<uint32_t>(PhaseStep());
  const SCplx* table = PhasorTable();
  uint32_t accumulator = FAccumulator;
  for (int32_t i = 0; i < count; ++i) {
    // The top 15 of the 30 bits pick the entry: 2^28 >> 15 = 8192.
    FOutput[size_t(i)] = table[accumulator >> 15];
    accumulator = (accumulator + step) & PhaseMask;
  }
  FAccumulator = accumulator;
  return FOutput.data();
}

// ---------------------------------------------------------------------------
// Tone detector

TSignalToneDetect2::TSignalToneDetect2(std::string name)
    : TSignalProcessor(std::move(name)), FOscillator("oscillator") {}

void TSignalToneDetect2::SetSampleRate(int32_t rate) {
  TSignalProcessor::SetSampleRate(rate);
  // The oscillator is in no chain, so the rate reaches it only from here.
  FOscillator.SetSampleRate(rate);
}

void TSignalToneDetect2::SetFrequency(int32_t hz) {
  FFrequency = hz;
  FOscillator.SetFrequency(float(hz));
}

void TSignalToneDetect2::SetIntegrationCount(int32_t count) {
  if (count < 1)
    throw std::invalid_argument("TSignalToneDetect2: integration count must be at least 1, got " +
                                std::to_string(count));
  if (count != FIntegrationCount) {
    FIntegrationCount = count;
    FRing.assign(size_t(count), SCplx{0.0f, 0.0f});
    FRingIndex = 0;
  }
  // The running sums are the sums of the ring's contents: emptying the ring
  // empties them too. Otherwise the last window of the previous stream would
  // stay in them for good, as a random offset of every later tone power.
  nspcbZero(FRing.data(), count);
  FSumRe = 0.0f;
  FSumIm = 0.0f;
}

void TSignalToneDetect2::EnsureBlockBuffers(int32_t count) {
  if (size_t(count) == FCopy.size()) return;
  FCopy.assign(size_t(count), SCplx{0.0f, 0.0f});
  FCarry.assign(size_t(count), SCplx{0.0f, 0.0f});
}

void TSignalToneDetect2::DelayBlock(SCplx* block, int32_t count) {
  const int32_t w = FIntegrationCount;
  // With W = 2 and carry x y, the block a b c d e becomes x y a b c and the carry d e. The new
  // carry comes from FCopy, which must still hold the unturned input.
  std::copy_backward(block, block + (count - w), block + count);
  std::copy(FCarry.begin(), FCarry.begin() + w, block);
  std::copy(FCopy.begin() + (count - w), FCopy.begin() + count, FCarry.begin());
}

void TSignalToneDetect2::ProcessBlock(SCplx* block, int32_t count) {
  if (count <= 0) return;
  const int32_t w = FIntegrationCount;
  if (w < 1) throw std::logic_error("TSignalToneDetect2: integration count is not set");
  if (count < w)
    throw std::invalid_argument("TSignalToneDetect2: block of " + std::to_string(count) +
                                " samples is shorter than the integration count " +
                                std::to_string(w));
  EnsureBlockBuffers(count);
  const SCplx* phasors = FOscillator.Generate(count);
  SCplx* copy = FCopy.data();
  std::copy(block, block + count, copy);
  DelayBlock(block, count);

  double sum = 0.0;
  for (int32_t i = 0; i < count; ++i) sum += copy[i].re;
  const float mean = static_cast<float>(sum / count);
  double squares = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const float d = copy[i].re - mean;
    squares += double(d) * d;
  }
  const float variance = static_cast<float>(squares / count);
  // A block whose level hardly varies carries no modulation and so no tone.
  // Divided by the near-zero variance of a steady carrier, the demodulator's
  // own ripple would otherwise read as a strong tone.
  const bool modulated = variance > MinModulatedVariance * mean * mean;

  // Overwrites the copy, so the delay and the variance have to be finished before it.
  nspcbMpy2(phasors, copy, count);

  const float width = static_cast<float>(w);
  float sumRe = FSumRe;
  float sumIm = FSumIm;
  int32_t index = FRingIndex;
  SCplx* ring = FRing.data();
  for (int32_t i = 0; i < count; ++i) {
    const SCplx d{copy[i].re / width, copy[i].im / width};
    // The slot about to be overwritten holds the oldest sample, the one that leaves the window.
    const SCplx leaving = ring[index];
    ring[index] = d;
    index = index + 1 == w ? 0 : index + 1;
    sumRe = sumRe + d.re - leaving.re;
    sumIm = sumIm + d.im - leaving.im;
    // A tone of amplitude A gives (A/2)^2 / (A^2/2) = 0.5. The strict comparison above fails at
    // zero variance, so there is no division by zero. The sums advance even in unmodulated blocks,
    // which keeps them equal to the ring's contents.
    block[i].im = modulated ? (sumRe * sumRe + sumIm * sumIm) / variance : 0.0f;
  }
  FSumRe = sumRe;
  FSumIm = sumIm;
  FRingIndex = index;
}
