#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/AcfShape.h"
#include "analysis/AnalysisPosition.h"
#include "analysis/ToneTests.h"
#include "analysis/WedgeTest.h"

namespace {

TEST(AnalysisRules, StretchStart) {
  EXPECT_EQ(StretchStart(20 * 11025, 9 * 11025, 0.5), 60638);  // 60637.5, ties to even
  EXPECT_EQ(StretchStart(20 * 11025, 9 * 11025, 0.0), 0);
  EXPECT_EQ(StretchStart(20 * 11025, 9 * 11025, 1.0), 11 * 11025);
  // A file of exactly the stretch starts at 0 wherever it is asked to.
  EXPECT_EQ(StretchStart(2 * 11025, 2 * 11025, 0.7), 0);
  // Positions outside 0 .. 1 stay inside the file.
  EXPECT_EQ(StretchStart(1000, 100, -0.5), 0);
  EXPECT_EQ(StretchStart(1000, 100, 3.0), 900);
  EXPECT_EQ(StretchStart(1000, 100, std::nan("")), 0);
}

TEST(AnalysisRules, TestSettingsAt11025) {
  EXPECT_EQ(IntegrationCount(MeteorResursTest, 11025), 517);
  EXPECT_EQ(IntegrationCount(OkeanTest, 11025), 459);
  EXPECT_EQ(IntegrationCount(OkeanOTest, 11025), 110);
  EXPECT_EQ(IntegrationCount(MeteosatTest, 11025), 92);
  EXPECT_EQ(IntegrationCount(NoaaTest, 11025), 93);
  EXPECT_EQ(FoldLength(MeteorResursTest, 11025), 5512);
  EXPECT_EQ(FoldLength(OkeanTest, 11025), 2756);
  EXPECT_EQ(FoldLength(NoaaTest, 11025), 5512);
}

TEST(AnalysisRules, ThresholdsAreStrict) {
  struct Case {
    const TToneTest* test;
    double average, peak;
    bool geostationary;
    bool passes;
  };
  const Case cases[] = {
      {&MeteorResursTest, 0.095, 0.2, false, false},  // average exactly at its requirement
      {&MeteorResursTest, 0.0951, 0.2, false, true},
      {&MeteorResursTest, 0.2, 0.08, false, false},   // peak exactly at its requirement
      {&MeteorResursTest, 0.2, 0.0801, true, true},   // the option does not concern Meteor
      {&OkeanTest, 0.046, 0.066, false, true},
      {&OkeanTest, 0.046, 0.066, true, false},        // refused for a geostationary station
      {&OkeanTest, 0.045, 0.066, false, false},
      {&OkeanOTest, 0.061, 0.041, false, true},
      {&OkeanOTest, 0.061, 0.041, true, false},
      {&OkeanOTest, 0.06, 0.041, false, false},
      {&MeteosatTest, 0.07, 0.06, true, false},       // peak exactly at its requirement
      {&MeteosatTest, 0.07, 0.0601, true, true},
      {&MeteosatTest, 0.1, 0.0799, false, false},     // peak below 0.8 x average
      {&MeteosatTest, 0.046, 0.07, false, false},
      {&NoaaTest, 0.016, 0.058, true, true},
      {&NoaaTest, 0.015, 0.058, false, false},
      {&NoaaTest, 0.016, 0.057, false, false},
  };
  for (const auto& c : cases) {
    TToneFigures figures;
    figures.ToneAverage = c.average;
    figures.TonePeak = c.peak;
    EXPECT_EQ(Passes(*c.test, figures, c.geostationary), c.passes)
        << c.test->ToneHz << " Hz, average " << c.average << ", peak " << c.peak;
  }
}

TEST(AnalysisRules, AverageStats) {
  TSignalAverage avg;
  avg.SetFoldLength(4);
  std::vector<SCplx> block{{1, 0.04f}, {2, 0.25f}, {3, 0.09f}, {6, 0.16f}};
  avg.ProcessBlock(block.data(), 4);
  const TToneFigures f = AverageStats(avg);
  EXPECT_DOUBLE_EQ(f.MeanSignal, 3.0);
  EXPECT_NEAR(f.ToneAverage, (0.2 + 0.5 + 0.3 + 0.4) / 4, 1e-7);
  EXPECT_NEAR(f.TonePeak, (0.04 + 0.25) / 2, 1e-7);
}

TEST(AnalysisRules, AcfPeakSearch) {
  std::vector<float> acf(12861, 0.0f);
  // Nothing beats acf[Fs] by more than 0.0001: exactly Fs.
  acf[11025] = 5.0f;
  acf[11000] = 5.00005f;
  EXPECT_EQ(FindAcfPeak(acf, 11025).Lag, 11025);
  // The window is 10474 .. 11576; ties keep the earlier lag.
  acf[10474] = 7.0f;
  acf[11576] = 7.0f;
  acf[10473] = 9.0f;
  acf[11577] = 9.0f;
  EXPECT_EQ(FindAcfPeak(acf, 11025).Lag, 10474);
  acf[11576] = 7.5f;
  EXPECT_EQ(FindAcfPeak(acf, 11025).Lag, 11576);
  EXPECT_EQ(FindAcfPeak(acf, 11025).Value, 7.5);

  const TAcfQuarters q = SampleQuarters(acf, 11025);  // indices 2756, 5512, 8268
  acf[2756] = 1.0f;
  EXPECT_EQ(SampleQuarters(acf, 11025).Q1, 1.0);
  EXPECT_EQ(q.Q1, 0.0);
}

TEST(AnalysisRules, DoubleSpeedScoreAndFlag) {
  struct Case {
    TAcfQuarters q;
    int score;
  };
  const Case cases[] = {
      {{1.0, 0.6, 0.6, 0.6}, 7},    // four equal repetitions
      {{1.0, 0.6, 0.5, 0.6}, 6},    // half-second weaker than 0.95 of the quarter
      {{1.0, 0.6, 0.6, 0.56}, 6},   // three-quarter weaker than 0.95 of the half
      {{1.0, 0.4, 0.5, 0.6}, 0},    // quarter at 0.8 of the half is not above it
      {{1.0, 0.22, 0.2, 0.5}, 0},   // quarter at 0.22 of acf[0] is not above it
      {{1.0, -0.3, -0.3, -0.3}, 0}, // negative values never count
      {{1.0, 0.1, 0.9, 0.1}, 0},    // two lines a second: the half-second stands out
  };
  for (const auto& c : cases)
    EXPECT_EQ(DoubleSpeedScore(c.q), c.score) << c.q.Q1 << " " << c.q.Q2 << " " << c.q.Q3;

  EXPECT_TRUE(IsDoubleSpeed(7, 50, 90, 100));
  EXPECT_FALSE(IsDoubleSpeed(6, 50, 90, 100));
  EXPECT_TRUE(IsDoubleSpeed(6, 5, 90, 100));    // dips near zero
  EXPECT_FALSE(IsDoubleSpeed(6, 5.5, 90, 100)); // 5.5 % is not below 5.5 %
  EXPECT_TRUE(IsDoubleSpeed(6, 50, 68, 100));   // mean at most 68 %
  EXPECT_FALSE(IsDoubleSpeed(0, 0, 0, 100));
}

// A folded period with a tone burst at 1000 .. 1399 and a signal that is a
// descending eight-step wedge starting `wedgeStart` samples after the
// burst's measured centre plus the detector delay.
struct WedgeFold {
  std::vector<float> power, signal;
  int32_t centre = 0;

