#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "AptTestPicture.h"
#include "noaa/LeastSquares.h"
#include "noaa/LineCalibration.h"
#include "noaa/SignalNOAAapt.h"
#include "noaa/Telemetry.h"
#include "formats/StatisticsLog.h"

using namespace noaa;
using namespace noaatest;

namespace {

TEST(MeasureStretch, RoundedMeanAndDeviationFromIt) {
  const uint16_t a[] = {1, 2, 3, 4};  // mean 2.5 -> 2 (ties to even); sqrt(6 / 4) -> 1
  TStretchMeasure m;
  ASSERT_TRUE(MeasureStretch(a, 4, m));
  EXPECT_EQ(m.Mean, 2);
  EXPECT_EQ(m.StdDev, 1);
  const uint16_t b[] = {10, 13, 13, 16};  // mean 13; sqrt(18 / 4) = 2.12 -> 2
  ASSERT_TRUE(MeasureStretch(b, 4, m));
  EXPECT_EQ(m.Mean, 13);
  EXPECT_EQ(m.StdDev, 2);
  TStretchMeasure untouched{7, 9};
  EXPECT_FALSE(MeasureStretch(a, 0, untouched));
  EXPECT_EQ(untouched.Mean, 7);
  EXPECT_EQ(untouched.StdDev, 9);
}

TEST(LineStats, MeasuresTheStretchesOfTheGeometry) {
  TAptScene scene;
  scene.Rows = 256;
  scene.Zero = [](int) { return 1000.0; };
  scene.Gain = [](int) { return 1.0; };
  const auto picture = BuildRawPicture(scene);
  const TAptGeometry g = AptGeometryAt(2080, NominalSyncPosition);
  std::vector<TNoaaLineStats> records(256);
  MeasureLineStats(*picture, g, records);
  const auto wedgesB = StandardWedges({298, 301, 297, 303}, 100, 4);
  for (int y : {10, 100, 200}) {
    EXPECT_EQ(records[y].SpaceAMean, 1000 + 640) << y;
    EXPECT_EQ(records[y].SpaceBMean, 1000 + 64 * 248);
    EXPECT_EQ(records[y].SpaceBStdDev, 0);
    EXPECT_EQ(records[y].TelemetryBMean, std::lround(1000 + 64 * wedgesB[(y % 128) / 8]));
  }
  // Row 0 carries a minute marker: black space views.
  EXPECT_EQ(records[0].SpaceAMean, 1000);
  EXPECT_EQ(records[2].SpaceBMean, 1000 + 64 * 255);
}

std::vector<TNoaaLineStats> RecordsWithTelemetry(int rows, int phase, int32_t high, int32_t low) {
  std::vector<TNoaaLineStats> r(static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    // Bright before the phase row in each frame, dark from it on.
    const int k = ((y - phase) % 128 + 128) % 128;
    r[y].TelemetryAMean = r[y].TelemetryBMean = k < 64 ? low : high;
  }
  return r;
}

TEST(Phases, OnlyWholeFramesAndPeriodsCount) {
  // 200 rows: the wedge search folds rows 0 .. 127 only, the minute-marker
  // search rows 0 .. 119 only; later rows carry a stronger, misleading step.
  std::vector<TNoaaLineStats> r = RecordsWithTelemetry(200, 40, 9000, 1000);
  for (int y = 128; y < 200; ++y) r[y].TelemetryAMean = (y == 150) ? -100000 : 5000;
  EXPECT_EQ(FindWedgePhase(r), 40);
  for (int y = 0; y < 200; ++y) r[y].SpaceAMean = r[y].SpaceBMean = (y % 120 == 70) ? 9000 : 100;
  r[190].SpaceAMean = 1000000;  // beyond the first whole period
  EXPECT_EQ(FindMinuteMarkers(r), 70);

  std::vector<TNoaaLineStats> constant(300);
  for (auto& x : constant) x.TelemetryAMean = x.SpaceAMean = 4000;
  EXPECT_EQ(FindWedgePhase(constant), 0);
  EXPECT_EQ(FindMinuteMarkers(constant), 0);
}

TEST(Phases, WedgeWindowsStartRowsBeforeThePhase) {
  EXPECT_TRUE(InWedgeWindow(40, 40, 0));
  EXPECT_TRUE(InWedgeWindow(47, 40, 0));
  EXPECT_FALSE(InWedgeWindow(48, 40, 0));
  EXPECT_TRUE(InWedgeWindow(40 + 128, 40, 0));
  EXPECT_TRUE(InWedgeWindow(32, 40, 8));  // wedge 8
  EXPECT_FALSE(InWedgeWindow(31, 40, 8));
  // Rows above the first complete window never qualify.
  EXPECT_FALSE(InWedgeWindow(0, 127, 0));
  EXPECT_TRUE(InWedgeWindow(127, 127, 0));
  EXPECT_FALSE(InWedgeWindow(5, 120, 0));
}

// Records of 1000 rows with wedge phase 0: the zero wedge reads 2000, the
// grey-scale wedges 2000 + gain x nominal height. Only the first `gainRows`
// rows of the gain wedges (k = 16 .. 48: rows 80 .. 119 of each frame) have
// a bright space B, so each gives exactly one point.
std::vector<TNoaaLineStats> GainRecords(int gainRows, double gain = 1.5) {
  const int rows = 1000;
  std::vector<TNoaaLineStats> r(rows);
  const double heights[] = {6080, 8128, 10176, 12224, 14272};  // wedges 3 .. 7
  int used = 0;
  for (int y = 0; y < rows; ++y) {
    const int k = y % 128;
    r[y].SpaceBMean = 1000;
    r[y].TelemetryAStdDev = r[y].TelemetryBStdDev = 50;
    if (k < 8) {
      r[y].SpaceBMean = 15000;
      r[y].TelemetryAMean = r[y].TelemetryBMean = 2000;
    } else if (k >= 80 && k < 120) {
      const int32_t level = int32_t(2000 + gain * heights[(k - 80) / 8]);
      r[y].TelemetryAMean = r[y].TelemetryBMean = level;
      if (used < gainRows) {
        r[y].SpaceBMean = 15000;
        ++used;
      }
    }
  }
  return r;
}

TEST(ZeroAndGainFit, NeedsATenthOfTheRowsAsGainPoints) {
  for (int points : {99, 100}) {
    auto r = GainRecords(points);
    TStatisticsLines log;
    const TZeroAndGainFit fit = FitZeroAndGain(r, 0, &log);
    EXPECT_EQ(fit.GainPoints, points);
    EXPECT_EQ(fit.Ok, points == 100);
    EXPECT_EQ(log.Lines().size(), points == 100 ? 0u : 1u);
    if (points == 99) {
      EXPECT_EQ(log.Lines()[0], "NOAA: Poor signal, cannot determine gain for NOAA processing!");
    }
    // The straight line is still fitted with 99 points.
    EXPECT_NEAR(r[500].Gain, 1.5, 1e-3);
    EXPECT_EQ(r[500].ZeroLevel, 2000);
  }
}

TEST(ZeroAndGainFit, SpaceBExactlyAtTheLimitNeverCounts) {
  auto r = GainRecords(304);
  for (auto& x : r)
    if (x.SpaceBMean == 15000) x.SpaceBMean = 8192;
  const TZeroAndGainFit fit = FitZeroAndGain(r, 0, nullptr);
  EXPECT_EQ(fit.ZeroPoints, 0);
  EXPECT_EQ(fit.GainPoints, 0);
  EXPECT_FALSE(fit.Ok);
}

TEST(ZeroAndGainFit, NoisyChannelsGiveSeparatePoints) {
  auto r = GainRecords(304);
  // Wedge 7 rows (k = 112 .. 119, limit 1000): the sum 1100 is too noisy, so
  // channel A (std 500) and channel B (std 600) each give a point; a channel
  // at 1000 itself is refused.
  int wedge7Rows = 0;
  for (int y = 0; y < 1000; ++y) {
    if (y % 128 < 112 || y % 128 >= 120) continue;
    r[y].TelemetryAStdDev = 500;
    r[y].TelemetryBStdDev = 600;
    ++wedge7Rows;
  }
  EXPECT_EQ(FitZeroAndGain(r, 0, nullptr).GainPoints, 304 + wedge7Rows);
  for (int y = 0; y < 1000; ++y)
    if (y % 128 >= 112 && y % 128 < 120) r[y].TelemetryBStdDev = 1000;
  EXPECT_EQ(FitZeroAndGain(r, 0, nullptr).GainPoints, 304);
}

TEST(ZeroAndGainFit, FallingGainIsHeldAtTheMiddleRow) {
  // A whole pass whose gain falls linearly, then one whose gain rises.
  for (double slope : {-4e-4, 4e-4}) {
    TAptScene scene;
    scene.Rows = 1000;
    scene.Gain = [slope](int y) { return 1.3 + slope * (y - 500); };
    scene.Zero = [](int y) { return 1800.0 + 0.4 * y; };
    const auto picture = BuildRawPicture(scene);
    std::vector<TNoaaLineStats> r(1000);
    MeasureLineStats(*picture, AptGeometryAt(2080, NominalSyncPosition), r);
    const TZeroAndGainFit fit = FitZeroAndGain(r, FindWedgePhase(r), nullptr);
    ASSERT_TRUE(fit.Ok);
    EXPECT_NEAR(r[300].ZeroLevel, 1800 + 0.4 * 300, 2);
    for (int y : {0, 250, 500, 750, 999}) {
      const double fitted = 1.3 + slope * (y - 500);
      EXPECT_NEAR(r[y].Gain, std::max(fitted, 1.3), 2e-3) << slope << " row " << y;
    }
    // Rising: the early rows are held, the late ones keep their rise.
    if (slope > 0) {
      EXPECT_GT(r[999].Gain, r[500].Gain + 0.15);
    }
    if (slope < 0) {
      EXPECT_FLOAT_EQ(r[999].Gain, float(fit.Gain(500)));
    }
  }
}

// Records of a pass at about 10 dB: every row's telemetry stretches show a
// noise of 2000 (so no row is within the fixed limits) and their means
// scatter by 450 about zero + gain x the wedge's level. Wedge phase 0.
std::vector<TNoaaLineStats> NoisyRecords(int rows, double zero, double gain, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> scatter(0.0, 450.0), noise(2000.0, 150.0);
  std::vector<TNoaaLineStats> r(static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    const int wedge = (y / 8 + 8) % 16 + 1;  // row 0 starts wedge 9
    const double level = wedge <= 8 ? 2048.0 * wedge - 64 : wedge == 9 ? 0.0 : 7000.0;
    r[y].SpaceBMean = 15000;
    r[y].TelemetryAMean = int32_t(std::lround(zero + gain * level + scatter(random)));
    r[y].TelemetryBMean = int32_t(std::lround(zero + gain * level + scatter(random)));
    r[y].TelemetryAStdDev = int32_t(std::lround(noise(random)));
    r[y].TelemetryBStdDev = int32_t(std::lround(noise(random)));
  }
  return r;
}

TEST(ZeroAndGainFit, NoisyFramesAveragedWhenTheirStaircaseRises) {
  auto r = NoisyRecords(600, 3000, 0.8, 5);
  TStatisticsLines log;
  const TZeroAndGainFit fit = FitZeroAndGain(r, 0, &log);
  ASSERT_TRUE(fit.Ok);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_NEAR(fit.Noise, 4000, 300);
  EXPECT_EQ(fit.Rows.First, 64);  // the first frame starting with wedge 1 ...
  EXPECT_EQ(fit.Rows.End, 576);   // ... to the end of the fourth
  // Within three standard errors of one frame's wedge 9 (8 rows, each the
  // mean of two channels scattering by 450).
  for (int y : {0, 100, 300, 500, 599}) {
    EXPECT_NEAR(r[y].ZeroLevel, 3000, 3 * 450 / std::sqrt(2.0 * 8)) << y;
    EXPECT_NEAR(r[y].Gain, 0.8, 0.02) << y;
  }
}

// Rows that do not follow the telemetry frame, as in a short recording
// looped end to end, hold no rising staircase, whatever their noise: no
// calibration is taken from them, nor from a frame whose level changes.
TEST(ZeroAndGainFit, OnlyFramesShowingTheirStaircaseSteadilyServe) {
  const auto noisy = NoisyRecords(600, 3000, 0.8, 6);
  std::vector<TNoaaLineStats> looped(noisy.size());
  for (size_t y = 0; y < looped.size(); ++y) looped[y] = noisy[100 + y % 20];
  // One frame alone carries signal, and its wedges 3 and 4 are swapped.
  auto swapped = noisy;
  for (size_t y = 0; y < swapped.size(); ++y)
    if (y < 192 || y >= 320) swapped[y].SpaceBMean = 1000;
  for (size_t y = 0; y < 8; ++y) std::swap(swapped[192 + 16 + y], swapped[192 + 24 + y]);
  for (auto* r : {&looped, &swapped}) {
    TStatisticsLines log;
    EXPECT_FALSE(FitZeroAndGain(*r, 0, &log).Ok);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "NOAA: Poor signal, cannot determine gain for NOAA processing!");
  }
  // The same frame in order, its signal level falling by a quarter from its
  // wedge 3 to its wedge 7 (a pass setting fast), is not used either.
  for (size_t y = 0; y < 8; ++y) std::swap(swapped[192 + 16 + y], swapped[192 + 24 + y]);
  auto setting = swapped;
  for (size_t y = 192 + 16; y < 192 + 56; ++y)
    setting[y].SpaceBMean = int32_t(15000 - 100 * (y - 208));
  EXPECT_FALSE(FitZeroAndGain(setting, 0, nullptr).Ok);
  // In order and steady, the frame gives its fit.
  const TZeroAndGainFit fit = FitZeroAndGain(swapped, 0, nullptr);
  EXPECT_TRUE(fit.Ok);
  EXPECT_EQ(fit.Rows.First, 192);
  EXPECT_EQ(fit.Rows.End, 320);
}

