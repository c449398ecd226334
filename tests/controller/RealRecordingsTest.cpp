// The real off-air recordings beside the project, through the whole wave path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ControllerFixture.h"
#include "support/WaveFileBuilder.h"

namespace {

using testsupport::HasLine;
using testsupport::TControllerFixture;

// The samples of a 16-bit mono wave file (the recordings are plain PCM with
// a 44-byte header).
std::vector<int16_t> ReadSamples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

TEST(RealRecordings, LoopedThirtySecondsAreTooFewLinesForAPicture) {
  SKIP_WITHOUT_RECORDINGS();
  // The tracking also gives the first and the last line, still two short.
  for (const auto& [specified, lines] : {std::pair{true, 56}, std::pair{false, 58}}) {
    TControllerFixture f;
    EditRunOptions(*f.controller, [&](TRunOptions& o) { o.SpecifiedDecoding = specified; });
    EXPECT_FALSE(f.controller->ProcessWaveFile(
        testsupport::Recording("noaa19-2016-strong-looped-30s.wav").string()));
    EXPECT_TRUE(f.controller->Source().IsNoaa);
    EXPECT_TRUE(HasLine(f.controller->Statistics(), "No picture: only " + std::to_string(lines) +
                                                       " lines were decoded, at least 60 are needed."));
  }
}

TEST(RealRecordings, LongerLoopOfTheStrongClipGivesAMainPicture) {
  SKIP_WITHOUT_RECORDINGS();
  // 10.0 s is exactly 20 lines, so the line phase continues across the joins.
  const auto clip = ReadSamples(testsupport::Recording("noaa19-2016-strong-10s.wav"));
  // Twelve copies hold a telemetry frame's length, 24 almost four; either
  // way every 20 rows repeat, so no 128-row frame shows its grey scale. The
  // rows' telemetry stretches are noisy enough for the calibration of a
  // noisy pass to be tried, and it must find no rising staircase: no gain,
  // no channel pictures.
  for (const int copies : {12, 24}) {
    std::vector<int16_t> looped;
    for (int i = 0; i < copies; ++i) looped.insert(looped.end(), clip.begin(), clip.end());
    TControllerFixture f;
    const auto path = testsupport::TWaveFileBuilder().Samples16(looped).WriteTo(f.dir / "loop.wav");

    ASSERT_TRUE(f.controller->ProcessWaveFile(path.string())) << copies;
    EXPECT_EQ(f.controller->Pictures().Main.Width(), 2080);
    EXPECT_GE(f.controller->Pictures().Main.Height(), 20 * copies - 10) << copies;
    EXPECT_TRUE(HasLine(f.controller->Statistics(),
                       "NOAA: Poor signal, cannot determine gain for NOAA processing!"))
        << copies;
    EXPECT_TRUE(f.controller->Pictures().ChannelA.Empty()) << copies;
    EXPECT_TRUE(f.controller->Pictures().ChannelB.Empty()) << copies;
  }
}

TEST(RealRecordings, NoSignalAndShortClipsGiveNoPicture) {
  SKIP_WITHOUT_RECORDINGS();
  TControllerFixture f;
  EXPECT_FALSE(f.controller->ProcessWaveFile(
      testsupport::Recording("nosignal-2025-137mhz-141s.wav").string()));
  EXPECT_TRUE(f.frontEnd.questions.size() == 1u &&
              f.frontEnd.questions[0] == "Orbitview cannot determine satellite type");
  for (const char* shortClip : {"noaa19-2016-strong-10s.wav", "noaa-2017-aos-weak-15s.wav"}) {
    f.frontEnd.messages.clear();
    EXPECT_FALSE(f.controller->ProcessWaveFile(testsupport::Recording(shortClip).string()));
    ASSERT_EQ(f.frontEnd.messages.size(), 1u) << shortClip;
    EXPECT_NE(f.frontEnd.messages[0].find("at least 30 seconds"), std::string::npos);
  }
}

}  // namespace
