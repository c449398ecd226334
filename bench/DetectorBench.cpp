// Throughput of the 2400 Hz detectors of the decoding chain over a 15-minute
// recording held in memory, pushed in the source's 8192-sample blocks.
// "x_realtime" is the throughput over the 11025 Hz recording rate.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "signal/SignalDetectors.h"

namespace {

constexpr int32_t RecordingRate = 11025;
constexpr int32_t SourceBlock = 8192;
constexpr int64_t RecordingSamples = int64_t(15) * 60 * RecordingRate;

// An APT-like signal: the 2400 Hz carrier amplitude-modulated by a 2 Hz line
// pattern, in noise.
const std::vector<SCplx>& Recording() {
  static const std::vector<SCplx> samples = [] {
    std::vector<SCplx> s(static_cast<size_t>(RecordingSamples));
    std::mt19937 rng(15);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    const double w = 2 * std::numbers::pi * 2400.0 / RecordingRate;
    const double line = 2 * std::numbers::pi * 2.0 / RecordingRate;
    for (int64_t i = 0; i < RecordingSamples; ++i) {
      const double envelope = 0.6 + 0.4 * std::sin(line * double(i));
      s[size_t(i)] = {float(envelope * std::cos(w * double(i))) + noise(rng), 0.0f};
    }
    return s;
  }();
  return samples;
}

// Every whole block of the recording through the stage, each first copied
// into the block buffer as the source's conversion would leave it.
template <typename Detector>
void RunRecording(benchmark::State& state, Detector& detector) {
  const std::vector<SCplx>& recording = Recording();
  std::vector<SCplx> block(SourceBlock);
  const int64_t blocks = RecordingSamples / SourceBlock;
  for (auto _ : state) {
    for (int64_t b = 0; b < blocks; ++b) {
      const SCplx* from = recording.data() + b * SourceBlock;
      std::copy(from, from + SourceBlock, block.begin());
      detector.ProcessBlock(block.data(), SourceBlock);
      benchmark::DoNotOptimize(block.data());
    }
    benchmark::ClobberMemory();
  }
  const double samples = double(blocks) * SourceBlock * double(state.iterations());
  state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(samples / RecordingRate, benchmark::Counter::kIsRate);
}

template <typename Detector>
void Configure(Detector& d, int32_t taps, int32_t bandwidth) {
  d.SetCarrierFrequency(2400);
  d.SetSampleRate(RecordingRate);
  d.SetFilterTaps(taps);
  d.SetBandwidth(bandwidth);
}

// range(0) = filter taps; the bandwidth is the narrow detector's for that count
// (NarrowDetector, run/DetectorChoice.h).
int32_t NarrowBandwidth(int64_t taps) { return taps == 21 ? 1350 : 1100; }

void BM_AMDetector(benchmark::State& state) {
  TSignalHilbertAMDetector d;
  Configure(d, int32_t(state.range(0)), NarrowBandwidth(state.range(0)));
  RunRecording(state, d);
}
BENCHMARK(BM_AMDetector)->Arg(21)->Arg(47)->Unit(benchmark::kMillisecond);

void BM_SyncAMDetector(benchmark::State& state) {
  TSignalHilbertSyncAMDetector d;
  d.SetQFactor(72);
  Configure(d, int32_t(state.range(0)), NarrowBandwidth(state.range(0)));
  RunRecording(state, d);
}
BENCHMARK(BM_SyncAMDetector)->Arg(21)->Arg(47)->Unit(benchmark::kMillisecond);

}  // namespace
