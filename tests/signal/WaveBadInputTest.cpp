// Malformed and hostile wave files: the reader ends cleanly, reports what the
// file really holds, and the header query agrees with what a replay does.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

#include "signal/SoundFiles.h"
#include "signal/WaveCommon.h"
#include "support/TestPaths.h"
#include "support/WaveFileBuilder.h"
#include "WaveTestRecorder.h"

namespace {

using testsupport::TWaveFileBuilder;
using Place = TWaveFileBuilder::TPlace;
using wavetest::Ramp16;
using wavetest::TRecordingMessageBox;
using wavetest::TRecordingWaveIn;

// Block size in frames handed to SetBufferSamples. A 40-frame ramp therefore arrives as 16 + 16 +
// 8 frames, which is why the intact files below expect three "block" events.
constexpr int32_t Buffer = 16;

// One 16-bit channel, so each frame adds two data bytes; the byte offsets worked out in the tests
// below rely on that.
std::vector<uint8_t> MonoRampBytes(size_t frames) {
  return TWaveFileBuilder().Samples16(Ramp16(frames)).Bytes();
}

// Takes the bytes by value, so the caller's vector keeps its full length and can be cut again for
// another case. A size above the current one would pad with zeros instead of cutting.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// Offset of the "data" chunk header in a file the builder made.
size_t DataHeaderOffset(const std::vector<uint8_t>& bytes) {
  // The search starts behind the 12 bytes of RIFF id, size and form type and tries every byte
  // offset rather than walking the chunks. The first match wins, so earlier chunks must not
  // contain the text "data". Adding 8 to the result, for id and size, gives the first sample byte.
  for (size_t i = 12; i + 4 <= bytes.size(); ++i)
    if (std::equal(bytes.begin() + i, bytes.begin() + i + 4, "data")) return i;
  // Throwing stops the test here, where a returned dummy offset would cut or fail the file at a
  // meaningless place.
  throw std::logic_error("no data chunk");
}

std::vector<uint8_t> WithHugeFmtSize() {
  auto bytes = MonoRampBytes(40);
  // "fmt " size field at offset 16: the chunk would end past the file, so no
  // "data" can follow it.
  bytes[16] = 0xF0;
  // The field is little-endian, so together with the byte above it reads 0xFFFFFFF0.
  bytes[17] = bytes[18] = bytes[19] = 0xFF;
  return bytes;
}

struct TCase {
  const char* what;
  std::vector<uint8_t> bytes;
  // Compared word for word with EventText(). An empty string means the header was refused before
  // FormatKnown; "format" alone means the format was accepted but no sample data was reached.
  const char* events;   // what a replay is told
  // Compared only in rows whose events contain "start"; in the other rows the 0 is just a filler.
  int32_t frames;       // TotalFrames of the replay, and the frames GetWaveFileInfo reports
};

std::vector<TCase> Cases() {
  const auto ramp = MonoRampBytes(40);  // 80 data bytes
  const size_t dataHeader = DataHeaderOffset(ramp);
  // Puts a chunk with six real bytes but a freely chosen declared size in front of "data". With
  // 0xFFFFFFFF the padding byte brings the size to 2^32, which is 0 in 32-bit arithmetic; a reader
  // that wrapped would go on looking inside the chunk instead of stopping after "format".
  auto withForeignBeforeData = [&](uint32_t declared) {
    return TWaveFileBuilder().Samples16(Ramp16(40)).AddChunk(Place::BeforeData, "JUNK", std::vector<uint8_t>(6), declared).Bytes();
  };
  // Frame counts follow from bytes present divided by the block alignment. Cutting 30 of the 80
  // data bytes leaves 50, so 25 frames in blocks of 16 and 9. Alignment 8 turns the 80 bytes into
  // 10 frames, yet still three blocks, because the buffer stays at 32 bytes.
  return {
      {"data size beyond the end of the file: what the file holds",
       TWaveFileBuilder().Samples16(Ramp16(40)).DeclaredDataSize(1000000).Bytes(),
       "format start block block block end", 40},
      {"data size 0xFFFFFFFF", TWaveFileBuilder().Samples16(Ramp16(40)).DeclaredDataSize(0xFFFFFFFFu).Bytes(),
       "format start block block block end", 40},
      // A recorder killed before it wrote the sizes: the samples that follow.
      {"data size 0", TWaveFileBuilder().Samples16(Ramp16(40)).DeclaredDataSize(0).Bytes(),
       "format start block block block end", 40},
      {"data size 0 and half a frame at the end",
       [] {
         auto bytes = TWaveFileBuilder().Samples16(Ramp16(40)).DeclaredDataSize(0).Bytes();
         // The data is now 81 bytes long; the odd byte is no whole frame and must not raise the
         // count above 40.
         bytes.push_back(7);
         return bytes;
       }(),
       "format start block block block end", 40},
      {"RIFF and data sizes 0",
       TWaveFileBuilder().Samples16(Ramp16(40)).DeclaredDataSize(0).DeclaredRiffSize(0).Bytes(),
       "format start block block block end", 40},
      {"file cut inside the sample data", Truncated(ramp, ramp.size() - 30),
       "format start block block end", 25},
      {"RIFF size beyond the end of the file", TWaveFileBuilder().Samples16(Ramp16(40)).DeclaredRiffSize(0xFFFFFFF0u).Bytes(),
       "format start block block block end", 40},
      {"RIFF size ends before data", TWaveFileBuilder().Samples16(Ramp16(40)).DeclaredRiffSize(28).Bytes(),
       "format", 0},
      {"odd-sized chunk before data is padded", TWaveFileBuilder().Samples16(Ramp16(40)).AddChunk(Place::BeforeData, "LIST", std::vector<uint8_t>(7, 'x')).Bytes(),
       "format start block block block end", 40},
      {"odd-sized chunk before fmt is padded", TWaveFileBuilder().Samples16(Ramp16(40)).AddChunk(Place::BeforeFmt, "JUNK", std::vector<uint8_t>(1, 'x')).Bytes(),
       "format start block block block end", 40},
      {"foreign chunk size near 2^32 before data", withForeignBeforeData(0xFFFFFFFEu), "format", 0},
      {"foreign chunk size 2^32 - 1 (odd, padded past 2^32)", withForeignBeforeData(0xFFFFFFFFu), "format", 0},
      {"fmt size near 2^32: no data can follow it", WithHugeFmtSize(), "format", 0},
      {"fmt shorter than 16 bytes", TWaveFileBuilder().Samples16(Ramp16(40)).FmtChunkSize(14).Bytes(), "", 0},
      {"fmt of 0 bytes", TWaveFileBuilder().Samples16(Ramp16(40)).FmtChunkSize(0).Bytes(), "", 0},
      {"block alignment 0", TWaveFileBuilder().Samples16(Ramp16(40)).BlockAlign(0).Bytes(), "", 0},
      {"sample rate 0", TWaveFileBuilder().Samples16(Ramp16(40)).SampleRate(0).Bytes(), "", 0},
      {"sample rate beyond 32-bit signed", TWaveFileBuilder().Samples16(Ramp16(40)).SampleRate(0x80000000u).Bytes(), "", 0},
      {"file ends inside the data chunk header", Truncated(ramp, dataHeader + 5), "format", 0},
      {"file ends inside the fmt chunk", Truncated(ramp, 12 + 8 + 10), "", 0},
      {"file ends inside the RIFF header", Truncated(ramp, 6), "", 0},
      {"empty file", {}, "", 0},
      {"RIFF chunk of another form first, then WAVE",
       [] {
         auto other = TWaveFileBuilder().FormType("AVI ").Bytes();
         auto wave = MonoRampBytes(40);
         // The wave file starts right behind the other RIFF chunk, so the reader has to step over
         // the first one by its size and examine the next.
         other.insert(other.end(), wave.begin(), wave.end());
         return other;
       }(),
       "format start block block block end", 40},
      {"block alignment larger than the frame: fewer frames, same bytes",
       TWaveFileBuilder().Samples16(Ramp16(40)).BlockAlign(8).Bytes(), "format start block block block end", 10},
      {"channel count 0 is read as stereo", TWaveFileBuilder().Channels(0).BlockAlign(4).Samples16(Ramp16(80)).Bytes(),
       "format start block block block end", 40},
  };
}

TEST(WaveBadInput, ReplayAndHeaderQueryAgreeOnWhatTheFileHolds) {
  TRecordingMessageBox box;
  // Declared after the box it refers to, so it is destroyed first.
  TScopedMessageBoxService installed(box);
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.what);
    TRecordingWaveIn wave;
    wave.SetBufferSamples(Buffer);
    // One input serves both the replay and the header query below. ReadAt takes an explicit
    // offset, so the replay leaves no read position behind that could disturb the query.
    TWaveMemoryInput input(c.bytes.data(), c.bytes.size());
    wave.PlayInput(input, "bad.wav");
    EXPECT_EQ(wave.EventText(), c.events);
    EXPECT_FALSE(wave.Replaying());

