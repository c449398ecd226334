#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "signal/WaveCommon.h"
#include "support/TestPaths.h"
#include "support/WaveFileBuilder.h"

namespace {

using testsupport::FullScaleNoise;

std::vector<unsigned char> Bytes(TWaveInput& input, uint64_t offset, size_t count) {
  std::vector<unsigned char> bytes(count, 0xAA);
  bytes.resize(input.ReadAt(offset, bytes.data(), count));
  return bytes;
}

// A stream moved to its scratch file reads byte for byte as it did from
// memory, whatever the stretch asked for (the header, across its end, the
// samples, past the end), and comes back whole when its samples are asked
// for; nothing of it is left in the folder.
TEST(WaveStreamFile, ReadsFromTheFileAsFromMemory) {
  testsupport::TempDir dir;
  const std::vector<int16_t> samples = FullScaleNoise(100003, 7);
  TWaveStreamInput memory(11025, samples);
  TWaveStreamInput moved(11025, samples);
  std::string reason = "x";
  ASSERT_TRUE(moved.MoveToFile(dir.path().string(), reason)) << reason;
  EXPECT_TRUE(moved.InFile());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(moved.Size(), memory.Size());
  EXPECT_EQ(moved.SampleCount(), samples.size());

  const struct {
    uint64_t offset;
    size_t count;
  } reads[] = {{0, 44}, {0, 4096}, {10, 100}, {43, 3}, {44, 200006}, {5001, 777},
               {200000, 100}, {200049, 10}, {200050, 10}, {300000, 4}};
  for (const auto& read : reads)
    EXPECT_EQ(Bytes(moved, read.offset, read.count), Bytes(memory, read.offset, read.count))
        << "at " << read.offset << ", " << read.count << " bytes";

  // A copy reads the same file.
  TWaveStreamInput copy = moved;
  EXPECT_EQ(Bytes(copy, 0, 300000), Bytes(memory, 0, 300000));
  EXPECT_EQ(moved.Samples(), samples);
  EXPECT_FALSE(moved.InFile());
  moved.MutableSamples()[0] = 5;
  EXPECT_EQ(copy.Samples(), samples);
}

TEST(WaveStreamFile, AFolderWithoutRoomKeepsTheStreamInMemory) {
  testsupport::TempDir dir;
  const std::vector<int16_t> samples = FullScaleNoise(1000, 8);
  TWaveStreamInput stream(11025, samples);
  std::string reason;
  EXPECT_FALSE(stream.MoveToFile((dir / "missing").string(), reason));
  EXPECT_EQ(reason, "cannot make a temporary file in " + (dir / "missing").string() +
                        ": No such file or directory");
  EXPECT_FALSE(stream.InFile());
  EXPECT_EQ(stream.Samples(), samples);
}

// New samples replace the file's.
TEST(WaveStreamFile, SetSamplesLeavesTheFile) {
  testsupport::TempDir dir;
  TWaveStreamInput stream(8000, FullScaleNoise(500, 9));
  std::string reason;
  ASSERT_TRUE(stream.MoveToFile(dir.path().string(), reason)) << reason;
  const std::vector<int16_t> other = FullScaleNoise(300, 10);
  stream.SetSamples(other);
  EXPECT_FALSE(stream.InFile());
  EXPECT_EQ(stream.Size(), 44u + 600u);
  EXPECT_EQ(stream.Samples(), other);
}

}  // namespace
