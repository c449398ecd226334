// Throughput of the signal primitives on the sizes the decoder uses: a
// 15-minute pass at 11025 Hz held in memory, filtered in blocks of 8192 by
// a 47-tap FIR; one autocorrelation of 16536 samples over 12861 lags; and the
// element-wise loops on one block. Each fast path runs beside a plain
// reference loop so that the report carries its own baseline ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "vendor/nsp/nsp.h"

namespace {

// Measures filtering, autocorrelation and element-wise vector calls on generated noise. Input
// comes from Noise with fixed seeds, so a library call and its reference loop work on equal data.
// The two filter benchmarks share one long signal and one set of taps, and feed them through in
// blocks while carrying the filter history from block to block. ReportPass and ReportBlock convert
// iterations into rates; the autocorrelation pair reports time alone.
constexpr int kSampleRate = 11025;                // Hz
constexpr int kPassSamples = 15 * 60 * kSampleRate;  // 9 922 500
constexpr int kBlock = 8192;
constexpr int kFirTaps = 47;
constexpr int kCorrLength = 16536;
// Fewer lags than samples, so that even the last lag, 12860, still has 3676 overlapping pairs to
// average.
constexpr int kCorrLags = 12861;

std::vector<float> Noise(int n, uint32_t seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<float> value(0.0f, 1000.0f);
  std::vector<float> x(static_cast<size_t>(n));
  for (float& v : x) v = value(generator);
  return x;
}

const std::vector<float>& Pass() {
  // Built on the first call and then shared, which keeps generating almost ten million values
  // (about 40 MB) out of the timed loops. Callers get a const reference and must copy before
  // filtering in place.
  static const std::vector<float> pass = Noise(kPassSamples, 1);
  return pass;
}

// A Hamming-windowed low-pass at 1100 Hz, as the chain designs them.
std::vector<float> LowPassTaps() {
  std::vector<float> taps(kFirTaps);
  const int m = kFirTaps / 2;
  // The cut-off as a fraction of half the sample rate, about 0.2.
  const double fp = 1100.0 / (kSampleRate / 2);
  for (int i = 0; i < kFirTaps; ++i) {
    const int k = i - m;
    // k = 0 is the centre tap, index 23, where the formula would divide 0 by 0; its limit is fp.
    // The taps are symmetric around it, about 0.187 at k = 1 and k = -1 before the window.
    taps[i] = static_cast<float>(k == 0 ? fp : std::sin(std::numbers::pi * fp * k) / (std::numbers::pi * k));
  }
  nspsWinHamming(taps.data(), kFirTaps);
  return taps;
}

// Audio seconds processed per second of running time.
void ReportPass(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * int64_t{kPassSamples});
  // The counter is given per iteration, and the flag multiplies it by the iterations before
  // dividing by time: 900 s of audio filtered in 0.1 s reads 9000.
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(kPassSamples) / kSampleRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_NspFir47_Pass(benchmark::State& state) {
  const std::vector<float>& pass = Pass();
  const std::vector<float> taps = LowPassTaps();
  std::vector<float> block(kBlock);
  NSPFirState fir;
  // Set up once, outside the loop, because the state carries the filter's history over block
  // borders; a new state per block would break the signal every 8192 samples. It is released after
  // the loop.
  nspsFirInit(taps.data(), kFirTaps, nullptr, &fir);
  for (auto _ : state) {
    for (int at = 0; at < kPassSamples; at += kBlock) {
      // The pass is not a whole number of blocks: after 1211 full ones, 1988 samples remain.
      const int n = std::min(kBlock, kPassSamples - at);
      // The filter writes over its input, so it works on a copy. The reference loop copies its
      // input too, which keeps the comparison even.
      std::copy_n(pass.data() + at, n, block.data());
      nspsbFir(&fir, block.data(), block.data(), n);
      benchmark::DoNotOptimize(block.data());
    }
    benchmark::ClobberMemory();
  }
  nspFirFree(&fir);
  ReportPass(state);
}
BENCHMARK(BM_NspFir47_Pass)->Unit(benchmark::kMillisecond);

// Baseline: the textbook loop over a ring-free history, one output at a time.
void BM_ReferenceFir47_Pass(benchmark::State& state) {
  const std::vector<float>& pass = Pass();
  const std::vector<float> taps = LowPassTaps();
  // Room for the 46 samples before the block, zero at the start, followed by the block itself.
  std::vector<float> line(kFirTaps - 1 + kBlock, 0.0f);
  std::vector<float> block(kBlock);
  for (auto _ : state) {
    for (int at = 0; at < kPassSamples; at += kBlock) {
      const int n = std::min(kBlock, kPassSamples - at);
      std::copy_n(pass.data() + at, n, line.data() + kFirTaps - 1);
      for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        // New samples begin at index 46, so output i reads line[i + 46] back to line[i]. Output 0
        // uses the first new sample and all 46 old ones.
        for (int j = 0; j < kFirTaps; ++j) sum += taps[j] * line[i + kFirTaps - 1 - j];
        block[i] = sum;
      }
      // Moves the last 46 samples to the front as history for the next block. This must follow the
      // filtering, which still needs the old ones.
      std::copy_n(line.data() + n, kFirTaps - 1, line.data());
      benchmark::DoNotOptimize(block.data());
    }
    benchmark::ClobberMemory();
  }
  ReportPass(state);
}
BENCHMARK(BM_ReferenceFir47_Pass)->Unit(benchmark::kMillisecond);

