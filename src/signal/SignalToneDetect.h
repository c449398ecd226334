#pragma once

// Single-frequency tone power meter and its table-driven phasor generator.

#include <cstdint>
#include <vector>

#include "signal/SignalProcessing.h"

// Clockwise unit phasors T[k] ~ exp(-j 2 pi k / 32768), built once. The
// quarter points have magnitude 1; every other entry 0.99995.
constexpr int PhasorTableSize = 32768;
const SCplx* PhasorTable();

// Generates a phasor sequence at Frequency from the table with a 30-bit
// fixed-point phase accumulator (1 turn = 2^30 units). Never linked into a
// chain; its owner calls Generate.
class TSignalOscillator : public TSignalProcessor {
public:
  static constexpr uint32_t PhaseUnitsPerTurn = 1u << 30;
  static constexpr uint32_t PhaseMask = PhaseUnitsPerTurn - 1;

  using TSignalProcessor::TSignalProcessor;

  float Frequency() const { return FFrequency; }   // Hz
  void SetFrequency(float hz);
  float Phase() const { return FPhase; }           // radians, -pi .. pi
  // Wraps the angle into [-pi, pi), stores it and advances the accumulator by
  // that angle (a phase offset added to the running phase).
  void SetPhase(float radians);
  uint32_t Accumulator() const { return FAccumulator; }

  // Phase units per sample at the current SampleRate, rounded to nearest.
  int64_t PhaseStep() const;
  // count phasors continuing the phase of the previous call; the pointer is
  // valid until the next call. Throws std::logic_error when no sample rate is
  // set.
  const SCplx* Generate(int32_t count);

private:
  float FFrequency = 0.0f;
  float FPhase = 0.0f;
  uint32_t FAccumulator = 0;  // low 30 bits used
  std::vector<SCplx> FOutput;
};

// Sliding tone power meter. Per block:
//   re = the input re delayed by IntegrationCount samples (across blocks),
//   im = |sum of the last W samples turned by the oscillator / W|^2 / V,
// V being the block's variance of re: a steady pure tone at Frequency gives
// about 0.5, a signal without it about 0 (white noise about 1/W). A block
// without modulation, its variance at most MinModulatedVariance times its
// squared mean (silence included), gives im = 0.
// The window ring, running sums and delay carry persist across blocks and
// streams; SetIntegrationCount empties the ring and the running sums (the
// delay carry stays).
class TSignalToneDetect2 : public TSignalProcessor {
public:
  // About 4.5 % RMS modulation. A demodulated steady carrier varies by
  // 1e-5 .. 4e-5 of its squared mean once the filters have settled, the
  // formats' modulation by 0.15 and more.
  static constexpr float MinModulatedVariance = 2e-3f;

  explicit TSignalToneDetect2(std::string name = {});

  void SetSampleRate(int32_t rate) override;
  // count must not be below IntegrationCount (std::invalid_argument).
  void ProcessBlock(SCplx* block, int32_t count) override;

  int32_t Frequency() const { return FFrequency; }  // Hz
  void SetFrequency(int32_t hz);
  int32_t IntegrationCount() const { return FIntegrationCount; }  // window W, samples
  // W >= 1 (std::invalid_argument otherwise).
  void SetIntegrationCount(int32_t count);

  const TSignalOscillator& Oscillator() const { return FOscillator; }

private:
  void EnsureBlockBuffers(int32_t count);
  void DelayBlock(SCplx* block, int32_t count);

  // Configuration.
  int32_t FFrequency = 0;
  TSignalOscillator FOscillator;
  int32_t FIntegrationCount = 0;

  // Running state.
  float FSumRe = 0.0f;
  float FSumIm = 0.0f;
  std::vector<SCplx> FRing;  // the last W turned samples, each divided by W
  int32_t FRingIndex = 0;

  std::vector<SCplx> FCopy;   // the block as it came in, then turned
  std::vector<SCplx> FCarry;  // the last W input samples of the previous block
};
