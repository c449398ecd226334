// The wave reader's contract on well-formed files: the header query, the
// order of the notifications, block counting with a limit and a start frame,
// sample widening and spreading, stopping, and the refusals it reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "signal/WaveCommon.h"
#include "support/TestPaths.h"
#include "support/WaveFileBuilder.h"
#include "WaveTestRecorder.h"

namespace {

using testsupport::TWaveFileBuilder;
using wavetest::Ramp16;
using wavetest::TRecordingMessageBox;
using wavetest::TRecordingWaveIn;

// Replays bytes from memory into a fresh recorder.
struct TReplay {
  // Owns the file bytes for as long as the recorder is used. Each Play reads them through a new
  // input, but the recorder is not reset, so a second call would append to the events and blocks
  // of the first.
  std::vector<uint8_t> bytes;
  TRecordingWaveIn wave;
  TReplay(const TWaveFileBuilder& builder, int32_t bufferSamples) : bytes(builder.Bytes()) {
    wave.SetBufferSamples(bufferSamples);
  }
  // With the default arguments the whole file is replayed: a limit of 0 means no limit. The
  // returned reference points into this object and must not outlive it.
  TRecordingWaveIn& Play(int32_t maxSamples = 0, int32_t startSample = 0) {
    TWaveMemoryInput input(bytes.data(), bytes.size());
    wave.PlayInput(input, "memory.wav", maxSamples, startSample);
    return wave;
  }
};

// Returns a copy of the temporary builder, so a case can go on chaining setters and store the
// result.
TWaveFileBuilder MonoRamp(size_t frames) { return TWaveFileBuilder().Samples16(Ramp16(frames)); }

// The frame count is the number of data bytes divided by the block alignment, rounded down. 16-bit
// stereo has 4 bytes per frame, so 1000 and 1003 bytes both give 250 frames; 24-bit stereo has 6,
// so 600 bytes give 100. The 777 bytes of 8-bit data are followed by a pad byte, which must not be
// counted.
TEST(GetWaveFileInfo, ReportsRateAndFramesWhateverTheFormatTag) {
  struct TCase {
    const char* what;
    TWaveFileBuilder file;
    int32_t rate, frames;
  };
  const std::vector<TCase> cases = {
      {"16-bit stereo, 1000 data bytes", TWaveFileBuilder().Channels(2).SampleRate(11025).DataBytes(std::vector<uint8_t>(1000)), 11025, 250},
      {"the same as IEEE float", TWaveFileBuilder().FormatTag(3).Channels(2).DataBytes(std::vector<uint8_t>(1000)), 11025, 250},
      {"8-bit mono at 22050 Hz", TWaveFileBuilder().BitsPerSample(8).SampleRate(22050).Samples8(std::vector<uint8_t>(777, 128)), 22050, 777},
      {"24-bit stereo: frames by block alignment", TWaveFileBuilder().BitsPerSample(24).Channels(2).DataBytes(std::vector<uint8_t>(600)), 11025, 100},
      {"partial last frame is not counted", TWaveFileBuilder().Channels(2).DataBytes(std::vector<uint8_t>(1003)), 11025, 250},
      {"foreign chunks before fmt and before data", MonoRamp(300).AddChunk(TWaveFileBuilder::TPlace::BeforeFmt, "JUNK", std::vector<uint8_t>(10)).AddChunk(TWaveFileBuilder::TPlace::BeforeData, "LIST", std::vector<uint8_t>(33)), 11025, 300},
      {"long fmt (extensible header)", MonoRamp(300).FmtChunkSize(40), 11025, 300},
  };
  for (const auto& c : cases) {
    const auto bytes = c.file.Bytes();
    TWaveMemoryInput input(bytes.data(), bytes.size());
    // Negative values cannot be a right answer, so an output that was not written shows up.
    int32_t rate = -1, frames = -1;
    ASSERT_TRUE(GetWaveFileInfo(input, rate, frames)) << c.what;
    EXPECT_EQ(rate, c.rate) << c.what;
    EXPECT_EQ(frames, c.frames) << c.what;
  }
}

// A file passes only when it can be replayed without conversion at 11025 Hz. The case without
// channels sets the alignment to 2 by hand, because the derived value would be 0 and the file
// could then fail for its alignment instead of its channel count.
TEST(ReplaysAsItIs, OnlyMonoOrStereoPcmAtTheRate) {
  struct TCase {
    const char* what;
    TWaveFileBuilder file;
    bool replays;
  };
  const std::vector<TCase> cases = {
      {"16-bit mono", MonoRamp(300), true},
      {"16-bit stereo", TWaveFileBuilder().Channels(2).DataBytes(std::vector<uint8_t>(1200)), true},
      {"8-bit mono", TWaveFileBuilder().BitsPerSample(8).Samples8(std::vector<uint8_t>(300, 128)), true},
      {"another rate", MonoRamp(300).SampleRate(22050), false},
      {"24-bit", TWaveFileBuilder().BitsPerSample(24).DataBytes(std::vector<uint8_t>(900)), false},
      // A header that gives no channels, or more than two, must not be
      // replayed as stereo frames.
      {"no channels", MonoRamp(300).Channels(0).BlockAlign(2), false},
      {"three channels", TWaveFileBuilder().Channels(3).DataBytes(std::vector<uint8_t>(1800)), false},
      {"no data chunk", MonoRamp(300).OmitData(), false},
  };
  for (const auto& c : cases) {
    const auto bytes = c.file.Bytes();
    TWaveMemoryInput input(bytes.data(), bytes.size());
    EXPECT_EQ(ReplaysAsItIs(input, 11025), c.replays) << c.what;
  }
}

// Both chunks are needed, and fmt has to come first: a data chunk ahead of it does not count even
// though the file holds both.
TEST(GetWaveFileInfo, FailsOnMissingChunksAndLeavesOutputsUntouched) {
  struct TCase {
    const char* what;
    TWaveFileBuilder file;
  };
  const std::vector<TCase> cases = {
      {"no fmt", MonoRamp(10).OmitFmt()},
      {"no data", MonoRamp(10).OmitData()},
      {"data before fmt", MonoRamp(10).DataBeforeFmt()},
      {"form type is not WAVE", MonoRamp(10).FormType("AVI ")},
  };
  for (const auto& c : cases) {
    const auto bytes = c.file.Bytes();
    TWaveMemoryInput input(bytes.data(), bytes.size());
    // Two different marks, so that a swap of the outputs would show as well as a write.
    int32_t rate = -7, frames = -9;
    EXPECT_FALSE(GetWaveFileInfo(input, rate, frames)) << c.what;
    EXPECT_EQ(rate, -7) << c.what;
    EXPECT_EQ(frames, -9) << c.what;
  }
}

TEST(GetWaveFileInfo, ReadsFilesByName) {
  testsupport::TempDir dir;
  const auto path = MonoRamp(1234).SampleRate(8000).WriteTo(dir / "x.wav");
  int32_t rate = 0, frames = 0;
  ASSERT_TRUE(GetWaveFileInfo(path.string(), rate, frames));
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(frames, 1234);
  // A missing file is an ordinary false here, unlike PlayFile, which throws for it.
  EXPECT_FALSE(GetWaveFileInfo((dir / "missing.wav").string(), rate, frames));
}

// 50 frames in blocks of 16 make three full blocks and one of 2 frames. The recorder starts with
// replayingAtStart false and replayingAtEnd true, the opposite of what is expected, so a
// notification that did not arrive cannot pass.
TEST(WaveIn, NotifiesFormatStartBlocksEndInOrder) {
  TReplay replay(MonoRamp(50).SampleRate(11025), 16);
  auto& wave = replay.Play();
  EXPECT_EQ(wave.EventText(), "format start block block block block end");
  EXPECT_EQ(wave.rateAtFormat, 11025);
  EXPECT_EQ(wave.totalAtStart, 50);
  EXPECT_TRUE(wave.replayingAtStart);
  // The replay already counts as over when DataEnd is called.
  EXPECT_FALSE(wave.replayingAtEnd);
  EXPECT_FALSE(wave.Replaying());
  EXPECT_EQ(wave.BlockCount(), 4);
  // The short last read is delivered with what it holds: 50 - 3 * 16 frames.
  EXPECT_EQ(wave.blocks.back().size(), 2u * 2u);
}

// The 40 frames leave 8 for the third block. If the reader ran on into the LIST chunk, that block
// would be filled up to 16 frames with foreign bytes and more blocks would follow.
TEST(WaveIn, ChunksAfterTheDataAreNotReadAsSamples) {
  TReplay replay(MonoRamp(40).AddChunk(TWaveFileBuilder::TPlace::AfterData, "LIST",
                                       std::vector<uint8_t>(64, 0x55)),
                 16);
  auto& wave = replay.Play();
  ASSERT_EQ(wave.blocks.size(), 3u);
  const auto expected = Ramp16(40);
  ASSERT_EQ(wave.blocks[2].size(), 2u * 8u);
  // Index 2 * i is the left channel, and the block starts at frame 32 after two blocks of 16.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(wave.blocks[2][2 * i], expected[32 + i]);
}

// The limit is checked in whole blocks: the replay ends after the block that brings the running
// total above it, so more frames than the limit can arrive. With blocks of 16 and a limit of 32,
// the totals 16 and 32 go on and 48 ends it, after three blocks.
TEST(WaveIn, CountsBlocksAgainstTheLimitAndStartsAtTheStartFrame) {
  struct TCase {
    int32_t fileFrames, bufferSamples, maxSamples, startSample;
    size_t blocks;     // blocks delivered
    size_t lastFrames; // frames in the last block
  };
  // The total counts from the start frame and not from the beginning of the file. From frame 150
  // with a limit of 20, the totals are 16 and 32, so two blocks come.
  const std::vector<TCase> cases = {
      // The 12th block brings the running total to 98304, which does not
      // exceed 99225; the 13th brings it to 106496.
      {120000, 8192, 99225, 0, 13, 8192},
      {200, 16, 0, 0, 13, 8},       // whole file, short last block
      {200, 16, 32, 0, 3, 16},      // a total equal to the limit does not end the replay
      {200, 16, 1, 0, 1, 16},
      {200, 16, 0, 150, 4, 2},      // 50 frames from frame 150
      {200, 16, 20, 150, 2, 16},
      {200, 16, 0, 200, 0, 0},      // start at the end: no block
      {200, 16, 0, 5000, 0, 0},     // start beyond the end
      {200, 16, 0, -3, 13, 8},      // a negative start is the first frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frames " << c.fileFrames << " buffer " << c.bufferSamples
                                    << " max " << c.maxSamples << " start " << c.startSample);
    TReplay replay(MonoRamp(size_t(c.fileFrames)), c.bufferSamples);
    auto& wave = replay.Play(c.maxSamples, c.startSample);
    ASSERT_EQ(wave.blocks.size(), c.blocks);
    EXPECT_EQ(wave.totalAtStart, c.fileFrames);  // never reduced by start or limit
    EXPECT_EQ(wave.events.front(), "format");
    EXPECT_EQ(wave.events[1], "start");
    EXPECT_EQ(wave.events.back(), "end");
    // A start at or beyond the end still gives format, start and end, but there is no block to
    // look into, and back() on an empty vector is undefined.
    if (c.blocks == 0) continue;
    EXPECT_EQ(wave.blocks.back().size(), 2 * c.lastFrames);
    // The first frame is the start frame, on both channels.
    const auto expected = Ramp16(size_t(c.fileFrames));
    // Mirrors the reader's treatment of a negative start, which would otherwise become a huge
    // index in the conversion to size_t.
    const size_t first = size_t(std::max(c.startSample, 0));
    EXPECT_EQ(wave.blocks[0][0], expected[first]);
    EXPECT_EQ(wave.blocks[0][1], expected[first]);
  }
}

