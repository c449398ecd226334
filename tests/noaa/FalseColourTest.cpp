#include <gtest/gtest.h>

#include <cmath>

#include "NoaaTestSupport.h"
#include "noaa/ColourMaps.h"
#include "noaa/FalseColour.h"
#include "noaa/NoaaImage.h"
#include "noaa/Thermal.h"
#include "noaa/ThermalInputs.h"
#include "picture/BMPExtImage.h"

using namespace noaa;
using namespace noaatest;

namespace {

// A colour map whose pixel says where it is: blue = column, green = row, red = 7.
TExtBitmap PositionMap() {
  TExtBitmap map;
  map.SetPixelFormat(pf24bit);
  map.SetSize(100, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 100; ++x) {
      uint8_t* p = map.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 7;
    }
  return map;
}

struct TFalseColourCase : ::testing::Test {
  // byte(v) = v / 64: calibrated level 64 x value.
  TWedgeCounts counts{TPolynomial{0.0, 1.0 / 64.0, 0.0}};
  TSensor sensor;
  TExtBitmap luminance, falseColour, temperature;
  TGreyTemperatures table{};
  TIplImagePtr smoothed;

  TFalseColourCase() {
    // Cold is bright: space (255) at 100 K, the black body at 300 K on 60.
    sensor.Calibrate(300.0, 100.0, 60.0, 255.0);
    luminance.SetSize(4, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) luminance.ScanLine(y)[x] = uint8_t(10 * y + x);
    smoothed = CreateGrey16(8, 5, true);
  }
  void SetThermal(int row, int column, int value) {
    Row16(*smoothed, row)[4 + column] = uint16_t(64 * value);
  }
  int ColumnOf(int value) const {
    const long t = std::lround(float(sensor.Temperatures()[value] - 273.16));
    return int(std::clamp(t, -60L, 39L) + 60);
  }
};

TEST_F(TFalseColourCase, ColoursByTemperatureAndBrightness) {
  const TExtBitmap map = PositionMap();
  // First row 1 of the smoothed copy feeds output row 0.
  SetThermal(1, 0, 60);   // about 300 K: +27 C
  SetThermal(1, 1, 10);   // warmer than the map: column 99
  SetThermal(1, 2, 250);  // very cold: column 0
  SetThermal(2, 3, 0);    // value 0
  MakeFalseColour(luminance, *smoothed, 1, false, sensor, counts, &map,
                  {&falseColour, &temperature, &table});
  ASSERT_EQ(falseColour.PixelFormat(), pf24bit);
  ASSERT_EQ(falseColour.Width(), 4);
  ASSERT_EQ(falseColour.Height(), 3);
  ASSERT_EQ(temperature.Width(), 4);
  EXPECT_EQ(temperature.ScanLine(0)[0], 60);
  EXPECT_EQ(temperature.ScanLine(0)[2], 250);
  for (int c = 0; c < 256; ++c)
    EXPECT_DOUBLE_EQ(table[c], double(float(sensor.Temperatures()[c] - 273.16))) << c;
  EXPECT_NEAR(table[60], 300 - 273.16, 1e-4);
  const auto pixel = [&](int y, int x) { return falseColour.ScanLine(y) + 3 * x; };
  // Column from the temperature, row 255 - brightness.
  EXPECT_EQ(pixel(0, 0)[0], ColumnOf(60));
  EXPECT_EQ(pixel(0, 0)[0], 87);
  EXPECT_EQ(pixel(0, 0)[1], 255 - 0);
  EXPECT_EQ(pixel(0, 0)[2], 7);
  EXPECT_EQ(pixel(0, 1)[0], 99);
  EXPECT_EQ(pixel(0, 1)[1], 255 - 1);
  EXPECT_EQ(pixel(0, 2)[0], 0);
  EXPECT_EQ(pixel(1, 3)[1], 255 - 13);
  EXPECT_EQ(pixel(1, 3)[0], 99);  // value 0 is warmer still
}

TEST_F(TFalseColourCase, ValuesWithoutTemperatureTakeTheColdestColumn) {
  // Warm is bright here: values above the one 320 K reaches have no temperature.
  sensor.Calibrate(300.0, 100.0, 150.0, 10.0);
  ASSERT_EQ(sensor.Temperatures()[250], 0.0);
  const TExtBitmap map = PositionMap();
  SetThermal(0, 0, 250);
  SetThermal(0, 1, 150);
  MakeFalseColour(luminance, *smoothed, 0, false, sensor, counts, &map, {&falseColour, nullptr, &table});
  EXPECT_FLOAT_EQ(float(table[250]), -273.16f);
  EXPECT_EQ(falseColour.ScanLine(0)[0], 0);
  EXPECT_EQ(falseColour.ScanLine(0)[3], ColumnOf(150));
  EXPECT_NEAR(ColumnOf(150), 87, 1);
}

TEST_F(TFalseColourCase, NorthboundTurnsTheThermalRows) {
  const TExtBitmap map = PositionMap();
  SetThermal(0, 0, 60);  // the first sample of the first copied row
  MakeFalseColour(luminance, *smoothed, 0, true, sensor, counts, &map,
                  {&falseColour, &temperature, nullptr});
  EXPECT_EQ(temperature.ScanLine(2)[3], 60);  // bottom-right
  EXPECT_EQ(temperature.ScanLine(0)[0], 0);
  // Brightness comes from the (already turned) luminance at the same place.
  EXPECT_EQ(falseColour.ScanLine(2)[3 * 3 + 1], 255 - luminance.ScanLine(2)[3]);
  EXPECT_EQ(falseColour.ScanLine(2)[3 * 3], 87);
}

TEST_F(TFalseColourCase, MismatchedInputsProduceNothing) {
  const TExtBitmap map = PositionMap();
  auto narrow = CreateGrey16(7, 5, true);
  MakeFalseColour(luminance, *narrow, 0, false, sensor, counts, &map, {&falseColour, &temperature});
  EXPECT_TRUE(falseColour.Empty());
  MakeFalseColour(luminance, *smoothed, 3, false, sensor, counts, &map, {&falseColour, &temperature});
  EXPECT_TRUE(falseColour.Empty());
  EXPECT_TRUE(temperature.Empty());
  MakeFalseColour(luminance, *smoothed, 2, false, sensor, counts, &map, {&falseColour, nullptr});
  EXPECT_EQ(falseColour.Height(), 3);
}

TEST_F(TFalseColourCase, WithoutAMapAWarningAndBrightnessOnly) {
  TRecordedMessages messages;
  TScopedMessageBoxService scoped(messages);
  TExtBitmap grey;  // 8-bit: not a colour map
  grey.SetSize(100, 256);
  MakeFalseColour(luminance, *smoothed, 0, false, sensor, counts, &grey, {&falseColour});
  MakeFalseColour(luminance, *smoothed, 0, false, sensor, counts, nullptr, {&falseColour});
  ASSERT_EQ(messages.Texts.size(), 2u);
  EXPECT_EQ(messages.Texts[0],
            "Warning: NOAA false-colour routine called without a valid temperature-to-colour "
            "lookup bitmap.\r\rThe false-colour picture shows the brightness alone, in grey.");
  EXPECT_EQ(falseColour.ScanLine(2)[3 * 1 + 2], luminance.ScanLine(2)[1]);
}

}  // namespace