    int32_t rate = -1, frames = -1;
    // The query must succeed exactly when the replay reaches DataStart; a file that yields only
    // "format" counts as a failure for it.
    const bool started = std::string(c.events).find("start") != std::string::npos;
    EXPECT_EQ(GetWaveFileInfo(input, rate, frames), started);
    if (started) {
      EXPECT_EQ(wave.totalAtStart, c.frames);
      EXPECT_EQ(frames, c.frames);
    }
  }
  // The box collects over the whole loop, so one check covers every case.
  EXPECT_TRUE(box.shown.empty());  // none of these is a "not PCM" case
}

TEST(WaveBadInput, AReadErrorEndsTheLoopAfterTheBlocksReadSoFar) {
  const auto bytes = MonoRampBytes(100);
  const size_t dataStart = DataHeaderOffset(bytes) + 8;
  // Reads fail from the third block on (16 frames = 32 bytes per read).
  wavetest::TFailingInput input(bytes, dataStart + 2 * 32 + 10);
  TRecordingWaveIn wave;
  wave.SetBufferSamples(Buffer);
  wave.PlayInput(input, "failing.wav");
  // Without the error, 100 frames would give seven blocks. DataEnd is still called, so stages can
  // finish after a failed read.
  EXPECT_EQ(wave.EventText(), "format start block block end");
  const auto expected = Ramp16(100);
  EXPECT_EQ(wave.blocks[1][2 * 16 - 1], expected[31]);
}

