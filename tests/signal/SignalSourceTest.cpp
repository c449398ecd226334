// The signal source: channel selection, the short last block, the stream
// information it carries into the chain, AGC, its own blocks refused.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "signal/SignalSource.h"
#include "support/TestPaths.h"
#include "support/WaveFileBuilder.h"
#include "WaveTestRecorder.h"

namespace {

using testsupport::TWaveFileBuilder;
using wavetest::Ramp16;

// The end of a test chain: keeps a copy of every block and the order of the
// calls it receives.
class TCollector : public TSignalProcessor {
public:
  TCollector() : TSignalProcessor("collector") {}
  std::vector<std::vector<SCplx>> blocks;
  std::vector<std::string> calls;
  int32_t expectedAtStart = -1;
  std::function<void()> onBlock;

  void SetSampleRate(int32_t rate) override {
    TSignalProcessor::SetSampleRate(rate);
    calls.push_back("rate " + std::to_string(rate));
  }
  void StreamStart() override {
    calls.push_back("start");
    expectedAtStart = ExpectedSamples();
    TSignalProcessor::StreamStart();
  }
  void ProcessBlock(SCplx* block, int32_t count) override {
    calls.push_back("block");
    blocks.emplace_back(block, block + count);
    if (onBlock) onBlock();
  }
  void StreamEnd() override {
    calls.push_back("end");
    TSignalProcessor::StreamEnd();
  }
};

// A source replaying bytes from memory into a collector.
struct TSourceChain {
  TSignalSource source;
  TCollector sink;
  explicit TSourceChain(int32_t bufferSamples, TChannelSelect select = chMonoToBoth, bool agc = false) {
    source.SetBufferSamples(bufferSamples);
    source.SetChannelSelect(select);
    source.SetAGC(agc);
    source.SetDataSink(&sink);
  }
  void Play(const std::vector<uint8_t>& bytes, int32_t maxSamples = 0, int32_t startSample = 0) {
    TWaveMemoryInput input(bytes.data(), bytes.size());
    source.PlayInput(input, "memory.wav", maxSamples, startSample);
  }
};

// What a source does untouched: it halves the sum of the channels, cuts
// 8192-frame blocks and runs its AGC from unity gain. Frame 0 peaks at
// 32767 on both channels, every other frame is (1000, -200), which sums to
// 400: the first block's gain drops at once to 16384 / 32767 (about 0.5),
// the second's (peak 400, under the floor of 1000) is released to 1.1 times
// that.
TEST(SignalSource, AnUntouchedSourceSumsTheChannelsIntoBlocksOf8192WithAGC) {
  std::vector<int16_t> frames(2 * 8192 * 2);
  for (size_t i = 0; i < frames.size(); i += 2) {
    frames[i] = 1000;
    frames[i + 1] = -200;
  }
  frames[0] = frames[1] = 32767;
  TSignalSource source;
  TCollector sink;
  source.SetDataSink(&sink);
  const auto bytes = TWaveFileBuilder().Channels(2).Samples16(frames).Bytes();
  TWaveMemoryInput input(bytes.data(), bytes.size());
  source.PlayInput(input, "memory.wav", 0, 0);
  ASSERT_EQ(sink.blocks.size(), 2u);
  ASSERT_EQ(sink.blocks[0].size(), 8192u);
  const double first = 16384.0 / 32767;
  EXPECT_NEAR(sink.blocks[0][0].re, 32767 * first, 1e-3);
  EXPECT_NEAR(sink.blocks[0][5].re, 400 * first, 1e-4);
  EXPECT_NEAR(sink.blocks[1][5].re, 400 * first * 1.1, 1e-4);
  // Its stage line in the statistics carries this name.
  EXPECT_EQ(source.Name(), "Signal_source");
}

TEST(SignalSource, ChannelSelectionOfEveryKind) {
  // Frames (L, R), chosen for rounding toward zero and for the sign of the
  // difference: -3 + 0 halves to -1, not -2.
  const std::vector<int16_t> frames = {-3, 0, 3, 0, 5, -8, -32768, 32767, 32767, 32767, -1, -2};
  const int32_t n = int32_t(frames.size() / 2);
  struct TCase {
    TChannelSelect select;
    std::vector<SCplx> expected;
  };
  const std::vector<TCase> cases = {
      {chSum, {{-1, 0}, {1, 0}, {-1, 0}, {0, 0}, {32767, 0}, {-1, 0}}},
      {chDiff, {{1, 0}, {-1, 0}, {-6, 0}, {32767, 0}, {0, 0}, {0, 0}}},
      {chLeft, {{-3, 0}, {3, 0}, {5, 0}, {-32768, 0}, {32767, 0}, {-1, 0}}},
      {chRight, {{0, 0}, {0, 0}, {-8, 0}, {32767, 0}, {32767, 0}, {-2, 0}}},
      {chCplx, {{-3, 0}, {3, 0}, {5, -8}, {-32768, 32767}, {32767, 32767}, {-1, -2}}},
      {chMonoToBoth, {{-3, -3}, {3, 3}, {5, 5}, {-32768, -32768}, {32767, 32767}, {-1, -1}}},
  };
  const auto bytes = TWaveFileBuilder().Channels(2).Samples16(frames).Bytes();
  for (const auto& c : cases) {
    TSourceChain chain(n, c.select);
    chain.Play(bytes);
    ASSERT_EQ(chain.sink.blocks.size(), 1u) << int(c.select);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(chain.sink.blocks[0][i].re, c.expected[i].re) << int(c.select) << " frame " << i;
      EXPECT_EQ(chain.sink.blocks[0][i].im, c.expected[i].im) << int(c.select) << " frame " << i;
    }
  }
}