void BM_NspAutoCorr_16536x12861(benchmark::State& state) {
  const std::vector<float> x = Noise(kCorrLength, 2);
  std::vector<float> r(kCorrLags);
  for (auto _ : state) {
    // The unbiased form divides by the number of overlapping pairs, as the direct loop does with
    // kCorrLength - k.
    nspsAutoCorr(x.data(), kCorrLength, r.data(), kCorrLags, NSP_UnBiased);
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_NspAutoCorr_16536x12861)->Unit(benchmark::kMillisecond);

// Baseline: the direct double-precision sum, lag by lag.
void BM_DirectAutoCorr_16536x12861(benchmark::State& state) {
  const std::vector<float> x = Noise(kCorrLength, 2);
  std::vector<float> r(kCorrLags);
  for (auto _ : state) {
    for (int k = 0; k < kCorrLags; ++k) {
      double sum = 0.0;
      // One factor is widened before multiplying, so product and sum are both in double and
      // rounding to float happens once per lag.
      for (int i = 0; i + k < kCorrLength; ++i) sum += static_cast<double>(x[i]) * x[i + k];
      r[k] = static_cast<float>(sum / (kCorrLength - k));
    }
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_DirectAutoCorr_16536x12861)->Unit(benchmark::kMillisecond);

// Element-wise loops on one block of 8192 values.
void ReportBlock(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * int64_t{kBlock}); }

void BM_NspIntToFloat32InPlace(benchmark::State& state) {
  std::vector<int32_t> words(kBlock);
  for (auto _ : state) {
    // The conversion leaves floats in this buffer, so the integers -4096 to 4095 are written again
    // each time, inside the timed loop.
    for (int i = 0; i < kBlock; ++i) words[i] = i - 4096;
    // Converting in place works because both types take four bytes, so result i lands exactly on
    // source i.
    nspsbIntToFloat(words.data(), reinterpret_cast<float*>(words.data()), kBlock, 32, NSP_Noflags);
    benchmark::DoNotOptimize(words.data());
  }
  ReportBlock(state);
}
BENCHMARK(BM_NspIntToFloat32InPlace);

void BM_NspFloatToUnsigned16(benchmark::State& state) {
  const std::vector<float> x = Noise(kBlock, 3);
  std::vector<uint16_t> out(kBlock);
  for (auto _ : state) {
    // The noise is centred on 0, so about half the values are negative and exercise the clip to 0.
    nspsbFloatToInt(x.data(), out.data(), kBlock, 16, NSP_UnsignedRoundClip);
    benchmark::DoNotOptimize(out.data());
  }
  ReportBlock(state);
}
BENCHMARK(BM_NspFloatToUnsigned16);

// Baseline: clamp and std::nearbyint per element (scalar: nearbyint does not
// vectorise on plain x86-64).
void BM_ReferenceFloatToUnsigned16(benchmark::State& state) {
  const std::vector<float> x = Noise(kBlock, 3);
  std::vector<uint16_t> out(kBlock);
  for (auto _ : state) {
    // Clamping comes before the cast, since converting a negative float to an unsigned type is
    // undefined. In the default rounding mode ties go to even: 2.5 becomes 2.
    for (int i = 0; i < kBlock; ++i)
      out[i] = static_cast<uint16_t>(std::clamp(std::nearbyint(x[i]), 0.0f, 65535.0f));
    benchmark::DoNotOptimize(out.data());
  }
  ReportBlock(state);
}
BENCHMARK(BM_ReferenceFloatToUnsigned16);

void BM_NspMinMaxAndScale(benchmark::State& state) {
  std::vector<float> x = Noise(kBlock, 4);
  for (auto _ : state) {
    const float lo = nspsMin(x.data(), kBlock);
    const float hi = nspsMax(x.data(), kBlock);
    // The larger of hi and -lo is the peak magnitude: for -3500 and 3200 the factor is 1 / 3500.
    // The data stays scaled, so from the second iteration the factor is about 1 while the work is
    // the same.
    nspsbMpy1(1.0f / std::max(hi, -lo), x.data(), kBlock);
    benchmark::DoNotOptimize(x.data());
  }
  ReportBlock(state);
}
BENCHMARK(BM_NspMinMaxAndScale);

void BM_NspPowerSpectrumAndSqrt(benchmark::State& state) {
  const std::vector<float> parts = Noise(2 * kBlock, 5);
  std::vector<SCplx> z(kBlock);
  // Consecutive noise values become real and imaginary parts, which is why twice the block length
  // was generated.
  for (int i = 0; i < kBlock; ++i) z[i] = SCplx{parts[2 * i], parts[2 * i + 1]};
  std::vector<float> work(kBlock);
  for (auto _ : state) {
    // Squared magnitude, then its root in the same buffer: 3 + 4i gives 25, then 5.
    nspcbPowerSpectr(z.data(), work.data(), kBlock);
    nspsbSqrt1(work.data(), kBlock);
    nspcb2RealToCplx(work.data(), work.data(), z.data(), kBlock);
    benchmark::DoNotOptimize(z.data());
  }
  ReportBlock(state);
}
BENCHMARK(BM_NspPowerSpectrumAndSqrt);

}  // namespace
