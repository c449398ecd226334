// Arbitrary bytes as a wave file: the header query and a replay through a
// signal source into a checking sink, with several block lengths, limits and
// start frames. Traps when the reader breaks its contract; ASan/UBSan catch
// the rest.

#include <cstddef>
#include <cstdint>

#include "formats/MessageBox.h"
#include "signal/SignalSource.h"

namespace {

class TSilentMessageBox : public TMessageBoxService {
public:
  void Show(const std::string&, const std::string&) override {}
};

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Reads every element of every block and checks the stream's shape.
class TCheckingSink : public TSignalProcessor {
public:
  TCheckingSink(int32_t blockLength, int32_t expectedFrames)
      : FBlockLength(blockLength), FExpectedFrames(expectedFrames) {}
  bool started = false;
  bool ended = false;
  float sum = 0.0f;

  void StreamStart() override {
    Require(!started && SampleRate() > 0);
    Require(ExpectedSamples() == FExpectedFrames);
    started = true;
  }
  void ProcessBlock(SCplx* block, int32_t count) override {
    Require(started && !ended && count == FBlockLength);
    for (int32_t i = 0; i < count; ++i) sum += block[i].re + block[i].im;
  }
  void StreamEnd() override {
    Require(started && !ended);
    ended = true;
  }

private:
  int32_t FBlockLength;
  int32_t FExpectedFrames;
};

struct TRun {
  int32_t bufferSamples, maxSamples, startSample;
  bool agc;
  TChannelSelect select;
};

constexpr TRun Runs[] = {
    {8192, 0, 0, false, chMonoToBoth},  // as every chain of the program
    {7, 20, 3, true, chSum},
    {1, 0, 0, true, chCplx},
    {64, 0, 1 << 30, false, chDiff},  // start far beyond any data
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSilentMessageBox silent;
  static TScopedMessageBoxService installed(silent);

  TWaveMemoryInput input(data, size);
  int32_t rate = 0, frames = 0;
  const bool known = GetWaveFileInfo(input, rate, frames);
  // A lying header must not promise frames the bytes cannot hold: later
  // stages size pictures from this count.
  if (known) Require(rate > 0 && frames >= 0 && uint64_t(frames) <= size);
  const bool replayable = known && IsReplayablePcm(LocateWaveChunks(input).Format);

  for (const TRun& run : Runs) {
    TSignalSource source;
    source.SetBufferSamples(run.bufferSamples);
    source.SetAGC(run.agc);
    source.SetChannelSelect(run.select);
    TCheckingSink sink(run.bufferSamples, frames);
    source.SetDataSink(&sink);
    source.PlayInput(input, "fuzz.wav", run.maxSamples, run.startSample);
    // A stream starts exactly when the header query succeeds on a PCM file,
    // and every started stream ends.
    Require(sink.started == replayable && sink.ended == replayable);
    if (sink.started) Require(sink.SampleRate() == rate);
  }
  return 0;
}