TEST(SignalSource, MonoAndStereoWithEqualChannelsGiveEqualBlocks) {
  const auto mono = Ramp16(300, 131);
  std::vector<int16_t> stereo;
  for (int16_t s : mono) stereo.insert(stereo.end(), {s, s});
  TSourceChain a(64), b(64);
  a.Play(TWaveFileBuilder().Samples16(mono).Bytes());
  b.Play(TWaveFileBuilder().Channels(2).Samples16(stereo).Bytes());
  ASSERT_EQ(a.sink.blocks.size(), 4u);
  ASSERT_EQ(b.sink.blocks.size(), 4u);
  for (size_t k = 0; k < 4; ++k)
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(a.sink.blocks[k][i].re, b.sink.blocks[k][i].re);
      EXPECT_EQ(a.sink.blocks[k][i].re, a.sink.blocks[k][i].im);
      EXPECT_EQ(a.sink.blocks[k][i].re, float(mono[k * 64 + i]));
    }
}

TEST(SignalSource, DropsTheShortLastBlockButExpectsEveryFrame) {
  TSourceChain chain(8192);
  chain.Play(TWaveFileBuilder().Samples16(Ramp16(8192 * 10 + 100)).Bytes());
  EXPECT_EQ(chain.sink.blocks.size(), 10u);
  EXPECT_EQ(chain.sink.expectedAtStart, 82020);
  EXPECT_EQ(chain.source.WaveIn().BlockCount(), 11);  // the 11th was read, then dropped
  for (const auto& block : chain.sink.blocks) EXPECT_EQ(block.size(), 8192u);
}

