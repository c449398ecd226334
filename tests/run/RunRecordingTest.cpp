#include <gtest/gtest.h>

#include "Synth.h"
#include "run/RunRecording.h"
#include "support/TestPaths.h"

#include <filesystem>

namespace {

// The file is held as it is until the run needs its samples; then they are
// read into memory once and held in its place.
TEST(RunRecording, TheFileComesIntoMemoryOnceWhenItsSamplesAreNeeded) {
  testsupport::TempDir dir;
  synth::Options options;
  options.Format = synth::Format::Noaa;
  options.Seconds = 2;
  const synth::Recording written = synth::Synthesize(options);
  const auto file = dir / "pass.wav";
  synth::WriteWave(file, written);

  TRunRecording recording;
  EXPECT_FALSE(recording.Held());
  recording.HoldFile(TWaveFileInput::Open(file.string()), file.string());
  ASSERT_TRUE(recording.Held());
  EXPECT_EQ(recording.FileName(), file.string());
  EXPECT_EQ(recording.Stream(), nullptr);

  int64_t missing = -1;
  TWaveStreamInput& stream = recording.LoadStream(&missing);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(recording.Stream(), &stream);
  EXPECT_EQ(&recording.Input(), static_cast<TWaveInput*>(&stream));
  EXPECT_EQ(stream.Samples(), written.Samples);
  // Changed samples stay: the second call reads nothing again.
  stream.MutableSamples()[0] = 12345;
  EXPECT_EQ(&recording.LoadStream(&missing), &stream);
  EXPECT_EQ(recording.Stream()->Samples()[0], 12345);

  recording.Release();
  EXPECT_FALSE(recording.Held());
  EXPECT_EQ(recording.Stream(), nullptr);
}

}  // namespace

namespace {

// Only a long stream goes to a scratch file for its replay; a folder that
// cannot hold one keeps it in memory and says why.
TEST(RunRecording, ALongStreamIsReplayedFromAScratchFile) {
  testsupport::TempDir dir;
  const size_t longSamples = TRunRecording::MinFileBytes / 2;
  const struct {
    size_t samples;
    const char* folder;
    bool inFile;
    bool reason;
  } cases[] = {{longSamples, "", true, false},
               {longSamples - 100, "", false, false},
               {longSamples, "missing", false, true}};
  for (const auto& c : cases) {
    std::vector<int16_t> samples(c.samples);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 7919);
    TRunRecording recording;
    recording.SetScratchFolder((dir / c.folder).string());
    recording.HoldStream(std::make_unique<TWaveStreamInput>(11025, samples), "pass.flac");
    std::string reason = "before";
    TWaveInput& input = recording.ReplayInput(reason);
    EXPECT_EQ(&input, &recording.Input());
    ASSERT_NE(recording.Stream(), nullptr);
    EXPECT_EQ(recording.Stream()->InFile(), c.inFile) << c.samples << " in '" << c.folder << "'";
    EXPECT_EQ(!reason.empty(), c.reason) << reason;
    std::vector<int16_t> read(samples.size());
    EXPECT_EQ(input.ReadAt(44, read.data(), read.size() * 2), read.size() * 2);
    EXPECT_EQ(read, samples);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()) || c.folder[0] != '\0');
  }
}

}  // namespace
