// The synthesizer on a 15-minute NOAA pass, clean and with every impairment.
// "audio_x" is the real-time factor: seconds of recording made per second.

#include <benchmark/benchmark.h>

#include "Synth.h"

namespace {

constexpr double PassSeconds = 15 * 60;

void Run(benchmark::State& state, const synth::Options& options) {
  size_t frames = 0;
  for (auto _ : state) {
    const synth::Recording r = synth::Synthesize(options);
    frames = r.Samples.size();
    benchmark::DoNotOptimize(r.Samples.data());
  }
  state.counters["audio_x"] = benchmark::Counter(PassSeconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_SynthNoaaPassClean(benchmark::State& state) {
  synth::Options o;
  o.Seconds = PassSeconds;
  Run(state, o);
}
BENCHMARK(BM_SynthNoaaPassClean)->Unit(benchmark::kMillisecond);

void BM_SynthNoaaPassImpaired(benchmark::State& state) {
  synth::Options o;
  o.Seconds = PassSeconds;
  o.Impair.SnrDb = 15;
  o.Impair.FadingDb = 6;
  o.Impair.Pass = true;
  o.Impair.DopplerHz = 3;
  o.Impair.WobblePercent = 0.3;
  o.TrueRate = 11020;
  o.StartPhase = 0.4;
  Run(state, o);
}
BENCHMARK(BM_SynthNoaaPassImpaired)->Unit(benchmark::kMillisecond);

// Writing the file's bytes, for comparison with the synthesis.
void BM_SynthNoaaPassEncode(benchmark::State& state) {
  synth::Options o;
  o.Seconds = PassSeconds;
  const synth::Recording r = synth::Synthesize(o);
  for (auto _ : state) benchmark::DoNotOptimize(synth::EncodeWave(r).data());
  state.counters["audio_x"] = benchmark::Counter(PassSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SynthNoaaPassEncode)->Unit(benchmark::kMillisecond);

}  // namespace