// Compares each file with a 16-bit stereo file that has the conversion already worked out, so the
// expected samples come from this test's own arithmetic and pass through the reader unchanged.
TEST(WaveIn, EightBitAndMonoFilesGiveTheBlocksOfTheEquivalentSixteenBitStereoFile) {
  // 8-bit samples are unsigned, 128 being zero, and widen as (v - 128) * 256;
  // a mono sample is duplicated left and right.
  std::vector<uint8_t> u8(301);
  // 37 is odd, so the first 256 samples take every byte value once, including the extremes: 0
  // widens to -32768, 128 to 0 and 255 to 32512.
  for (size_t i = 0; i < u8.size(); ++i) u8[i] = uint8_t(i * 37 + 11);
  auto widened = [&](size_t i) { return int16_t((int(u8[i]) - 128) * 256); };
  std::vector<int16_t> fromMono, fromStereo;
  // The mono version repeats each sample for the two channels. The stereo version keeps one, since
  // its bytes are already left and right in turn.
  for (size_t i = 0; i < u8.size(); ++i) {
    fromMono.insert(fromMono.end(), {widened(i), widened(i)});
    fromStereo.push_back(widened(i));
  }
  const auto mono16 = Ramp16(301);
  std::vector<int16_t> mono16Spread;
  for (int16_t s : mono16) mono16Spread.insert(mono16Spread.end(), {s, s});

  struct TCase {
    const char* what;
    TWaveFileBuilder file, equivalent;
  };
  // 301 bytes do not divide into stereo frames, so the 8-bit stereo case drops the last one on
  // both sides and has 150 whole frames.
  const std::vector<TCase> cases = {
      {"8-bit mono", TWaveFileBuilder().BitsPerSample(8).Samples8(u8), TWaveFileBuilder().Channels(2).Samples16(fromMono)},
      {"8-bit stereo", TWaveFileBuilder().BitsPerSample(8).Channels(2).Samples8(std::vector<uint8_t>(u8.begin(), u8.end() - 1)),
       TWaveFileBuilder().Channels(2).Samples16(std::vector<int16_t>(fromStereo.begin(), fromStereo.end() - 1))},
      {"16-bit mono", TWaveFileBuilder().Samples16(mono16), TWaveFileBuilder().Channels(2).Samples16(mono16Spread)},
  };
  for (const auto& c : cases) {
    // The lengths cover single frames, an exact fit (301 = 43 * 7), a short last block (301 = 4 *
    // 64 + 45) and a buffer larger than the file.
    for (int32_t bufferSamples : {1, 7, 64, 4410}) {
      TReplay a(c.file, bufferSamples), b(c.equivalent, bufferSamples);
      a.Play();
      b.Play();
      EXPECT_EQ(a.wave.blocks, b.wave.blocks) << c.what << ", buffer " << bufferSamples;
      EXPECT_EQ(a.wave.totalAtStart, b.wave.totalAtStart) << c.what;
    }
  }
}

