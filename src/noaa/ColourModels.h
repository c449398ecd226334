#pragma once

// The two generated temperature colour models: hue and saturation by
// temperature, and the colour conversions. All in single precision;
// components 0 .. 1, hues in degrees.

#include <string>

class TExtBitmap;

enum TColourModel : int { cmHSV = 0, cmHLS = 1 };

struct TRgb {
  float R = 0.0f;
  float G = 0.0f;
  float B = 0.0f;
};

struct THueSat {
  float Hue = 0.0f;         // degrees
  float Saturation = 0.0f;  // 0 .. 1
};

// celsius is clamped to -60 .. 39.4. HSV: ten bands of 10 degrees, the band
// of round((T - 4.99) / 10); HLS: bands interpolated within.
THueSat TemperatureHueSat(TColourModel model, float celsius);

TRgb HSVToRGB(float hue, float saturation, float value);
TRgb HLSToRGB(float hue, float lightness, float saturation);
float HLSValue(float m1, float m2, float hue);

// The 24-bit 100 x 256 map of the model: column T + 60 for T = -60 .. 39,
// row 255 - i for brightness i = 0 .. 255.
TExtBitmap MakeColourModel(TColourModel model);
// MakeColourModel saved as a BMP file; raises EPictureError when it cannot be written.
void GenerateColourModel(TColourModel model, const std::string& fileName);
