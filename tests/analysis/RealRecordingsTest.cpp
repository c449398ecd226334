#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "analysis/SignalAnalysis.h"
#include "support/TestPaths.h"

namespace {

struct TFileInfo {
  std::string Path;
  int32_t Rate = 0;
  int32_t Frames = 0;
};

TFileInfo Info(const std::string& name) {
  TFileInfo info{testsupport::Recording(name).string()};
  EXPECT_TRUE(GetWaveFileInfo(info.Path, info.Rate, info.Frames)) << name;
  return info;
}

std::optional<TDecodeParameters> Recognise(const TFileInfo& file, double position) {
  TSignalAverage average;
  return AnalyseFile(file.Path, false, nullptr, &average, position).Result;
}

TEST(RealRecordings, StrongNoaaClipsAreNoaa) {
  SKIP_WITHOUT_RECORDINGS();
  // The 10 s clip is shorter than the program accepts but long enough for
  // the analysis (9 s); the looped 30 s file is the same pass three times.
  for (const char* name : {"noaa19-2016-strong-10s.wav", "noaa19-2016-strong-looped-30s.wav"}) {
    const TFileInfo file = Info(name);
    for (double position : {0.5, 0.4, 0.6}) EXPECT_EQ(Recognise(file, position), dpNOAAapt) << name << " at " << position;
    const auto m = MeasureSamplingRate(file.Path, {}, nullptr, 0, file.Rate, file.Frames, 0.5);
    EXPECT_LE(std::abs(m.MeasuredRate - 11025), 3) << name;
    EXPECT_FALSE(m.DoubleSpeed) << name;
  }
}

TEST(RealRecordings, NoSignalIsNotRecognised) {
  SKIP_WITHOUT_RECORDINGS();
  const TFileInfo file = Info("nosignal-2025-137mhz-141s.wav");
  for (double position : {0.5, 0.4, 0.6}) EXPECT_EQ(Recognise(file, position), std::nullopt) << position;
}

TEST(RealRecordings, WeakAcquisitionClipIsTooFaint) {
  SKIP_WITHOUT_RECORDINGS();
  // Noise until about 4.5 s, then a carrier whose sync is barely there: the
  // 832 Hz peak stays below its requirement wherever the stretch starts.
  const TFileInfo file = Info("noaa-2017-aos-weak-15s.wav");
  for (double position : {0.0, 0.5, 1.0}) EXPECT_EQ(Recognise(file, position), std::nullopt) << position;
}

}  // namespace
