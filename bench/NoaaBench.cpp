// NOAA processing of a 15-minute pass (1800 lines): the raw picture the
// decoding chain makes of a synthesized recording, through ProcessNoaaApt
// with the program's defaults (sharpening, gamma 2.2, false colour), at
// 2080 and at 3120 words per line. "x_realtime" is the pass's 900 s over
// the processing time.

#include <benchmark/benchmark.h>

#include "Synth.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/ColourModels.h"
#include "noaa/NoaaImage.h"
#include "noaa/SignalNOAAapt.h"
#include "picture/BMPExtImage.h"
#include "signal/SignalDetectors.h"
#include "signal/SignalSource.h"
#include "signal/WaveCommon.h"

namespace {

constexpr double PassSeconds = 15 * 60;

// The raw picture of a synthesized pass, decoded once.
const IplImage& RawPass() {
  static const TIplImagePtr raw = [] {
    synth::Options options;
    options.Seconds = PassSeconds;
    options.ChannelA = synth::ChannelAContent::VisibleThenInfrared;
    options.SwitchLine = 1000;
    options.Impair.SnrDb = 35;
    const std::vector<uint8_t> wave = synth::EncodeWave(synth::Synthesize(options));
    TSignalSource source("Signal_source");
    TSignalHilbertAMDetector detector("AM_demod2");
    TSatelliteVideoDecoder decoder("Video_decoder");
    source.SetAGC(false);
    source.SetChannelSelect(chMonoToBoth);
    source.SetDataSink(&detector);
    detector.SetDataSink(&decoder);
    detector.SetCarrierFrequency(2400);
    detector.SetSampleRate(11025);
    detector.SetFilterTaps(21);
    detector.SetBandwidth(1350);
    decoder.SetDecodeParameters(dpNOAAapt);
    decoder.Prepare(NominalRate, {});
    TWaveMemoryInput input(wave.data(), wave.size());
    source.PlayInput(input, "memory");
    return CloneImage(*decoder.RawPicture());
  }();
  return *raw;
}

void BM_ProcessNoaaApt(benchmark::State& state) {
  const bool large = state.range(0) == 3120;
  const IplImage& raw = RawPass();
  const TExtBitmap colourMap = MakeColourModel(cmHSV);
  TSensor sensor;
  TExtBitmap channelA, channelB, falseColour, temperature;
  TGreyTemperatures temperatures{};
  TNoaaResults results;
  TNoaaOptions options;
  options.LargeImage = large;
  options.CropNoise = true;
  options.Sharpen = shSharpen;
  options.EqualiseHistogram = false;
  options.Gamma = 2.2f;
  bool ok = true;
  for (auto _ : state) {
    ok = ok && ProcessNoaaApt(&raw, &channelA, &channelB, &falseColour, sensor, options, {},
                              &temperature, &temperatures, &colourMap, results, nullptr);
    benchmark::DoNotOptimize(channelA.Bits());
  }
  if (!ok) state.SkipWithError("ProcessNoaaApt refused the pass");
  const double passes = double(state.iterations());
  state.counters["lines/s"] = benchmark::Counter(passes * raw.height, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(passes * PassSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessNoaaApt)->Arg(2080)->Arg(3120)->Unit(benchmark::kMillisecond);

}  // namespace
