// Cost of the declipping on a synthesized 15-minute NOAA pass (30 dB SNR):
// what every run with the level normalisation pays to look (reading an
// 11025 Hz wave file into memory, and looking for clipping in a pass that
// does not clip), and what a pass clipped 3 dB costs to rebuild.
//
// Measured here (one core, a loaded 15-core machine): reading the file
// 18 ms, looking 11 ms (beside a whole run of about 0.3 s); finding and
// rebuilding the clipped pass 317 ms (1.2 million clipped samples, each run
// of them fitted widely and, where the carrier changes, narrowly).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "Synth.h"
#include "signal/Declipping.h"
#include "signal/SoundFiles.h"
#include "signal/WaveCommon.h"

namespace {

constexpr double PassSeconds = 15 * 60;
constexpr double Carrier = 2400.0 / 11025;

synth::Recording Pass(double levelDb) {
  synth::Options options;
  options.Seconds = PassSeconds;
  options.LevelDb = levelDb;
  options.Impair.SnrDb = 30.0;
  return synth::Synthesize(options);
}

const synth::Recording& Unclipped() {
  static const synth::Recording rec = Pass(-3);
  return rec;
}

const synth::Recording& Clipped() {
  static const synth::Recording rec = Pass(3);
  return rec;
}

// The unclipped pass as a wave file, written once; removed at exit.
struct TWavePass {
  std::filesystem::path Path = std::filesystem::temp_directory_path() /
                               ("orbitview-declip-bench-" + std::to_string(getpid()) + ".wav");
  TWavePass() { synth::WriteWave(Path, Unclipped()); }
  ~TWavePass() { std::filesystem::remove(Path); }
};

void RealTime(benchmark::State& state) {
  state.counters["x_realtime"] =
      benchmark::Counter(PassSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadWaveIntoMemory(benchmark::State& state) {
  static const TWavePass pass;
  for (auto _ : state) {
    std::unique_ptr<TWaveFileInput> file = TWaveFileInput::Open(pass.Path.string());
    benchmark::DoNotOptimize(LoadWaveStream(*file, pass.Path.string()));
  }
  RealTime(state);
}
BENCHMARK(BM_LoadWaveIntoMemory)->Unit(benchmark::kMillisecond);

void BM_FindNoClipping(benchmark::State& state) {
  const std::vector<int16_t>& samples = Unclipped().Samples;
  for (auto _ : state) benchmark::DoNotOptimize(FindClipping(samples, Carrier));
  RealTime(state);
}
BENCHMARK(BM_FindNoClipping)->Unit(benchmark::kMillisecond);

void BM_FindAndRebuildClipping3dB(benchmark::State& state) {
  const std::vector<int16_t>& samples = Clipped().Samples;
  for (auto _ : state) {
    const TClipping clipping = FindClipping(samples, Carrier);
    benchmark::DoNotOptimize(ReconstructClipped(samples, clipping, Carrier));
    state.counters["clipped"] = double(clipping.Samples);
  }
  RealTime(state);
}
BENCHMARK(BM_FindAndRebuildClipping3dB)->Unit(benchmark::kMillisecond);

}  // namespace
