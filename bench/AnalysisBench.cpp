// Cost of the analysis that runs before every decode: the satellite-type
// recognition and the sampling-rate measurement on a synthesized 30 s NOAA
// recording held in memory, and the 20-pole band-pass that dominates the
// recognition chain against a literal shift-the-histories version of the same
// arithmetic. "x_realtime" is audio seconds handled per second of run time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "Synth.h"
#include "analysis/SignalAnalysis.h"
#include "signal/SignalIIRFilters.h"

namespace {

constexpr int32_t Rate = 11025;
constexpr int32_t Block = 8192;

struct TNoaaFile {
  synth::Recording Recording;
  std::vector<uint8_t> Bytes;
  TNoaaFile() {
    synth::Options options;
    options.Format = synth::Format::Noaa;
    options.Seconds = 30;
    options.Impair.SnrDb = 20.0;
    Recording = synth::Synthesize(options);
    Bytes = synth::EncodeWave(Recording);
  }
  int32_t Frames() const { return int32_t(Recording.Samples.size()); }
};

const TNoaaFile& NoaaFile() {
  static const TNoaaFile file;
  return file;
}

// Audio replayed by one AnalyseFile call on a NOAA file: the 9 s Meteor/Resurs
// test, the 2 s of the rate measurement and the 2 s NOAA test, each rounded
// up to whole blocks.
double ReplayedSeconds(int32_t seconds) { return double((seconds * Rate / Block + 1) * Block) / Rate; }

void BM_AnalyseFileNoaa(benchmark::State& state) {
  const TNoaaFile& file = NoaaFile();
  TWaveMemoryInput input(file.Bytes.data(), file.Bytes.size());
  TSignalAverage average;
  for (auto _ : state) {
    const auto outcome = AnalyseFile(TAnalysisInput(input, "noaa.wav"), false, nullptr, &average, 0.5);
    if (outcome.Result != dpNOAAapt) state.SkipWithError("the NOAA file was not recognised");
    benchmark::DoNotOptimize(outcome);
  }
  const double audio = ReplayedSeconds(9) + ReplayedSeconds(2) + ReplayedSeconds(2);
  state.counters["x_realtime"] = benchmark::Counter(audio * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyseFileNoaa)->Unit(benchmark::kMillisecond);

void BM_MeasureSamplingRateNoaa(benchmark::State& state) {
  const TNoaaFile& file = NoaaFile();
  TWaveMemoryInput input(file.Bytes.data(), file.Bytes.size());
  std::vector<float> table(Rate);
  for (auto _ : state) {
    const auto m = MeasureSamplingRate(TAnalysisInput(input, "noaa.wav"), table, nullptr, 0, Rate,
                                       file.Frames(), 0.5);
    benchmark::DoNotOptimize(m);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(ReplayedSeconds(2) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureSamplingRateNoaa)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The 20-pole band-pass

const std::vector<SCplx>& Carrier() {
  static const std::vector<SCplx> samples = [] {
    std::vector<SCplx> s(Block);
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 300.0f);
    for (int i = 0; i < Block; ++i)
      s[size_t(i)] = {float(8000.0 * std::sin(2 * std::numbers::pi * 2400.0 * i / Rate)) + noise(rng), 0.0f};
    return s;
  }();
  return samples;
}

// The same recursion with both histories shifted by one element per sample
// and the numerator written as 21 weights: the baseline the stage's
// contiguous work lines are measured against.
class TShiftingIir20 {
public:
  void Process(SCplx* block, int n) {
    static const long double b[21] = {
        -1, -1.8373714492L, 8, 16.536343043L, -27, -66.145372172L, 48, 154.33920173L, -42,
        -231.5088026L, 0, 231.5088026L, 42, -154.33920173L, -48, 66.145372172L, 27,
        -16.536343043L, -8, 1.8373714492L, 1};
    for (int i = 0; i < n; ++i) {
      std::copy(FX + 1, FX + 21, FX);
      std::copy(FY + 1, FY + 21, FY);
      FX[20] = double(static_cast<long double>(block[i].re) / TIir20PoleBandPass::Gain);
      long double numerator = 0.0L, feedback = 0.0L;
      for (int k = 0; k <= 20; ++k) numerator += b[k] * FX[k];
      for (int j = 0; j < 20; ++j) feedback += TIir20PoleBandPass::Feedback[j] * FY[j];
      FY[20] = double(numerator + feedback);
      block[i].re = block[i].im = float(FY[20]);
    }
  }

private:
  double FX[21] = {};
  double FY[21] = {};
};

template <class Run>
void RunBlocks(benchmark::State& state, Run run) {
  std::vector<SCplx> block(Block);
  for (auto _ : state) {
    std::copy(Carrier().begin(), Carrier().end(), block.begin());
    run(block.data());
    benchmark::DoNotOptimize(block.data());
  }
  const double samples = double(Block) * double(state.iterations());
  state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(samples / Rate, benchmark::Counter::kIsRate);
}

void BM_Iir20Pole(benchmark::State& state) {
  TSignalIIRFilter20pole filter;
  RunBlocks(state, [&](SCplx* block) { filter.ProcessBlock(block, Block); });
}
BENCHMARK(BM_Iir20Pole);

void BM_Iir20PoleShiftingBaseline(benchmark::State& state) {
  TShiftingIir20 filter;
  RunBlocks(state, [&](SCplx* block) { filter.Process(block, Block); });
}
BENCHMARK(BM_Iir20PoleShiftingBaseline);

void BM_EnvelopeDemod(benchmark::State& state) {
  TSignalSyncDemod demod;
  RunBlocks(state, [&](SCplx* block) { demod.ProcessBlock(block, Block); });
}
BENCHMARK(BM_EnvelopeDemod);

}  // namespace