TEST(CalibrateLines, ZeroBecomesZeroAndTheTopIsClamped) {
  auto picture = CreateGrey16(8, 1, true);
  const uint16_t values[8] = {1000, 500, 0, 1001, 1003, 1000 + 2 * 16383, 1000 + 2 * 20000, 65535};
  std::copy(values, values + 8, Row16(*picture, 0));
  std::vector<TNoaaLineStats> r(1);
  r[0].ZeroLevel = 1000;
  r[0].Gain = 2.0f;
  r[0].SpaceAMean = 900;
  r[0].SpaceBMean = 1000 + 2 * 20000;
  r[0].SpaceAStdDev = 77;
  CalibrateLines(*picture, r);
  const uint16_t expected[8] = {0, 0, 0, 0, 2, 16383, 16383, 16383};  // 0.5 -> 0, 1.5 -> 2
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Row16(*picture, 0)[x], expected[x]) << x;
  EXPECT_EQ(r[0].SpaceAMean, -50);       // means are not clamped
  EXPECT_EQ(r[0].SpaceBMean, 20000);
  EXPECT_EQ(r[0].SpaceAStdDev, 77);      // deviations stay raw
}

TEST(CalibrateLines, MatchesAReferenceOverARandomPicture) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(0, 65535);
  auto picture = CreateGrey16(517, 9, true);
  std::vector<TNoaaLineStats> r(9);
  std::vector<std::vector<uint16_t>> before;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 517; ++x) Row16(*picture, y)[x] = uint16_t(value(random));
    before.emplace_back(Row16(*picture, y), Row16(*picture, y) + 517);
    r[y].ZeroLevel = 1500 + 100 * y;
    r[y].Gain = 0.7f + 0.3f * y;
  }
  CalibrateLines(*picture, r);
  for (int y = 0; y < 9; ++y) {
    const float k = 1.0f / r[y].Gain;
    for (int x = 0; x < 517; ++x) {
      const float v = (float(before[y][x]) - float(r[y].ZeroLevel)) * k;
      const long expected = std::clamp(std::lrint(v), 0L, 16383L);
      ASSERT_EQ(Row16(*picture, y)[x], expected) << y << "," << x;
    }
  }
}