  explicit WedgeFold(int32_t wedgeStart) : power(5512, 0.01f), signal(5512, 0.5f) {
    for (int i = 1000; i < 1400; ++i) power[size_t(i)] = 0.3f;
    centre = (1000 + 100 + 1400) / 2;
    const int p = centre + 517;
    // Reference 2 x mean of the 517 samples ending at p: 0.5 x 2 = 1.
    for (int n = 7, s = p + wedgeStart; n >= 0; --n) {
      s += 43;
      for (int j = 1; j <= 5; ++j) signal[size_t((s + j) % 5512)] = float(n) / 8.0f;
    }
  }
};

TEST(AnalysisRules, SyncBurstAndWedge) {
  const WedgeFold fold(-28);  // round(11025 x -0.0025)
  EXPECT_EQ(SyncBurstCentre(fold.power, 0.155), fold.centre);
  const int p = fold.centre + 517;
  // The signal inside the reference window was overwritten by no step, so
  // the reference is 1 and the levels match the wedge exactly.
  EXPECT_NEAR(WedgeMismatch(fold.signal, p, -0.0025, 11025), 0.0, 1e-6);
  EXPECT_GT(WedgeMismatch(fold.signal, p, 0.412, 11025), 1.0);

  TSignalAverage meteor;
  meteor.SetFoldLength(5512);
  std::vector<SCplx> block(5512);
  for (size_t i = 0; i < block.size(); ++i) block[i] = {fold.signal[i], fold.power[i]};
  meteor.ProcessBlock(block.data(), 5512);
  EXPECT_EQ(MeteorOrResurs(meteor, 0.155, 517, 11025), dpMeteor);

  const WedgeFold later(4542);  // round(11025 x 0.412)
  TSignalAverage resurs;
  resurs.SetFoldLength(5512);
  for (size_t i = 0; i < block.size(); ++i) block[i] = {later.signal[i], later.power[i]};
  resurs.ProcessBlock(block.data(), 5512);
  EXPECT_EQ(MeteorOrResurs(resurs, 0.155, 517, 11025), dpResurs);
}

TEST(AnalysisRules, BurstSearchEndsOnAFlatFold) {
  // No index lies below or above the level (0.25 is exact in single
  // precision; 0.2f would lie above 0.2): each search gives up one period
  // (100) after it started instead of running forever. The quiet search from
  // 1 ends at 101, the rise at 201, the fall from 201 + 101 at 402: the
  // centre is (201 + 100 + 402) / 2, which later steps take modulo the period.
  const std::vector<float> flat(100, 0.25f);
  EXPECT_EQ(SyncBurstCentre(flat, 0.25), 351);
  // With every value above the level the quiet search gives up at 101,
  // where the rise is found at once; the fall search from 202 gives up at
  // 302: (101 + 100 + 302) / 2.
  EXPECT_EQ(SyncBurstCentre(flat, 0.2), 251);
}

}  // namespace