// Flushed, the recording's every frame goes down the chain in whole blocks,
// and at least FlushFrames of silence follow its last one before the
// stream ends; a replay of part of the file is not flushed.
TEST(SignalSource, AFlushSendsTheShortLastBlockAndSilenceAfterIt) {
  constexpr int32_t n = 512;
  static_assert(TSignalSourceWaveIn::FlushFrames == 256);
  struct TCase {
    int32_t frames;
    int32_t blockSize;
    int32_t maxSamples, startSample;
    size_t blocks;  // hand-counted
    int32_t sent;   // frames of the recording that reach the chain
  };
  const TCase cases[] = {
      {3 * n + 100, n, 0, 0, 4, 3 * n + 100},  // 412 frames of silence fill the short block
      {3 * n + 400, n, 0, 0, 5, 3 * n + 400},  // 112 in it: a block of silence follows
      {3 * n, n, 0, 0, 4, 3 * n},              // whole blocks: one of silence
      {200, 64, 0, 0, 8, 200},                 // 56 in the short block, then 4 of 64
      {3 * n + 100, n, n, 0, 2, 2 * n},        // a limited replay: whole blocks only
      {3 * n + 100, n, 0, 50, 3, 3 * n},       // from a start sample: the short block dropped
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames in blocks of " + std::to_string(c.blockSize));
    TSourceChain chain(c.blockSize);
    chain.source.SetFlushAtEnd(true);
    std::vector<int16_t> samples(size_t(c.frames));
    for (int32_t i = 0; i < c.frames; ++i) samples[size_t(i)] = int16_t(1 + i % 1000);
    chain.Play(TWaveFileBuilder().Samples16(samples).Bytes(), c.maxSamples, c.startSample);
    ASSERT_EQ(chain.sink.blocks.size(), c.blocks);
    EXPECT_EQ(chain.sink.calls.back(), "end");
    std::vector<float> values;
    for (const auto& block : chain.sink.blocks) {
      ASSERT_EQ(block.size(), size_t(c.blockSize));
      for (const SCplx& v : block) values.push_back(v.re);
    }
    const int32_t first = c.startSample;
    for (int32_t i = 0; i < c.sent; ++i) ASSERT_EQ(values[size_t(i)], float(1 + (first + i) % 1000)) << i;
    for (size_t i = size_t(c.sent); i < values.size(); ++i) ASSERT_EQ(values[i], 0.0f) << i;
    const bool flushed = c.maxSamples == 0 && c.startSample == 0;
    if (flushed) {
      EXPECT_GE(int32_t(values.size()) - c.sent, TSignalSourceWaveIn::FlushFrames);
    }
  }
}

TEST(SignalSource, CarriesRateStartBlocksAndEndIntoTheChainInOrder) {
  TSourceChain chain(16);
  chain.Play(TWaveFileBuilder().SampleRate(11025).Samples16(Ramp16(40)).Bytes());
  EXPECT_EQ(chain.sink.calls,
            (std::vector<std::string>{"rate 11025", "start", "block", "block", "end"}));
  EXPECT_EQ(chain.source.SampleRate(), 11025);
  EXPECT_EQ(chain.source.ExpectedSamples(), 40);
}

TEST(SignalSource, StopFromAStageEndsTheStreamAfterThatBlock) {
  TSourceChain chain(16);
  chain.sink.onBlock = [&] {
    if (chain.sink.blocks.size() == 2) chain.source.Stop();
  };
  chain.Play(TWaveFileBuilder().Samples16(Ramp16(1000)).Bytes());
  EXPECT_EQ(chain.sink.blocks.size(), 2u);
  EXPECT_EQ(chain.sink.calls.back(), "end");
}

// Values of one block whose largest magnitude is peak (the first sample) and
// whose other samples are small; chCplx puts the sample on re only.
std::vector<int16_t> BlockWithPeak(int16_t peak, int32_t frames) {
  std::vector<int16_t> samples(size_t(frames) * 2, 0);
  samples[0] = peak;
  for (int32_t i = 1; i < frames; ++i) samples[2 * size_t(i)] = int16_t(i % 7 - 3);
  return samples;
}

TEST(SignalSource, AGCAttacksAtOnceAndReleasesByTenPercentPerBlock) {
  struct TStep {
    int16_t peak;
    double gainAfter;  // hand-computed from 16384 / max(peak, 1000)
  };
  const std::vector<TStep> steps = {
      {500, 1.1},                        // target 16.384: release step only
      {32767, 16384.0 / 32767},          // target below the gain: taken at once
      {16384, 16384.0 / 32767 * 1.1},    // target 1.0 above: one release step
      {-20000, 16384.0 / 32767 * 1.21},  // negative peak, target 0.8192 above
      {-32768, 0.5},                     // target 0.5 below
      {0, 0.55},                         // silence: floor 1000, target 16.384 above
  };
  const int32_t frames = 32;
  std::vector<int16_t> samples;
  for (const auto& s : steps) {
    const auto block = BlockWithPeak(s.peak, frames);
    samples.insert(samples.end(), block.begin(), block.end());
  }
  TSourceChain chain(frames, chCplx, true);
  chain.Play(TWaveFileBuilder().Channels(2).Samples16(samples).Bytes());
  ASSERT_EQ(chain.sink.blocks.size(), steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    // Single-precision gain: a relative error of a few float epsilons.
    const double gain = steps[k].gainAfter;
    EXPECT_NEAR(chain.sink.blocks[k][0].re, steps[k].peak * gain, 1e-5 * 32768 * gain) << k;
    EXPECT_NEAR(chain.sink.blocks[k][5].re, (5 % 7 - 3) * gain, 1e-5) << k;
  }
  EXPECT_NEAR(chain.source.AGCGain(), 0.55, 1e-6);
}