TEST(WaveIn, StopEndsTheReplayAfterTheBlockInProgress) {
  TReplay replay(MonoRamp(1000), 10);
  // Stop is called from inside the second block's notification. That block is kept, the third is
  // not delivered, and the end is still announced.
  replay.wave.onBlock = [](TRecordingWaveIn& w) {
    if (w.blocks.size() == 2) w.Stop();
  };
  EXPECT_EQ(replay.Play().EventText(), "format start block block end");

  // A stop while idle only sets the flag, which the next replay clears.
  TReplay idle(MonoRamp(30), 10);
  idle.wave.Stop();
  EXPECT_EQ(idle.Play().blocks.size(), 3u);
}

// Refused files give no events at all, not even the format, but exactly one message captioned with
// the name passed to PlayInput. The 24-bit and 12-bit cases keep the builder's format tag, so the
// sample width alone is enough for a refusal.
TEST(WaveIn, RefusesNonPcmFilesWithAMessageAndNoStream) {
  TRecordingMessageBox box;
  TScopedMessageBoxService installed(box);
  struct TCase {
    const char* what;
    TWaveFileBuilder file;
  };
  const std::vector<TCase> cases = {
      {"IEEE float", MonoRamp(100).FormatTag(3).BitsPerSample(32)},
      {"24-bit PCM", MonoRamp(100).BitsPerSample(24)},
      {"12-bit PCM", MonoRamp(100).BitsPerSample(12)},
  };
  for (const auto& c : cases) {
    // The box is shared by the cases, so it is emptied to make the count of one hold for each.
    box.shown.clear();
    TReplay replay(c.file, 16);
    EXPECT_EQ(replay.Play().EventText(), "") << c.what;
    ASSERT_EQ(box.shown.size(), 1u) << c.what;
    EXPECT_EQ(box.shown[0].text, "File is not a PCM file");
    EXPECT_EQ(box.shown[0].caption, "memory.wav");
  }
}

