#pragma once

// Small recordings made in the test: a 2400 Hz carrier amplitude-modulated by
// a periodic line pattern, as a recorder at trueRate would have sampled it,
// stored as an 11025 Hz mono wave held in memory.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/SignalAnalysis.h"
#include "support/WaveFileBuilder.h"

namespace analysistest {

// Envelope 0 .. 1 at time t seconds.
using TEnvelope = std::function<double(double t)>;

struct TRecordingSpec {
  double Seconds = 30.0;
  double TrueRate = 11025.0;  // Hz the samples were really taken at
  double Amplitude = 12000.0; // carrier peak at envelope 1
  double NoiseRms = 0.0;      // white noise added to the samples
  uint32_t Seed = 1;
};

inline std::vector<int16_t> AmSamples(const TRecordingSpec& spec, const TEnvelope& envelope) {
  const size_t n = size_t(spec.Seconds * 11025.0);
  std::vector<int16_t> samples(n);
  std::mt19937 rng(spec.Seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / spec.TrueRate;
    double v = spec.Amplitude * envelope(t) * std::sin(2.0 * std::numbers::pi * 2400.0 * t);
    if (spec.NoiseRms > 0.0) v += spec.NoiseRms * noise(rng);
    samples[i] = int16_t(std::clamp(std::lround(v), -32768L, 32767L));
  }
  return samples;
}

// A NOAA-like line, twice a second: seven cycles of a 1040 Hz square wave,
// then a picture band; at half the line seven 832 Hz pulses, then a second
// picture band. The picture changes slowly from line to line.
inline double NoaaLikeEnvelope(double t) {
  const double line = std::floor(t * 2.0);
  const double u = t * 2.0 - line;  // 0 .. 1 along the line
  const double word = u * 2080.0;   // 4160 words a second
  auto square = [](double words, double period) {
    return std::fmod(words, period) < period / 2 ? 0.9 : 0.1;
  };
  if (word >= 4 && word < 32) return square(word - 4, 4.0);
  if (word >= 1040 && word < 1075) return square(word - 1040, 5.0);
  const double picture = 0.45 + 0.3 * std::sin(2 * std::numbers::pi * (word / 700.0 + line / 40.0));
  return picture;
}

// A four-lines-per-second line with a short white start mark and a plain
// picture band, no sync tone.
inline double DoubleSpeedEnvelope(double t) {
  const double u = t * 4.0 - std::floor(t * 4.0);
  if (u < 0.04) return 0.95;
  if (u < 0.08) return 0.05;
  return 0.4 + 0.2 * std::sin(2 * std::numbers::pi * u * 3.0);
}

// A whole wave file in memory, readable as an analysis input.
class TMemoryRecording {
public:
  explicit TMemoryRecording(const std::vector<int16_t>& samples, uint32_t rate = 11025)
      : FBytes(testsupport::TWaveFileBuilder().SampleRate(rate).Samples16(samples).Bytes()),
        FInput(FBytes.data(), FBytes.size()),
        FFrames(int32_t(samples.size())) {}

  TAnalysisInput Input() { return TAnalysisInput(FInput, "memory.wav"); }
  int32_t Frames() const { return FFrames; }

private:
  std::vector<uint8_t> FBytes;
  TWaveMemoryInput FInput;
  int32_t FFrames;
};

}  // namespace analysistest