// Normal equations solved by Gaussian elimination in long double: a slow,
// independent reference for the Cramer's-rule solution.
TPolynomial ReferenceQuadratic(const std::vector<double>& x, const std::vector<double>& y) {
  long double a[3][4] = {};
  for (size_t i = 0; i < x.size(); ++i) {
    const long double p[3] = {1.0L, x[i], (long double)x[i] * x[i]};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) a[r][c] += p[r] * p[c];
      a[r][3] += p[r] * y[i];
    }
  }
  for (int c = 0; c < 3; ++c)
    for (int r = c + 1; r < 3; ++r) {
      const long double f = a[r][c] / a[c][c];
      for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
    }
  long double s[3];
  for (int r = 2; r >= 0; --r) {
    long double v = a[r][3];
    for (int c = r + 1; c < 3; ++c) v -= a[r][c] * s[c];
    s[r] = v / a[r][r];
  }
  return {double(s[0]), double(s[1]), double(s[2])};
}

TEST(LeastSquares, QuadraticMatchesAReferenceOverRowNumbers) {
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 5.0);
  for (int n : {3, 19, 100, 1800}) {
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
      const double row = i * (1800.0 / n);
      x.push_back(row);
      y.push_back(2000 + 0.3 * row - 1e-4 * row * row + noise(random));
    }
    const TPolynomial fast = FitQuadratic(x, y), slow = ReferenceQuadratic(x, y);
    // The unscaled normal equations lose about 10 digits over rows to 1800;
    // the fitted values still agree far below one raw unit.
    for (double row : {0.0, 450.0, 900.0, 1799.0}) EXPECT_NEAR(fast(row), slow(row), 1e-3) << n;
  }
}