// The format is announced as soon as fmt has been read, before data is looked for, and the rate
// stays readable after the replay.
TEST(WaveIn, WithoutDataTheRateStillArrives) {
  TReplay replay(MonoRamp(100).OmitData().SampleRate(9600), 16);
  auto& wave = replay.Play();
  EXPECT_EQ(wave.EventText(), "format");
  EXPECT_EQ(wave.SampleRate(), 9600);
}

TEST(WaveIn, FilesThatCannotBeOpenedRaiseEWaveInError) {
  testsupport::TempDir dir;
  for (const auto& path : {dir / "missing.wav", dir.path()}) {
    TRecordingWaveIn wave;
    try {
      wave.PlayFile(path.string());
      // Reached only when PlayFile returns normally. Without it a missing exception would go
      // unnoticed, because the check of the message sits in the handler.
      ADD_FAILURE() << "no exception for " << path;
    } catch (const EWaveInError& e) {
      EXPECT_EQ(std::string(e.what()), "Error opening file " + path.string());
    }
    EXPECT_TRUE(wave.events.empty());
  }
}

TEST(WaveIn, ReplaysFilesByName) {
  testsupport::TempDir dir;
  const auto path = MonoRamp(100).WriteTo(dir / "ramp.wav");
  TRecordingWaveIn fromFile;
  fromFile.SetBufferSamples(16);
  fromFile.PlayFile(path.string());
  TReplay fromMemory(MonoRamp(100), 16);
  // The memory replay is checked elsewhere, so equal blocks show that reading from disk adds or
  // loses nothing.
  EXPECT_EQ(fromFile.blocks, fromMemory.Play().blocks);
}

