#include <gtest/gtest.h>

#include <vector>

#include "noaa/ChannelIdentification.h"
#include "noaa/SignalNOAAapt.h"
#include "noaa/Telemetry.h"
#include "noaa/Thermal.h"
#include "noaa/ThermalInputs.h"

using namespace noaa;

namespace {

// Calibrated records of a clean pass with wedge phase p (wedge 9 starts on
// rows p mod 128): every wedge n reads its own level 1000 n, channel B's
// space view 15000, channel A's space view from spaceA(row).
template <class SpaceA>
std::vector<TNoaaLineStats> Records(int rows, int p, SpaceA spaceA) {
  std::vector<TNoaaLineStats> r(static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    const int wedge = ((y + 128 - p) / 8 + 8) % 16 + 1;
    r[y].TelemetryAMean = 1000 * wedge;
    r[y].TelemetryBMean = 1000 * wedge + 10;
    r[y].SpaceBMean = 15000;
    r[y].SpaceAMean = spaceA(y);
    r[y].TelemetryAStdDev = r[y].TelemetryBStdDev = 100;
    r[y].SpaceAStdDev = r[y].SpaceBStdDev = 100;
  }
  return r;
}

TEST(IdentifyChannelA, DarkSpaceThroughoutIsAllSensor2) {
  const auto r = Records(1000, 0, [](int) { return 1000; });
  const TChannelIdentification id = IdentifyChannelA(r, 0, 5, 1);
  EXPECT_TRUE(id.Complete);
  EXPECT_EQ(id.Content, caAllSensor2);
  EXPECT_EQ(id.SwitchLine, -1);
  EXPECT_DOUBLE_EQ(id.VisibleSpaceLevel, 1000.0);
  EXPECT_DOUBLE_EQ(id.ChannelBSpaceLevel, 15000.0);
  for (int w = 1; w <= 16; ++w) {
    EXPECT_FLOAT_EQ(id.WedgeA[w], 1000.0f * w) << w;
    EXPECT_FLOAT_EQ(id.WedgeB[w], 1000.0f * w + 10) << w;
  }
}

TEST(IdentifyChannelA, SwitchIsTheFirstRowOfTheFirstBrightFrame) {
  // Dark for 640 rows, then bright; P = 0 puts wedge 1 at row 64 (Q = 64),
  // so frame 5 (rows 576 .. 703) is the first whose mean is bright.
  const auto r = Records(1000, 0, [](int y) { return y < 640 ? 1000 : 12000; });
  const TChannelIdentification id = IdentifyChannelA(r, 0, 5, 1);
  EXPECT_EQ(id.Content, caSensor2Then3);
  EXPECT_EQ(id.SwitchLine, 576);
  EXPECT_DOUBLE_EQ(id.VisibleSpaceLevel, 1000.0);  // the bright views are above 8192
}

TEST(IdentifyChannelA, BrightThenDarkAndBrightThroughout) {
  const auto down = Records(1000, 0, [](int y) { return y < 300 ? 12000 : 1000; });
  const TChannelIdentification a = IdentifyChannelA(down, 0, 5, 1);
  EXPECT_EQ(a.Content, caSensor3Then2);
  EXPECT_EQ(a.SwitchLine, 320);  // frame 3 (rows 320 .. 447) is the first dark one

  const auto bright = Records(1000, 0, [](int) { return 12000; });
  const TChannelIdentification b = IdentifyChannelA(bright, 0, 5, 1);
  EXPECT_EQ(b.Content, caAllSensor3);
  EXPECT_EQ(b.SwitchLine, -1);
  EXPECT_EQ(b.VisibleSpaceLevel, 0.0);
}

TEST(IdentifyChannelA, RowsNextToTheMinuteMarkersAreLeftOut) {
  // Each frame has one row off the scale; marker phase M = 60. Frame sums
  // leave out r = 118, 119, 0, 1 (rows 58 .. 61) but not row 62; the channel
  // B space level leaves out rows 57 .. 63 (|y mod 120 - M| <= 3).
  for (int row : {58, 59, 60, 61, 62}) {
    auto r = Records(400, 0, [](int) { return 1000; });
    r[row].SpaceAMean = 1000 + 7 * 128 * 1000;  // would lift frame 1's mean far above 6144
    r[row].SpaceAStdDev = 100;
    const TChannelIdentification id = IdentifyChannelA(r, 0, 60, 1);
    // Rows 58 .. 62 lie in frame 0 (rows -64 .. 63): only row 62 makes it bright.
    EXPECT_EQ(id.Content, row == 62 ? caSensor3Then2 : caAllSensor2) << row;
  }
  auto r = Records(400, 0, [](int) { return 1000; });
  for (int row = 56; row <= 64; ++row) r[row].SpaceBMean = 1015000;
  const double kept = IdentifyChannelA(r, 0, 60, 1).ChannelBSpaceLevel;
  // Rows 57 .. 63, 177 .. 183 and 297 .. 303 are left out; 56 and 64 count.
  EXPECT_DOUBLE_EQ(kept, (377 * 15000.0 + 2 * 1015000.0) / 379);
}

TEST(IdentifyChannelA, NoisyWedgeNeedsTheLooserThreshold) {
  auto r = Records(1000, 0, [](int) { return 1000; });
  for (int y = 0; y < 1000; ++y) {
    if (((y + 128) / 8 + 8) % 16 + 1 != 4) continue;
    r[y].TelemetryAStdDev = r[y].TelemetryBStdDev = 400;  // limit 350 for wedge 4
  }
  EXPECT_FALSE(IdentifyChannelA(r, 0, 5, 1).Complete);
  const TChannelIdentification id = IdentifyChannelA(r, 0, 5, 3);
  EXPECT_TRUE(id.Complete);
  EXPECT_FLOAT_EQ(id.WedgeA[4], 4000.0f);
}

TEST(IdentifyChannelA, WithoutSignalNothingIsMeasured) {
  auto r = Records(300, 0, [](int) { return 1000; });
  for (auto& x : r) {
    x.SpaceBMean = 4096;  // not above the limit: no wedges
    x.SpaceBStdDev = 600;
  }
  const TChannelIdentification id = IdentifyChannelA(r, 0, 5, 1);
  EXPECT_FALSE(id.Complete);
  EXPECT_DOUBLE_EQ(id.ChannelBSpaceLevel, 16320.0);
  EXPECT_EQ(id.WedgeA[3], 0.0f);
}

TEST(ThermalInputs, WedgeFitMapsTheGreyScaleOntoBytes) {
  TChannelIdentification id;
  for (int j = 1; j <= 16; ++j) id.WedgeA[j] = id.WedgeB[j] = 64.0f * (32 * j - 1);
  const TWedgeCounts counts = TWedgeCounts::Fit(id);
  EXPECT_EQ(counts.ToByte(64.0 * 127), 127);
  EXPECT_EQ(counts.ToByte(0.0), 0);
  EXPECT_EQ(counts.ToByte(-5000.0), 0);    // clamped
  EXPECT_EQ(counts.ToByte(70000.0), 255);  // clamped
  EXPECT_EQ(counts.ToByte(64.0 * 100.5), 100);  // 100.5 rounds to even
  EXPECT_NEAR(counts.ToCount(64.0 * 255), 1023.0f, 1e-3f);
}

TEST(ThermalInputs, BlackBodyFromTheThermometerWedges) {
  // Thermometer wedges at counts 400: the common coefficients give about 297.33 K.
  TChannelIdentification id;
  for (int j = 1; j <= 16; ++j) id.WedgeA[j] = id.WedgeB[j] = 64.0f * (32 * j - 1);
  for (int j = 10; j <= 13; ++j) id.WedgeA[j] = id.WedgeB[j] = float(64.0 * 400 * 255 / 1023);
  const TWedgeCounts counts = TWedgeCounts::Fit(id);
  TSensor sensor;
  EXPECT_NEAR(BlackBodyTemperature(sensor, id, counts), 297.33, 0.01);

  // The calibration puts the back-scan view at that temperature and space
  // (channel B space level) at 100 K.
  id.WedgeB[15] = 64.0f * 100;
  id.ChannelBSpaceLevel = 64.0 * 248;
  CalibrateSensor(sensor, id, counts);
  EXPECT_NEAR(sensor.Temperatures()[100], 297.33, 0.01);
  EXPECT_NEAR(sensor.Temperatures()[248], 100.0, 1e-6);
  EXPECT_GT(sensor.Temperatures()[150], sensor.Temperatures()[200]);

  // The views are taken as measured: a back scan read at 100.4 puts the
  // black body there, and value 100 lies a little on its warm side.
  id.WedgeB[15] = float(64.0 * 100.4);
  CalibrateSensor(sensor, id, counts);
  EXPECT_GT(sensor.Temperatures()[100], 297.33 + 0.1);
  EXPECT_LT(sensor.Temperatures()[100], 297.33 + 0.5);
}

}  // namespace
