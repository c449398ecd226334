#include "ChartScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace synth {
namespace {

constexpr double White = 255;
constexpr std::array<int, 5> BarWidths = {1, 2, 3, 4, 8};
constexpr double SweepFrom = 0.02, SweepTo = 0.48;  // cycles per pixel
constexpr int EdgeCell = 22;
constexpr int GlyphWidth = 3, GlyphHeight = 5, GlyphPitch = 6;

// 3 x 5 digits, one row per 3-bit mask, most significant bit leftmost.
constexpr std::array<std::array<int, GlyphHeight>, 10> Digits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

double Bars(int x) {
  // Groups of bars 1, 2, 3, 4 and 8 pixels wide, repeated across the
  // width. Short groups of the bars that match a sync: at NOAA's 4160
  // words a second, 2-word bars are sync A's 1040 Hz (a long run of them
  // would pass for it) and 8-word bars come near Meteor's 256 Hz tone.
  static constexpr std::array<int, 5> Periods = {40, 5, 20, 15, 4};
  int pattern = 0;
  for (size_t g = 0; g < BarWidths.size(); ++g) pattern += 2 * BarWidths[g] * Periods[g];
  int at = x % pattern;
  for (size_t g = 0; g < BarWidths.size(); ++g) {
    const int span = 2 * BarWidths[g] * Periods[g];
    if (at < span) return (at / BarWidths[g]) % 2 ? White : 0;
    at -= span;
  }
  return 0;
}

double Sweep(int x, int width) {
  // Phase at the pixel's centre of a frequency rising linearly with x.
  const double u = (x + 0.5) / width;
  const double cycles = width * (SweepFrom * u + (SweepTo - SweepFrom) * u * u / 2);
  return White / 2 * (1 + std::cos(2 * M_PI * cycles));
}

double Edge(int x, int row) {
  const double edge = EdgeCell / 2 + double(row % ChartBandRows) / ChartBandRows;
  const int k = x % EdgeCell;
  return White * std::clamp(k + 1 - edge, 0.0, 1.0);
}

double Text(int x, int row, int band) {
  const int glyphRow = row % ChartBandRows - 1;
  if (glyphRow < 0 || glyphRow >= GlyphHeight) return 0;
  const std::string digits = std::to_string(band);
  const int glyph = x / GlyphPitch, column = x % GlyphPitch;
  if (column >= GlyphWidth) return 0;
  const int digit = digits[size_t(glyph) % digits.size()] - '0';
  return (Digits[size_t(digit)][size_t(glyphRow)] >> (GlyphWidth - 1 - column)) & 1 ? White : 0;
}

}  // namespace

Image ChartScene(int width, int height) {
  Image image;
  image.Width = width;
  image.Height = height;
  image.Pixels.resize(size_t(width) * size_t(std::max(height, 0)));
  for (int y = 0; y < height; ++y) {
    const int band = y / ChartBandRows;
    for (int x = 0; x < width; ++x) {
      double v = 0;
      switch (band % ChartBands) {
        case 0: v = Bars(x); break;
        case 1: v = Sweep(x, width); break;
        case 2: v = Edge(x, y); break;
        case 3: v = Text(x, y, band); break;
        default: v = White * x / std::max(width - 1, 1); break;
      }
      image.Pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::lround(v));
    }
  }
  return image;
}

}  // namespace synth