TEST(LeastSquares, ExactLinesAndDegenerateSets) {
  const std::vector<double> x = {0, 1, 2, 3}, y = {1, 3, 5, 7};
  const TPolynomial line = FitLine(x, y);
  EXPECT_DOUBLE_EQ(line.C0, 1.0);
  EXPECT_DOUBLE_EQ(line.C1, 2.0);
  const TPolynomial q = FitQuadratic(x, std::vector<double>{0, 1, 4, 9});
  EXPECT_NEAR(q.C2, 1.0, 1e-9);
  EXPECT_NEAR(q.C1, 0.0, 1e-9);
  // All points on one row: the quadratic falls back to the line, the line
  // to the mean.
  const std::vector<double> same = {5, 5, 5}, values = {1, 2, 6};
  const TPolynomial flat = FitQuadratic(same, values);
  EXPECT_DOUBLE_EQ(flat.C0, 3.0);
  EXPECT_EQ(flat.C1, 0.0);
  EXPECT_EQ(flat.C2, 0.0);
  // Two distinct rows: a line through both means.
  const TPolynomial two = FitQuadratic(std::vector<double>{1, 1, 3}, std::vector<double>{2, 4, 7});
  EXPECT_EQ(two.C2, 0.0);
  EXPECT_NEAR(two(1), 3.0, 1e-12);
  EXPECT_NEAR(two(3), 7.0, 1e-12);
  EXPECT_EQ(FitLine({}, {}).C0, 0.0);
}

}  // namespace
