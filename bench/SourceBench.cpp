// Throughput of the signal source over a 15-minute 11025 Hz 16-bit mono
// recording: the wave reader, the widening to stereo frames, the channel
// selection and the float conversion, into a sink that does nothing.
// "x_realtime" is recording seconds per wall-clock second. The baseline is
// the least any source must do: convert each sample to a float pair.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

#include "signal/SignalSource.h"
#include "signal/WaveCommon.h"

namespace {

constexpr int32_t RecordingRate = 11025;
constexpr int32_t RecordingFrames = 15 * 60 * RecordingRate;
constexpr int32_t SourceBlock = 8192;

std::vector<int16_t> RecordingSamples() {
  std::vector<int16_t> samples(RecordingFrames);
  const double w = 2.0 * M_PI * 2400.0 / RecordingRate;
  for (int32_t i = 0; i < RecordingFrames; ++i)
    samples[size_t(i)] = int16_t(std::lround(12000.0 * std::cos(w * i) * (0.7 + 0.3 * std::sin(i * 1e-3))));
  return samples;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, std::string_view text) {
  for (char c : text) out.push_back(uint8_t(c));
}

// The whole recording as a wave file in memory.
const std::vector<uint8_t>& RecordingFile() {
  static const std::vector<uint8_t> file = [] {
    const auto samples = RecordingSamples();
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> f;
    PutText(f, "RIFF");
    PutLe(f, 4 + 8 + 16 + 8 + dataBytes, 4);
    PutText(f, "WAVEfmt ");
    PutLe(f, 16, 4);
    PutLe(f, 1, 2);                  // PCM
    PutLe(f, 1, 2);                  // mono
    PutLe(f, RecordingRate, 4);
    PutLe(f, RecordingRate * 2, 4);  // bytes per second
    PutLe(f, 2, 2);                  // block alignment
    PutLe(f, 16, 2);                 // bits per sample
    PutText(f, "data");
    PutLe(f, dataBytes, 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    f.insert(f.end(), bytes, bytes + dataBytes);
    return f;
  }();
  return file;
}

// The recording on a memory-backed file system (page-cached), so the file
// path measures the reader's file I/O rather than the disk; removed at exit.
class TCachedRecording {
public:
  TCachedRecording() {
    std::filesystem::path dir = "/dev/shm";
    if (!std::filesystem::is_directory(dir)) dir = std::filesystem::temp_directory_path();
    FPath = (dir / ("orbitview-source-bench-" + std::to_string(getpid()) + ".wav")).string();
    const auto& bytes = RecordingFile();
    std::ofstream(FPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~TCachedRecording() { std::filesystem::remove(FPath); }
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

const std::string& RecordingPath() {
  static const TCachedRecording recording;
  return recording.Path();
}

class TNullSink : public TSignalProcessor {
public:
  void ProcessBlock(SCplx* block, int32_t) override { benchmark::DoNotOptimize(block); }
};

void SetCounters(benchmark::State& state) {
  const double blocks = double(RecordingFrames / SourceBlock) * double(state.iterations());
  const double frames = double(RecordingFrames) * double(state.iterations());
  state.counters["blocks/s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
  state.counters["samples/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(frames / RecordingRate, benchmark::Counter::kIsRate);
}

template <typename Play>
void RunSource(benchmark::State& state, bool agc, TChannelSelect select, Play play) {
  TSignalSource source;
  source.SetAGC(agc);
  source.SetChannelSelect(select);
  TNullSink sink;
  source.SetDataSink(&sink);
  for (auto _ : state) play(source);
  SetCounters(state);
}

// agc 0: as every chain of the program (chMonoToBoth, no AGC); agc 1: the
// gain control on top.
void BM_SourceFromMemory(benchmark::State& state) {
  const auto& file = RecordingFile();
  RunSource(state, state.range(0) != 0, chMonoToBoth, [&](TSignalSource& source) {
    TWaveMemoryInput input(file.data(), file.size());
    source.PlayInput(input, "memory.wav");
  });
}
BENCHMARK(BM_SourceFromMemory)->ArgName("agc")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SourceFromCachedFile(benchmark::State& state) {
  const auto& path = RecordingPath();
  RunSource(state, false, chMonoToBoth, [&](TSignalSource& source) { source.PlayFile(path); });
}
BENCHMARK(BM_SourceFromCachedFile)->Unit(benchmark::kMillisecond);

// Baseline: each sample of the data converted straight into a float pair of
// the block and the block handed to the sink, with no reader at all.
void BM_BaselineDirectConversion(benchmark::State& state) {
  const auto samples = RecordingSamples();
  std::vector<SCplx> block(SourceBlock);
  TNullSink sink;
  for (auto _ : state) {
    for (int32_t b = 0; b + SourceBlock <= RecordingFrames; b += SourceBlock) {
      const int16_t* in = samples.data() + b;
      for (int32_t i = 0; i < SourceBlock; ++i) block[size_t(i)] = {float(in[i]), float(in[i])};
      sink.ReceiveBlock(nullptr, block.data(), SourceBlock);
    }
  }
  SetCounters(state);
}
BENCHMARK(BM_BaselineDirectConversion)->Unit(benchmark::kMillisecond);

}  // namespace
