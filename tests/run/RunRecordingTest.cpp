#include <gtest/gtest.h>

#include "Synth.h"
#include "run/RunRecording.h"
#include "support/TestPaths.h"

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
