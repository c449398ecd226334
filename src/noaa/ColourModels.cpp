/*
 * Computes the colour maps from band tables. The column's temperature fixes hue and saturation
 * through TemperatureHueSat, the row supplies the brightness, and the converter of the chosen
 * model turns the three into red, green and blue fractions that ToByte scales to bytes.
 * GenerateColourModel saves the result as a file.
 */
#include "noaa/ColourModels.h"

#include <algorithm>
#include <cmath>

#include "noaa/ColourMaps.h"
#include "noaa/NoaaRounding.h"
#include "picture/BMPExtImage.h"

namespace {

// HSV: one hue and saturation per 10-degree band k = -6 .. 3.
struct THsvBand {
  float Hue, Saturation;
};
constexpr THsvBand HsvBands[10] = {
    {280.0f, 0.07f}, {260.0f, 0.15f}, {230.0f, 0.20f}, {210.0f, 0.17f}, {185.0f, 0.10f},
    {150.0f, 0.00f}, {105.0f, 0.13f}, {55.0f, 0.21f},  {35.0f, 0.25f},  {15.0f, 0.29f},
};
constexpr int FirstHsvBand = -6;

// HLS: bands of round(T) from `from` to `to`; within a band hue and
// saturation run linearly with f = (T - origin) / span, f within 0 .. 1.
struct THlsBand {
  int From, To;
  float HueFrom, HueTo, SatFrom, SatTo;
  float Origin, Span;
};
constexpr THlsBand HlsBands[] = {
    {-60, -51, 330.0f, 280.0f, 0.05f, 0.10f, -60.0f, 10.0f},
    {-50, -41, 280.0f, 260.0f, 0.10f, 0.11f, -50.0f, 10.0f},
    {-40, -31, 260.0f, 230.0f, 0.11f, 0.12f, -40.0f, 10.0f},
    {-30, -21, 230.0f, 210.0f, 0.12f, 0.11f, -30.0f, 10.0f},
    {-20, -11, 210.0f, 185.0f, 0.11f, 0.07f, -20.0f, 10.0f},
    {-10, -1, 185.0f, 165.0f, 0.07f, 0.00f, -10.0f, 10.0f},
    {0, 4, 110.0f, 95.0f, 0.00f, 0.10f, 0.0f, 5.0f},
    {5, 9, 95.0f, 85.0f, 0.10f, 0.12f, 5.0f, 5.0f},
    {10, 17, 85.0f, 55.0f, 0.12f, 0.19f, 10.0f, 7.0f},
    {18, 27, 55.0f, 35.0f, 0.19f, 0.25f, 18.0f, 10.0f},
    {28, 39, 35.0f, 15.0f, 0.25f, 0.35f, 28.0f, 12.0f},
};

// 39.4 still rounds to 39, the last degree in HlsBands; 39.6 would round to 40 and match no band.
constexpr float HighestCelsius = 39.4f;

uint8_t ToByte(float component) {
  return uint8_t(std::clamp(noaa::RoundToInt(255.0f * component), 0, 255));
}

}  // namespace

THueSat TemperatureHueSat(TColourModel model, float celsius) {
  const float t = std::clamp(celsius, float(ColourMapLowestCelsius), HighestCelsius);
  if (model == cmHSV) {
    // Subtracting 4.99 before rounding makes band k start at 10k degrees: T = 0 gives -0.499 and k
    // = 0, T = -1 gives -0.599 and k = -1, T = 10 gives 0.501 and k = 1.
    const int k = std::clamp(noaa::RoundToInt((t - 4.99f) / 10.0f), FirstHsvBand, 3);
    const THsvBand& band = HsvBands[k - FirstHsvBand];
    return {band.Hue, band.Saturation};
  }
  const int n = noaa::RoundToInt(t);
  for (const THlsBand& band : HlsBands) {
    if (n < band.From || n > band.To) continue;
    // The band is picked by the rounded degree but f uses the unrounded one, so f can leave 0 .. 1
    // slightly: T = 4.6 picks the band from 5 and gives -0.08, clamped to 0.
    const float f = std::clamp((t - band.Origin) / band.Span, 0.0f, 1.0f);
    return {band.HueFrom + (band.HueTo - band.HueFrom) * f,
            band.SatFrom + (band.SatTo - band.SatFrom) * f};
  }
  return {HlsBands[0].HueFrom, HlsBands[0].SatFrom};  // not reached: the bands cover -60 .. 39
}

