#include <gtest/gtest.h>

#include <cmath>

#include "noaa/Thermal.h"

namespace {

TEST(Sensor, NewSensorIsNoaa14WithoutTemperatures) {
  TSensor s;
  EXPECT_EQ(s.GetModel(), smNOAA14);
  EXPECT_DOUBLE_EQ(s.WaveNumber(), 929.08035);
  for (double t : s.Temperatures()) EXPECT_EQ(t, 0.0);
}

TEST(Sensor, ModelSwitchChangesRadiancesAndThermometers) {
  TSensor s;
  const double r300 = s.RadianceAt(300);
  EXPECT_NEAR(r300, TSensor::Planck(929.08035, 300), 1e-12);
  s.SetModel(smNOAA14);  // same model: nothing changes
  EXPECT_EQ(s.RadianceAt(300), r300);
  s.SetModel(smNOAA15);
  EXPECT_NE(s.RadianceAt(300), r300);
  EXPECT_DOUBLE_EQ(s.Prt()[1].d0, 276.62531);
  s.SetModel(smUnknown);  // an unknown satellite uses the NOAA 14 channel
  EXPECT_EQ(s.RadianceAt(300), r300);
  EXPECT_DOUBLE_EQ(s.Prt()[3].d2, 1.363e-6);
}

TEST(Sensor, RadianceClampsAndInterpolates) {
  TSensor s;
  EXPECT_EQ(s.Radiance(320.0), s.RadianceAt(320));
  EXPECT_EQ(s.Radiance(350.0), s.RadianceAt(320));
  EXPECT_EQ(s.Radiance(99.0), s.RadianceAt(100));
  EXPECT_DOUBLE_EQ(s.Radiance(200.5), 0.5 * (s.RadianceAt(200) + s.RadianceAt(201)));
  EXPECT_EQ(s.Radiance(std::nan("")), s.RadianceAt(100));
}

TEST(Sensor, BlackBodyTemperatureOfFourCounts) {
  TSensor s;
  const double expected = 276.597 + 0.051275 * 400 + 1.363e-6 * 160000;  // about 297.33 K
  EXPECT_NEAR(s.BlackBodyTemperature(400, 400, 400, 400), expected, 1e-4);
  EXPECT_NEAR(expected, 297.33, 0.01);
}

TEST(Sensor, CalibrationOfAnInvertedThermalPicture) {
  // Cold is bright: space at 255, the black body darker.
  TSensor s;
  s.Calibrate(290.0, 100.0, 60.0, 255.0);
  const auto& t = s.Temperatures();
  // Each mapped value holds the highest temperature falling on it; every
  // value in a gap takes the temperature of the next mapped value above.
  const double a = (60.0 - 255.0) / (s.Radiance(290.0) - s.Radiance(100.0));
  const double b = 60.0 - a * s.Radiance(290.0);
  std::array<double, 256> reference{};
  for (int k = 100; k <= 320; ++k) {
    const double c = std::trunc(a * s.RadianceAt(k) + b);
    if (c >= 0 && c <= 255) reference[int(c)] = k;
  }
  for (int v = 255; v >= 1; --v)
    if (reference[v - 1] == 0) reference[v - 1] = reference[v];
  for (int v = 0; v < 256; ++v) EXPECT_EQ(t[v], reference[v]) << v;
  // Higher temperatures give lower values; 290 K lands on level 60.
  EXPECT_EQ(t[60], 290.0);
  EXPECT_GT(t[10], t[200]);
  // 100 K radiance is tiny but not zero, so 255 is reached only if some
  // whole kelvin truncates to exactly 255.
  EXPECT_TRUE(t[255] == 0.0 || t[255] >= 100.0);
}

TEST(Sensor, DegenerateCalibrationLeavesNoTemperatures) {
  TSensor s;
  s.Calibrate(100.0, 100.0, 60.0, 255.0);
  for (double t : s.Temperatures()) EXPECT_EQ(t, 0.0);
}

}  // namespace
