#pragma once

// Hand-made envelopes for the decoder's unit tests: lines that open with a
// square-wave sync burst (or the SICH pulse) at exactly known sample
// positions, followed by content that encodes the envelope's own sample
// index, so that a raw picture row tells where in the stream it began.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "decoder/SignalVideoDecode.h"

namespace decodertest {

// Content value at envelope sample n: ContentBase + n mod ContentPeriod, an
// integer, so it survives the raw picture's rounding exactly.
constexpr int32_t ContentBase = 1000;
constexpr int32_t ContentPeriod = 4096;
constexpr float SyncLow = 0.0f;
constexpr float SyncHigh = 8000.0f;

enum class TSyncShape { Burst, SichPulse };

struct TLineSignal {
  int32_t Rate = 11025;         // true samples per second of the envelope
  int32_t LinesPerSecond = 2;
  int32_t SyncFrequency = 1040;  // Hz, Burst only
  int32_t SyncCycles = 7;        // Burst only
  double FirstLineStart = 0.0;   // seconds; lines start every 1 / LinesPerSecond
  TSyncShape Shape = TSyncShape::Burst;

  // Sample index at which line k's sync begins: its first high sample for a
  // burst, its first low sample for the SICH pulse.
  int64_t LineStart(int64_t k) const {
    return int64_t(std::ceil((FirstLineStart + double(k) / LinesPerSecond) * Rate - 1e-9));
  }
};

// SICH: 22 ms low, 11 ms high, 20 ms low, then content.
constexpr double SichLowSeconds = 0.022;
constexpr double SichHighSeconds = 0.011;
constexpr double SichAfterSeconds = 0.020;

inline float Content(int64_t n) { return float(ContentBase + n % ContentPeriod); }

inline std::vector<float> MakeEnvelope(const TLineSignal& s, int64_t samples) {
  std::vector<float> env(static_cast<size_t>(samples));
  const double linePeriod = 1.0 / s.LinesPerSecond;
  for (int64_t n = 0; n < samples; ++n) {
    const double t = double(n) / s.Rate;
    float v = Content(n);
    if (t >= s.FirstLineStart) {
      const double u = std::fmod(t - s.FirstLineStart, linePeriod);
      if (s.Shape == TSyncShape::Burst) {
        if (u < double(s.SyncCycles) / s.SyncFrequency)
          v = std::sin(2.0 * std::numbers::pi * s.SyncFrequency * u) >= 0.0 ? SyncHigh : SyncLow;
      } else if (u < SichLowSeconds + SichHighSeconds + SichAfterSeconds) {
        v = (u >= SichLowSeconds && u < SichLowSeconds + SichHighSeconds) ? SyncHigh : SyncLow;
      }
    }
    env[size_t(n)] = v;
  }
  return env;
}

// Pushes an envelope through the decoder in blocks of blockSize elements
// (re = im = envelope, as the AM detector leaves them); the last partial
// block is dropped, as the source does.
inline void Feed(TSatelliteVideoDecoder& decoder, const std::vector<float>& env, int32_t blockSize) {
  std::vector<SCplx> block(static_cast<size_t>(blockSize));
  for (size_t start = 0; start + size_t(blockSize) <= env.size(); start += size_t(blockSize)) {
    for (int32_t i = 0; i < blockSize; ++i) block[size_t(i)] = {env[start + size_t(i)], env[start + size_t(i)]};
    decoder.ReceiveBlock(nullptr, block.data(), blockSize);
  }
}

// One whole stream; expectedSamples defaults to the envelope's length.
inline void Decode(TSatelliteVideoDecoder& decoder, const std::vector<float>& env,
                   int32_t blockSize = 8192, int64_t expectedSamples = -1) {
  decoder.SetExpectedSamples(int32_t(expectedSamples < 0 ? int64_t(env.size()) : expectedSamples));
  decoder.StreamStart();
  Feed(decoder, env, blockSize);
  decoder.StreamEnd();
}

// Stream position of a raw picture row's first sample, read back from the
// content at column `column` (which must lie past the sync); `near` picks the
// candidate among those ContentPeriod apart.
inline int64_t RowStreamStart(const IplImage& raw, int row, int column, int64_t near) {
  const int64_t value = Row16(raw, row)[column];
  const int64_t residue = ((value - ContentBase - column) % ContentPeriod + ContentPeriod) % ContentPeriod;
  const int64_t base = near - ContentPeriod / 2;
  return base + ((residue - base) % ContentPeriod + ContentPeriod) % ContentPeriod;
}

}  // namespace decodertest
