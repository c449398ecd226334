// Cost of taking recordings as users have them, on a synthesized 15-minute
// NOAA pass (30 dB SNR): reading and converting it from a 48 kHz stereo
// FLAC file to the 11025 Hz stream (and reading alone, libsndfile's FLAC
// decoder), and the clock correction of a pass recorded at 11020 Hz
// (measuring the clock, resampling the stream to nominal), beside the level
// measurement. The whole batch run of the same pass at 11025 Hz takes about
// 0.3 s (BatchBench). "x_realtime" is pass seconds per second of run time.
//
// Measured here (a loaded 15-core machine; 1 / 2 / 15 threads):
// - Reading the FLAC 535-550 ms whether as float, short or int and in
//   blocks of 4096 to 65536 frames: libFLAC's own decoding, which no
//   reading option changes.
// - Reading and converting it: 838 ms before (one pass), 731 ms in one pass
//   now (the channels mixed, scaled and bounded four at a time), in
//   segments 781 / 409 / 141 ms (the segments' margins cost 2-5 %). libsoxr's part,
//   the mono stream 48000 -> 11025 Hz: 357 ms at high quality, 424 at
//   16-bit quality and 325 at medium; 16-bit quality changes 87 % of the
//   output samples, by up to 15 LSB, so the conversion keeps high quality.
// - Looking for clipping at 48 kHz (each segment's mix judged on its own):
//   870 -> 1018 ms on 1 thread, 70 -> 97 ms on 15. A pass that clips
//   (3 dB) is then judged and rebuilt whole and resampled in one pass:
//   1899 / 941 ms on 1 / 15 threads.
// - The clock: measuring 6 ms; resampling 11020 -> 11025 Hz with the clock
//   resampler 48.7 / 27.0 / 10.7 ms, where libsoxr took 135-141 ms at high
//   quality (193 ms through its 16-bit interface; medium quality no faster
//   for a ratio this near 1, and its threads serve channels only: a mono
//   stream gains nothing). The level 2.6 ms.
// A whole batch run (BatchBench, 1 / 2 / 15 processors): the wave file
// 333 / 333 / 346 ms, the FLAC 1121 / 732 / 453 ms, the pass at 11020 Hz
// 388 / 372 / 354 ms.

#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <unistd.h>

#include <filesystem>

#include "SoundFilePass.h"
#include "Synth.h"
#include "analysis/RecordingMeasures.h"
#include "signal/ClockResampler.h"
#include "signal/SoundFiles.h"
#include "signal/WorkerThreads.h"

#include <soxr.h>