TEST(WaveIn, BufferSamplesDefaultsTo4410AndRefusesNonPositiveCounts) {
  TRecordingWaveIn wave;
  EXPECT_EQ(wave.BufferSamples(), 4410);
  // Covers both ends of the range. A refused value throws before anything is stored, so the former
  // length stays in force.
  for (int32_t bad : {0, -1, TWaveIn::MaxBufferSamples + 1}) {
    EXPECT_THROW(wave.SetBufferSamples(bad), std::invalid_argument) << bad;
    EXPECT_EQ(wave.BufferSamples(), 4410);
  }
  wave.SetBufferSamples(1);
  EXPECT_EQ(wave.BufferSamples(), 1);
}

// The first block keeps the 10 frames it was read with, and the new length holds from then on: 10
// + 40 + 40 leaves 10 for the last. Sizes are in samples, two per frame.
TEST(WaveIn, ABlockLengthChangedDuringTheReplayTakesEffectAtTheNextBlock) {
  TReplay replay(MonoRamp(100), 10);
  replay.wave.onBlock = [](TRecordingWaveIn& w) {
    if (w.blocks.size() == 1) w.SetBufferSamples(40);
  };
  auto& wave = replay.Play();
  ASSERT_EQ(wave.blocks.size(), 4u);  // 10, 40, 40, 10 frames
  EXPECT_EQ(wave.blocks[1].size(), 80u);
  EXPECT_EQ(wave.blocks[3].size(), 20u);
}

}  // namespace