TRgb HSVToRGB(float hue, float saturation, float value) {
  if (saturation == 0.0f) return {value, value, value};
  // The whole part of h is the 60-degree sector, the rest the position in it. Hue 210 gives h =
  // 3.5, so i = 3 and f = 0.5: blue is at full value, red at its lowest and green between them.
  float h = (hue == 360.0f ? 0.0f : hue) / 60.0f;
  const int i = std::clamp(int(h), 0, 5);
  const float f = h - float(i);
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  switch (i) {
    case 0: return {value, t, p};
    case 1: return {q, value, p};
    case 2: return {p, value, t};
    case 3: return {p, q, value};
    case 4: return {t, p, value};
    default: return {value, p, q};
  }
}

// One colour component as a function of hue: it rises from m1 to m2 over 0 .. 60, holds to 180,
// falls back by 240 and stays at m1. A single wrap is enough because HLSToRGB shifts a hue by at
// most 120 degrees.
float HLSValue(float m1, float m2, float hue) {
  if (hue > 360.0f) hue -= 360.0f;
  if (hue < 0.0f) hue += 360.0f;
  if (hue < 60.0f) return m1 + (m2 - m1) * hue / 60.0f;
  if (hue < 180.0f) return m2;
  if (hue < 240.0f) return m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
  return m1;
}

TRgb HLSToRGB(float hue, float lightness, float saturation) {
  const float s = std::min(saturation, 1.0f);
  const float m2 = lightness > 0.5f ? lightness + (1.0f - lightness) * s : lightness + lightness * s;
  if (s == 0.0f) return {lightness, lightness, lightness};
  // m1 and m2 are the lowest and highest component, with lightness as their mean: lightness 0.5
  // and saturation 0.2 give m2 = 0.6 and m1 = 0.4.
  const float m1 = 2.0f * lightness - m2;
  return {HLSValue(m1, m2, hue + 120.0f), HLSValue(m1, m2, hue), HLSValue(m1, m2, hue - 120.0f)};
}

TExtBitmap MakeColourModel(TColourModel model) {
  TExtBitmap map;
  map.SetPixelFormat(pf24bit);
  map.SetSize(ColourMapColumns, ColourMapRows);
  for (int i = 0; i < ColourMapRows; ++i) {
    // The darkest row is computed for a brightness of 0.001 rather than 0.
    const float l = i == 0 ? 0.001f : float(i) / 255.0f;
    uint8_t* row = map.ScanLine(ColourMapRows - 1 - i);
    for (int x = 0; x < ColourMapColumns; ++x) {
      const THueSat hs = TemperatureHueSat(model, float(x + ColourMapLowestCelsius));
      // In the HLS model the saturation also grows with brightness, from about 0.75 times the
      // band's value in the darkest row to 1.75 times in the brightest.
      const TRgb c = model == cmHSV ? HSVToRGB(hs.Hue, hs.Saturation, l)
                                    : HLSToRGB(hs.Hue, l, hs.Saturation * (l * l + 0.75f));
      // Pixels of a 24-bit bitmap are stored blue first.
      row[3 * x] = ToByte(c.B);
      row[3 * x + 1] = ToByte(c.G);
      row[3 * x + 2] = ToByte(c.R);
    }
  }
  return map;
}

void GenerateColourModel(TColourModel model, const std::string& fileName) {
  MakeColourModel(model).SaveToFile(fileName);
}
