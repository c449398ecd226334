// Cost of decoding: the whole chain Signal_source -> AM_demod2 ->
// Video_decoder on a synthesized 15-minute NOAA pass held in memory, with
// the detector's 21 and 47 taps; the decoder alone on the same pass's
// envelope; and the picture finishing of a 15-minute NOAA pass (the main
// picture alone, and with NOAA processing's products) and of a Meteor pass
// with "Large image" and equalisation. "x_realtime" is audio
// seconds handled per second of run time (one core).

#include <benchmark/benchmark.h>

#include <vector>

#include "Synth.h"
#include "decoder/SignalVideoDecode.h"
#include "picture/BMPExtImage.h"
#include "signal/SignalDetectors.h"
#include "signal/SignalSource.h"
#include "signal/WaveCommon.h"

namespace {

constexpr int32_t Rate = 11025;
constexpr int32_t Block = 8192;
constexpr double PassSeconds = 15 * 60;

struct TPass {
  std::vector<uint8_t> Wave;
  int32_t Frames = 0;
  explicit TPass(synth::Format format) {
    synth::Options options;
    options.Format = format;
    options.Seconds = PassSeconds;
    options.Impair.SnrDb = 30.0;
    const synth::Recording recording = synth::Synthesize(options);
    Frames = int32_t(recording.Samples.size());
    Wave = synth::EncodeWave(recording);
  }
  double ReplayedSeconds() const { return double(Frames / Block * Block) / Rate; }
};

const TPass& NoaaPass() {
  static const TPass pass(synth::Format::Noaa);
  return pass;
}
const TPass& MeteorPass() {
  static const TPass pass(synth::Format::Meteor);
  return pass;
}

// The chain as a wave run configures it without "Tape input".
struct TChain {
  TSignalSource Source{"Signal_source"};
  TSignalHilbertAMDetector Detector{"AM_demod2"};
  TSatelliteVideoDecoder Decoder{"Video_decoder"};
  TChain(TDecodeParameters format, int32_t taps, int32_t bandwidth) {
    Source.SetAGC(false);
    Source.SetChannelSelect(chMonoToBoth);
    Source.SetDataSink(&Detector);
    Detector.SetDataSink(&Decoder);
    Detector.SetCarrierFrequency(2400);
    Detector.SetSampleRate(Rate);
    Detector.SetFilterTaps(taps);
    Detector.SetBandwidth(bandwidth);
    Decoder.SetDecodeParameters(format);
  }
  void Play(const TPass& pass) {
    TWaveMemoryInput input(pass.Wave.data(), pass.Wave.size());
    Source.PlayInput(input, "pass.wav");
  }
};

void BM_DecodeNoaaPass(benchmark::State& state) {
  const TPass& pass = NoaaPass();
  const int32_t taps = int32_t(state.range(0));
  TChain chain(dpNOAAapt, taps, taps == 21 ? 1350 : 1100);
  for (auto _ : state) {
    chain.Play(pass);
    if (!chain.Decoder.RawPicture()) state.SkipWithError("no raw picture");
  }
  state.counters["x_realtime"] =
      benchmark::Counter(pass.ReplayedSeconds() * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rows"] = chain.Decoder.LineCount();
}
BENCHMARK(BM_DecodeNoaaPass)->Arg(21)->Arg(47)->Unit(benchmark::kMillisecond);

// The decoder's share: the pass's envelope, computed once, pushed through
// the decoder alone (each block copied back first, since the decoder writes
// the sliced values into it).
void BM_DecoderAloneNoaaPass(benchmark::State& state) {
  const TPass& pass = NoaaPass();
  struct TCollector : TSignalProcessor {
    std::vector<SCplx> Samples;
    void ProcessBlock(SCplx* block, int32_t count) override {
      Samples.insert(Samples.end(), block, block + count);
    }
  } collector;
  TChain chain(dpNOAAapt, 21, 1350);
  chain.Detector.SetDataSink(&collector);
  chain.Play(pass);
  const std::vector<SCplx>& envelope = collector.Samples;

  TSatelliteVideoDecoder decoder;
  decoder.SetDecodeParameters(dpNOAAapt);
  std::vector<SCplx> block(Block);
  for (auto _ : state) {
    decoder.SetExpectedSamples(int32_t(envelope.size()));
    decoder.StreamStart();
    for (size_t start = 0; start + Block <= envelope.size(); start += Block) {
      std::copy(envelope.begin() + std::ptrdiff_t(start), envelope.begin() + std::ptrdiff_t(start + Block),
                block.begin());
      decoder.ReceiveBlock(nullptr, block.data(), Block);
    }
    decoder.StreamEnd();
  }
  state.counters["x_realtime"] = benchmark::Counter(double(envelope.size()) / Rate * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecoderAloneNoaaPass)->Unit(benchmark::kMillisecond);

// The finishing the benchmarks measure: the large picture, sharpened, gamma
// 2.2 and auto black, without equalisation or noise crop.
TDecoderOptions AutoBlackFinishing() {
  TDecoderOptions options;
  options.LargeImage = true;
  options.Sharpen = shSharpen;
  options.Gamma = 2.2f;
  options.AutoBlack = true;
  options.EqualiseHistogram = false;
  options.CropNoise = false;
  return options;
}

void BM_BuildPicturesNoaaPass(benchmark::State& state) {
  TChain chain(dpNOAAapt, 21, 1350);
  chain.Play(NoaaPass());
  const TDecoderOptions finishing = AutoBlackFinishing();
  TExtBitmap main;
  for (auto _ : state) {
    chain.Decoder.BuildPictures(finishing, &main, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(NoaaPass().ReplayedSeconds() * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels"] = double(main.Width()) * main.Height();
}
BENCHMARK(BM_BuildPicturesNoaaPass)->Unit(benchmark::kMillisecond);

// The same with NOAA processing's products: channel pictures, false colour
// and temperature pictures (without a colour map).
void BM_BuildPicturesNoaaPassWithProducts(benchmark::State& state) {
  TChain chain(dpNOAAapt, 21, 1350);
  chain.Play(NoaaPass());
  const TDecoderOptions finishing = AutoBlackFinishing();
  TExtBitmap main, channelA, channelB, falseColour, temperatures;
  TGreyTemperatures grey{};
  for (auto _ : state) {
    chain.Decoder.BuildPictures(finishing, &main, &channelA, nullptr, &grey, &temperatures,
                                &falseColour, &channelB);
    if (channelA.Empty()) state.SkipWithError("no channel A picture");
  }
  state.counters["x_realtime"] =
      benchmark::Counter(NoaaPass().ReplayedSeconds() * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildPicturesNoaaPassWithProducts)->Unit(benchmark::kMillisecond);

void BM_BuildPicturesMeteorLargeEqualised(benchmark::State& state) {
  TChain chain(dpMeteor, 21, 1350);
  chain.Play(MeteorPass());
  TDecoderOptions finishing = AutoBlackFinishing();
  finishing.EqualiseHistogram = true;
  TExtBitmap main;
  for (auto _ : state) {
    chain.Decoder.BuildPictures(finishing, &main, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(MeteorPass().ReplayedSeconds() * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels"] = double(main.Width()) * main.Height();
}
BENCHMARK(BM_BuildPicturesMeteorLargeEqualised)->Unit(benchmark::kMillisecond);

}  // namespace
