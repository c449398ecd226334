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

// Planck's law in its wavelength form from the SI constants, turned into the
// channel's units (mW / (m^2 sr cm^-1) per wave number in cm^-1): a route
// with other arithmetic and other constants than the sensor's.
double PlanckFromSiConstants(double waveNumber, double kelvin) {
  const double h = 6.62607015e-34, c = 2.99792458e8, k = 1.380649e-23;
  const double lambda = 1.0 / (waveNumber * 100.0);  // m
  const double perMetre =
      2 * h * c * c / std::pow(lambda, 5) / std::expm1(h * c / (lambda * k * kelvin));
  // B_nu = B_lambda lambda^2, per m^-1; per cm^-1 is 100 times that; W to mW.
  return perMetre * lambda * lambda * 100.0 * 1000.0;
}

TEST(Sensor, RadianceTableIsThePlanckRadianceOfEachModelsChannel) {
  const struct {
    TSensorModel model;
    double waveNumber;
  } cases[] = {{smNOAA12, 920.78975}, {smNOAA15, 925.4075}, {smNOAA14, 929.08035},
               {smUnknown, 929.08035}};  // an unknown satellite uses the NOAA 14 channel
  TSensor s;
  for (const auto& k : cases) {
    s.SetModel(k.model);
    EXPECT_DOUBLE_EQ(s.WaveNumber(), k.waveNumber) << int(k.model);
    // The sensor's constants are older than the SI ones: they agree to
    // within 1e-4.
    for (int t : {100, 200, 273, 300, 320})
      EXPECT_NEAR(s.RadianceAt(t) / PlanckFromSiConstants(k.waveNumber, t), 1.0, 1e-4)
          << int(k.model) << " at " << t << " K";
  }
  // About 112.2 mW / (m^2 sr cm^-1) at 300 K and 10.76 um.
  EXPECT_NEAR(s.RadianceAt(300), 112.2, 0.05);
}

TEST(Sensor, ModelSwitchChangesRadiancesAndThermometers) {
  TSensor s;
  const double r300 = s.RadianceAt(300);
  s.SetModel(smNOAA14);  // same model: nothing changes
  EXPECT_EQ(s.RadianceAt(300), r300);
  s.SetModel(smNOAA15);
  EXPECT_NE(s.RadianceAt(300), r300);
  EXPECT_DOUBLE_EQ(s.Prt()[1].d0, 276.62531);
  s.SetModel(smUnknown);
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

TEST(Sensor, BlackBodyTemperatureIsTheMeanOfTheFourThermometers) {
  // Worked by hand from the coefficient tables: the common set gives
  // 276.597 + 0.051275 x 400 + 1.363e-6 x 400^2 for each thermometer; NOAA
  // 15's own set gives 292.03777, 297.22454, 302.49677 and 307.70374 for
  // 300, 400, 500 and 600 counts.
  const struct {
    TSensorModel model;
    float counts[4];
    double kelvin;
  } cases[] = {{smNOAA14, {400, 400, 400, 400}, 297.32508},
               {smNOAA15, {300, 400, 500, 600}, 299.86570}};
  for (const auto& k : cases) {
    TSensor s;
    s.SetModel(k.model);
    EXPECT_NEAR(s.BlackBodyTemperature(k.counts[0], k.counts[1], k.counts[2], k.counts[3]),
                k.kelvin, 1e-4)
        << int(k.model);
  }
}

TEST(Sensor, CalibrationOfAnInvertedThermalPicture) {
  // Cold is bright: space (100 K) at 255, the black body (290 K) at 60. The
  // temperatures below were worked out separately by inverting Planck's law
  // for the NOAA 14 channel: a = -2.0302 per radiance unit, b = 255.03.
  // Each value takes the temperature of its own level, not a whole kelvin
  // truncated onto it (which read 289 K at 61 and 135 K at 254).
  TSensor s;
  s.Calibrate(290.0, 100.0, 60.0, 255.0);
  const auto& t = s.Temperatures();
  const struct {
    int level;
    double kelvin;
  } cases[] = {
      {60, 290.0},      // the black body's own level
      {61, 289.6802},   {57, 290.9539}, {27, 300.0667}, {109, 273.0112},
      {200, 227.8196},  {254, 135.8101},  // the cold end: a value spans kelvins
      {0, 307.7011},    // the warmest value the table reaches
  };
  // The table interpolates the radiances between whole kelvins: within
  // 0.005 K of the exact inverse (0.0045 at 135 K, where the curve bends most).
  for (const auto& k : cases) EXPECT_NEAR(t[size_t(k.level)], k.kelvin, 0.005) << k.level;
  EXPECT_NEAR(t[255], 100.0, 1e-6);  // space's own level
  // Higher levels are colder.
  for (size_t v = 1; v < 255; ++v) EXPECT_LT(t[v], t[v - 1]) << v;
}

// Warm is bright: values below the level of 100 K take 100 K, values above
// the level of 320 K have no temperature.
TEST(Sensor, CalibrationBeyondTheTableTakesItsEnds) {
  TSensor s;
  s.Calibrate(300.0, 100.0, 150.0, 10.0);
  const auto& t = s.Temperatures();
  for (int v = 0; v <= 10; ++v) EXPECT_NEAR(t[size_t(v)], 100.0, 0.5) << v;
  EXPECT_NEAR(t[150], 300.0, 1e-9);
  int first = 0;
  while (first < 256 && t[size_t(first)] != 0.0) ++first;
  ASSERT_LT(first, 256);
  EXPECT_NEAR(t[size_t(first - 1)], 320.0, 1.0);
  for (int v = first; v < 256; ++v) EXPECT_EQ(t[size_t(v)], 0.0) << v;
}

TEST(Sensor, DegenerateCalibrationLeavesNoTemperatures) {
  TSensor s;
  s.Calibrate(100.0, 100.0, 60.0, 255.0);
  for (double t : s.Temperatures()) EXPECT_EQ(t, 0.0);
}

}  // namespace