TEST(SignalSource, WritingAGCResetsTheGainEvenToTheSameValue) {
  TSourceChain chain(32, chLeft, true);
  chain.Play(TWaveFileBuilder().Channels(2).Samples16(BlockWithPeak(32767, 32)).Bytes());
  ASSERT_NEAR(chain.source.AGCGain(), 0.5, 1e-4);
  chain.source.SetAGC(true);
  EXPECT_EQ(chain.source.AGCGain(), 1.0f);
  // The gain otherwise persists from one file to the next.
  chain.Play(TWaveFileBuilder().Channels(2).Samples16(BlockWithPeak(500, 32)).Bytes());
  chain.Play(TWaveFileBuilder().Channels(2).Samples16(BlockWithPeak(500, 32)).Bytes());
  EXPECT_NEAR(chain.source.AGCGain(), 1.21, 1e-5);
}

TEST(SignalSource, RefusesItsOwnBlockPassedBack) {
  // A stage linked back to the source: the block must not go round again.
  class TBounce : public TSignalProcessor {
  public:
    int blocks = 0;
    using TSignalProcessor::TSignalProcessor;
    void ProcessBlock(SCplx*, int32_t) override { ++blocks; }
  };
  TSignalSource source;
  source.SetBufferSamples(8);
  source.SetAGC(false);
  TBounce bounce("bounce");
  source.SetDataSink(&bounce);
  bounce.SetDataSink(&source);
  TWaveFileBuilder file;
  const auto bytes = file.Samples16(Ramp16(24)).Bytes();
  TWaveMemoryInput input(bytes.data(), bytes.size());
  source.PlayInput(input, "loop.wav");
  EXPECT_EQ(bounce.blocks, 3);
}

TEST(SignalSource, AWaveInputWithoutOwnerPassesNothingOn) {
  TSignalSourceWaveIn wave(nullptr);
  wave.SetBufferSamples(8);
  const auto bytes = TWaveFileBuilder().Samples16(Ramp16(24)).Bytes();
  TWaveMemoryInput input(bytes.data(), bytes.size());
  wave.PlayInput(input, "orphan.wav");
  EXPECT_EQ(wave.BlockCount(), 3);
}

TEST(SignalSource, TheBlockLengthFollowsBufferSamples) {
  TSourceChain chain(8192);
  chain.source.SetBufferSamples(100);
  EXPECT_EQ(chain.source.BufferSamples(), 100);
  chain.Play(TWaveFileBuilder().Samples16(Ramp16(250)).Bytes());
  ASSERT_EQ(chain.sink.blocks.size(), 2u);
  EXPECT_EQ(chain.sink.blocks[1].size(), 100u);
  EXPECT_EQ(chain.sink.blocks[1][0].re, float(Ramp16(250)[100]));
}

TEST(SignalSource, EWaveInErrorAndStageExceptionsReachTheCaller) {
  testsupport::TempDir dir;
  TSourceChain chain(16);
  EXPECT_THROW(chain.source.PlayFile((dir / "missing.wav").string()), EWaveInError);
  EXPECT_TRUE(chain.sink.calls.empty());

  const auto path = TWaveFileBuilder().Samples16(Ramp16(100)).WriteTo(dir / "x.wav");
  chain.sink.onBlock = [] { throw std::runtime_error("decoder failed"); };
  EXPECT_THROW(chain.source.PlayFile(path.string()), std::runtime_error);
  // The stream that was started is ended before the error goes on.
  EXPECT_EQ(chain.sink.calls,
            (std::vector<std::string>{"rate 11025", "start", "block", "end"}));
  chain.sink.onBlock = nullptr;
  chain.sink.blocks.clear();
  chain.source.PlayFile(path.string());
  EXPECT_EQ(chain.sink.blocks.size(), 6u);
}

}  // namespace
