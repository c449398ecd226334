/*
 * Colours a picture through two lookups per pixel: a 16-bit sample from the channel B half becomes
 * a thermal byte, and that byte with the luminance brightness selects three colour bytes. Both
 * tables are filled before the pixel loop, which therefore does no temperature arithmetic. The
 * thermal byte is also the index that links the optional temperature picture to the optional
 * Celsius table.
 */
#include "noaa/FalseColour.h"

#include <algorithm>
#include <array>
#include <vector>

#include "noaa/ChannelSplit.h"
#include "noaa/ColourMaps.h"
#include "noaa/NoaaImage.h"
#include "noaa/NoaaRounding.h"
#include "noaa/Thermal.h"
#include "noaa/ThermalInputs.h"
#include "picture/BMPExtImage.h"
#include "formats/MessageBox.h"

namespace noaa {
namespace {

// Kelvin to Celsius as the readouts have always shown it: 273.16, not 273.15.
constexpr double KelvinAtZeroCelsius = 273.16;
constexpr int SampleValues = 65536;  // 16-bit working picture

// Colour (blue, green, red) of each thermal value and brightness.
using TColourTable = std::vector<std::array<uint8_t, 3>>;  // [value * 256 + brightness]

void FillColourTable(const std::array<float, 256>& celsius, const TExtBitmap* lookup,
                     TColourTable& table) {
  table.assign(256 * 256, {});
  // The shape check also keeps the row and column computed below inside the bitmap. A null or
  // misshapen map still yields a picture, in grey.
  if (!lookup || !IsColourMap(*lookup)) {
    ShowMessageBox("Warning: NOAA false-colour routine called without a valid "
                   "temperature-to-colour lookup bitmap.\r\rThe false-colour picture shows the "
                   "brightness alone, in grey.",
                   "Orbitview");
    // Without a map the picture shows the brightness alone.
    for (int c = 0; c < 256; ++c)
      for (int l = 0; l < 256; ++l) table[size_t(c) * 256 + l] = {uint8_t(l), uint8_t(l), uint8_t(l)};
    return;
  }
  for (int c = 0; c < 256; ++c) {
    // 12.6 degrees rounds to 13 and takes column 73; 80 degrees is held at 39 and takes column 99.
    const int column =
        std::clamp(RoundToInt(celsius[c]), ColourMapLowestCelsius,
                   ColourMapLowestCelsius + ColourMapColumns - 1) - ColourMapLowestCelsius;
    for (int l = 0; l < 256; ++l) {
      // Brightness 255 reads row 0 and brightness 0 reads row 255. The three bytes keep their
      // stored order down to the output pixel.
      const uint8_t* pixel = lookup->ScanLine(255 - l) + 3 * column;
      table[size_t(c) * 256 + l] = {pixel[0], pixel[1], pixel[2]};
    }
  }
}

}  // namespace

void MakeFalseColour(const TExtBitmap& luminance, const IplImage& smoothed, int firstRow,
                     bool northbound, const TSensor& sensor, const TWedgeCounts& counts,
                     const TExtBitmap* lookup, const TFalseColourTargets& targets) {
  const int w = luminance.Width(), h = luminance.Height();
  if (!targets.FalseColour || luminance.Empty() || luminance.PixelFormat() != pf8bit) return;
  // Channel B starts at column w, hence the exact double width, and the height test keeps firstRow
  // + r inside the working picture. These tests come before any target is touched, so rejected
  // input leaves earlier results as they were.
  if (smoothed.width != 2 * w || firstRow < 0 || smoothed.height < h + firstRow) return;

  if (targets.Temperature) PrepareGreyPicture(*targets.Temperature, w, h);
  std::array<float, 256> celsius{};
  for (int c = 0; c < 256; ++c) {
    celsius[c] = float(sensor.Temperatures()[c] - KelvinAtZeroCelsius);
    if (targets.GreyTemperatures) (*targets.GreyTemperatures)[c] = celsius[c];
  }
  TColourTable colours;
  FillColourTable(celsius, lookup, colours);

  // One entry for every possible 16-bit sample, so the pixel loop can index it without a range
  // check.
  std::vector<uint8_t> thermalValue(SampleValues);
  for (int v = 0; v < SampleValues; ++v) thermalValue[v] = counts.ToByte(v);

  TExtBitmap& picture = *targets.FalseColour;
  if (picture.PixelFormat() != pf24bit) {
    picture.SetSize(0, 0);
    picture.SetPixelFormat(pf24bit);
  }
  picture.SetSize(w, h);
  for (int r = 0; r < h; ++r) {
    const uint16_t* source = Row16(smoothed, firstRow + r) + w;  // the channel B half
    // The luminance picture is already turned but the working picture is not, so a northbound pass
    // is rotated by half a turn here. With w = 900 and h = 100, sample 0 of source row 0 lands at
    // column 899 of row 99, where its brightness is read too.
    const int y = northbound ? h - 1 - r : r;
    const uint8_t* light = luminance.ScanLine(y);
    uint8_t* out = picture.ScanLine(y);
    uint8_t* temperature = targets.Temperature ? targets.Temperature->ScanLine(y) : nullptr;
    for (int i = 0; i < w; ++i) {
      const int x = northbound ? w - 1 - i : i;
      const uint8_t c = thermalValue[source[i]];
      const auto& colour = colours[size_t(c) * 256 + light[x]];
      out[3 * x] = colour[0];
      out[3 * x + 1] = colour[1];
      out[3 * x + 2] = colour[2];
      if (temperature) temperature[x] = c;
    }
  }
}

}  // namespace noaa