namespace {

constexpr double PassSeconds = 15 * 60;

synth::Recording Pass(int headerRate, double trueRate, double levelDb = -3) {
  synth::Options options;
  options.Seconds = PassSeconds;
  options.LevelDb = levelDb;
  options.HeaderRate = headerRate;
  if (trueRate != headerRate) options.TrueRate = trueRate;
  options.Impair.SnrDb = 30.0;
  return synth::Synthesize(options);
}

// The pass as a 48 kHz stereo FLAC file, written once; removed at exit.
struct TFlacPass {
  std::filesystem::path Path;
  explicit TFlacPass(double levelDb)
      : Path(std::filesystem::temp_directory_path() /
             ("orbitview-input-bench-" + std::to_string(getpid()) + "-" + std::to_string(int(levelDb)) +
              ".flac")) {
    WriteStereoFlac(Path, Pass(48000, 48000, levelDb).Samples, 48000);
  }
  ~TFlacPass() { std::filesystem::remove(Path); }
};

const TFlacPass& FlacPass() {
  static const TFlacPass pass(-3);
  return pass;
}

// The same pass with its white carrier 3 dB beyond full scale: it clips.
const TFlacPass& ClippedFlacPass() {
  static const TFlacPass pass(3);
  return pass;
}

// The 11020 Hz pass as the converted stream would hold it.
const TWaveStreamInput& SlowStream() {
  static const TWaveStreamInput stream(11025, Pass(11025, 11020).Samples);
  return stream;
}

void RealTime(benchmark::State& state) {
  state.counters["x_realtime"] =
      benchmark::Counter(PassSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

// libsndfile's reading alone, as float (0), short (1) or int (2) samples,
// in blocks of range(1) frames.
void BM_ReadFlac48kStereo(benchmark::State& state) {
  const TFlacPass& pass = FlacPass();
  const int64_t type = state.range(0);
  const sf_count_t block = state.range(1);
  std::vector<float> floats(2 * size_t(block));
  std::vector<short> shorts(2 * size_t(block));
  std::vector<int> ints(2 * size_t(block));
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* file = sf_open(pass.Path.c_str(), SFM_READ, &info);
    const auto read = [&] {
      switch (type) {
        case 1: return sf_readf_short(file, shorts.data(), block);
        case 2: return sf_readf_int(file, ints.data(), block);
        default: return sf_readf_float(file, floats.data(), block);
      }
    };
    while (read() > 0) {
    }
    sf_close(file);
  }
  RealTime(state);
}
BENCHMARK(BM_ReadFlac48kStereo)
    ->ArgNames({"type", "frames"})
    ->Args({0, 16384})
    ->Args({1, 16384})
    ->Args({2, 16384})
    ->Args({0, 4096})
    ->Args({0, 65536})
    ->Unit(benchmark::kMillisecond);

// libsoxr's part: the pass's 48 kHz mono samples (in memory, float) to
// 11025 Hz at the quality range(0).
void BM_Soxr48kTo11025(benchmark::State& state) {
  static const std::vector<float> mono = [] {
    const synth::Recording rec = Pass(48000, 48000);
    return std::vector<float>(rec.Samples.begin(), rec.Samples.end());
  }();
  const soxr_quality_spec_t quality = soxr_quality_spec(unsigned(state.range(0)), 0);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  std::vector<float> out(mono.size() / 4 + 64);
  for (auto _ : state) {
    size_t done = 0;
    soxr_oneshot(48000, 11025, 1, mono.data(), mono.size(), nullptr, out.data(), out.size(), &done,
                 &io, &quality, nullptr);
    benchmark::DoNotOptimize(done);
  }
  RealTime(state);
}
BENCHMARK(BM_Soxr48kTo11025)->ArgName("quality")->Arg(SOXR_HQ)->Arg(SOXR_16_BITQ)->Arg(SOXR_MQ)->Unit(benchmark::kMillisecond);

// The product's conversion: in one pass (segments 0), or in segments on
// range(1) threads; range(2) 1 looks for clipping at 48 kHz (as with the
// level normalisation), range(3) 1 on the pass that clips.
void BM_ConvertFlac48kStereo(benchmark::State& state) {
  const TFlacPass& pass = state.range(3) ? ClippedFlacPass() : FlacPass();
  const TConversionWork work{int32_t(state.range(1)), state.range(0) != 0, state.range(2) != 0};
  for (auto _ : state) benchmark::DoNotOptimize(ConvertRecording(pass.Path.string(), 11025, work));
  RealTime(state);
}
BENCHMARK(BM_ConvertFlac48kStereo)
    ->ArgNames({"segments", "threads", "declip", "clipped"})
    ->Args({0, 1, 0, 0})
    ->Args({1, 1, 0, 0})
    ->Args({1, 2, 0, 0})
    ->Args({1, WorkerThreadCount(), 0, 0})
    ->Args({1, 1, 1, 0})
    ->Args({1, WorkerThreadCount(), 1, 0})
    ->Args({1, 1, 1, 1})
    ->Args({1, WorkerThreadCount(), 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MeasureClock(benchmark::State& state) {
  TWaveStreamInput stream = SlowStream();
  const TAnalysisInput input(stream, "pass");
  const int32_t frames = int32_t(stream.Samples().size());
  for (auto _ : state) benchmark::DoNotOptimize(RefineSamplingRate(input, 11025, frames, 11020));
  RealTime(state);
}
BENCHMARK(BM_MeasureClock)->Unit(benchmark::kMillisecond);

// The general converter (libsoxr, high quality) as the clock correction
// once used it.
void BM_ResampleClockToNominal(benchmark::State& state) {
  const TWaveStreamInput& stream = SlowStream();
  for (auto _ : state) benchmark::DoNotOptimize(ResampleStream(stream.Samples(), 11020.0, 11025.0));
  RealTime(state);
}
BENCHMARK(BM_ResampleClockToNominal)->Unit(benchmark::kMillisecond);

// The resampler the clock correction uses, on 1, 2 (a CI machine) and every
// thread of this one.
void BM_ResampleClockPolyphase(benchmark::State& state) {
  const TWaveStreamInput& stream = SlowStream();
  const int32_t threads = int32_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ResampleClock(stream.Samples(), 11020.0, 11025.0, threads));
  RealTime(state);
}
BENCHMARK(BM_ResampleClockPolyphase)->Arg(1)->Arg(2)->Arg(WorkerThreadCount())->Unit(benchmark::kMillisecond)->UseRealTime();

// libsoxr at other qualities and thread counts, for comparison.
void BM_ResampleClockSoxr(benchmark::State& state) {
  const TWaveStreamInput& stream = SlowStream();
  const soxr_quality_spec_t quality = soxr_quality_spec(unsigned(state.range(0)), 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(unsigned(state.range(1)));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  const std::vector<int16_t>& in = stream.Samples();
  std::vector<int16_t> out(in.size() + 64);
  for (auto _ : state) {
    size_t done = 0;
    soxr_oneshot(11020.0, 11025.0, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done,
                 &io, &quality, &runtime);
    benchmark::DoNotOptimize(done);
  }
  RealTime(state);
}
BENCHMARK(BM_ResampleClockSoxr)
    ->ArgNames({"quality", "threads"})
    ->Args({SOXR_HQ, 1})
    ->Args({SOXR_HQ, 2})
    ->Args({SOXR_HQ, WorkerThreadCount()})
    ->Args({SOXR_MQ, 1})
    ->Args({SOXR_LQ, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MeasureLevel(benchmark::State& state) {
  TWaveStreamInput stream = SlowStream();
  const TAnalysisInput input(stream, "pass");
  const int32_t frames = int32_t(stream.Samples().size());
  for (auto _ : state) benchmark::DoNotOptimize(MeasureSignalLevel(input, 11025, frames));
  RealTime(state);
}
BENCHMARK(BM_MeasureLevel)->Unit(benchmark::kMillisecond);

}  // namespace
