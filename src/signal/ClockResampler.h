#pragma once

// A recorder's clock taken to the nominal rate: a 16-bit stream resampled by
// a ratio near 1 with a windowed-sinc interpolator read from a table of
// phases. The picture lives below 4.5 kHz of the 11025 Hz stream, so the
// interpolator keeps 0 .. 0.41 of the input rate flat and rejects the images
// of that band (from 0.59 of the rate up); the wide transition between them
// lets 32 taps do it, at a third of a general resampler's cost. Every output sample is computed on its own, so the stream is cut into
// pieces for several threads and comes out the same for any thread count.

#include <cstdint>
#include <span>
#include <vector>

// The largest relative clock error resampled: |inRate / outRate - 1|. The
// band edges above hold for a ratio this close to 1.
constexpr double MaxClockRatioDeviation = 0.02;

class TClockResampler {
public:
  // Taps per output sample (multiple of 8, for whole vectors) and phases of
  // the table; the interpolator blends the two phases around each position.
  static constexpr int32_t Taps = 32;
  static constexpr int32_t Phases = 256;

  // Rates in Hz, > 0, within MaxClockRatioDeviation of each other; throws
  // std::invalid_argument otherwise.
  TClockResampler(double inRate, double outRate);

  // The stream at the output rate: sample n lies at time n / outRate of the
  // input (n * inRate / outRate input samples), rounded to 16 bits; as many
  // samples as the input's duration holds at the output rate. threads: up to
  // how many threads share the work (the result does not depend on it).
  std::vector<int16_t> Resample(std::span<const int16_t> in, int32_t threads) const;

private:
  // Output samples first .. first + count - 1; line: the piece's work buffer.
  void ResampleRun(std::span<const int16_t> in, size_t first, size_t count, int16_t* out,
                   std::vector<float>& line) const;

  double FRatio;             // input samples per output sample
  std::vector<float> FTable;  // (Phases + 1) rows of Taps values, each row summing to 1
};

// The whole stream resampled from inRate to outRate (a ratio near 1) on up
// to `threads` threads (0: WorkerThreadCount()).
std::vector<int16_t> ResampleClock(std::span<const int16_t> samples, double inRate, double outRate,
                                   int32_t threads = 0);