TEST(WaveBadInput, EmptyFileDirectoryAndPipeByName) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "empty.wav", {});
  const auto pipe = dir / "pipe.wav";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // no writer: a blocking open would hang
  // Recognisable values that the failed queries must leave untouched.
  int32_t rate = 5, frames = 6;
  for (const auto& path : {dir / "empty.wav", dir.path(), pipe})
    EXPECT_FALSE(GetWaveFileInfo(path.string(), rate, frames)) << path;
  EXPECT_EQ(rate, 5);
  EXPECT_EQ(frames, 6);

  TRecordingWaveIn wave;
  wave.PlayFile((dir / "empty.wav").string());  // opens, finds nothing, returns
  EXPECT_TRUE(wave.events.empty());
  // Unlike the empty file, which opens and simply yields no events, a directory or pipe is refused
  // with an exception.
  EXPECT_THROW(wave.PlayFile(dir.path().string()), EWaveInError);
  EXPECT_THROW(wave.PlayFile(pipe.string()), EWaveInError);
}

size_t OpenFileDescriptors() {
  size_t n = 0;
  // The iterator's own descriptor is counted too; it appears in every call, so comparing two
  // results cancels it out.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(WaveBadInput, AStageExceptionReachesTheCallerAndLeavesTheReaderReusable) {
  testsupport::TempDir dir;
  const auto path = TWaveFileBuilder().Samples16(Ramp16(100)).WriteTo(dir / "ramp.wav");
  // Taken after the file has been written, so that a difference later can only come from the
  // replays.
  const size_t descriptorsBefore = OpenFileDescriptors();

  TRecordingWaveIn wave;
  wave.SetBufferSamples(Buffer);
  wave.onBlock = [](TRecordingWaveIn& w) {
    // The recorder stores the block before it calls the hook, so the size is 2 during the second
    // block and that block's event is already listed when the exception leaves.
    if (w.blocks.size() == 2) throw std::runtime_error("stage failed");
  };
  EXPECT_THROW(wave.PlayFile(path.string()), std::runtime_error);
  EXPECT_FALSE(wave.Replaying());
  // The started stream is ended before the error goes on, so that the
  // stages keep what they had.
  EXPECT_EQ(wave.EventText(), "format start block block end");
  EXPECT_EQ(OpenFileDescriptors(), descriptorsBefore);

  // The recorder does not clear its lists between replays. A hook left in place, or old blocks
  // left in the list, would falsify the second run.
  wave.onBlock = nullptr;
  wave.events.clear();
  wave.blocks.clear();
  wave.PlayFile(path.string());
  // 100 frames make six full blocks and one of 4.
  EXPECT_EQ(wave.blocks.size(), 7u);
  EXPECT_EQ(OpenFileDescriptors(), descriptorsBefore);
}

}  // namespace

namespace {

// A file that loses its end while it is read: past `keep` bytes every read
// finds nothing, as on a file truncated by its recorder.
class TShrinkingInput final : public TWaveInput {
public:
  TShrinkingInput(std::vector<uint8_t> bytes, uint64_t keep) : FBytes(std::move(bytes)), FKeep(keep) {}
  // Keeps reporting the original length, so the reader plans for samples that later reads no
  // longer deliver.
  uint64_t Size() const override { return FBytes.size(); }
  size_t ReadAt(uint64_t offset, void* dst, size_t count) override {
    // Must come before the subtraction below, which would wrap round for an offset past FKeep.
    if (offset >= FKeep) return 0;
    // A read across the limit is shortened, not refused as in TFailingInput. FKeep must not exceed
    // the vector's length, or the copy would run past its end.
    const size_t n = size_t(std::min<uint64_t>(count, FKeep - offset));
    std::memcpy(dst, FBytes.data() + offset, n);
    return n;
  }

private:
  std::vector<uint8_t> FBytes;
  uint64_t FKeep;
};

TEST(WaveBadInput, AFileThatShrinksWhileReadCountsTheFramesItLost) {
  const std::vector<uint8_t> bytes = MonoRampBytes(1000);
  const size_t dataStart = DataHeaderOffset(bytes) + 8;
  const struct {
    uint64_t keep;
    int64_t missing;
  } cases[] = {{bytes.size(), 0}, {dataStart + 2 * 600, 400}, {dataStart + 2 * 600 + 1, 400}};
  for (const auto& c : cases) {
    TShrinkingInput input(bytes, c.keep);
    // Starts at -1 so that the intact file proves a 0 was really written.
    int64_t missing = -1;
    const auto stream = LoadWaveStream(input, "shrinking.wav", &missing);
    EXPECT_EQ(missing, c.missing) << c.keep;
    // Lost frames are left out of the stream, not filled with silence: samples held and frames
    // missing add up to 1000.
    EXPECT_EQ(int64_t(stream->Samples().size()), 1000 - c.missing) << c.keep;
  }
}

}  // namespace
