#include "noaa/ThermalInputs.h"

#include <algorithm>
#include <array>

#include "noaa/NoaaRounding.h"
#include "noaa/Thermal.h"

namespace noaa {
namespace {

constexpr int FirstFittedWedge = 2;
constexpr int LastFittedWedge = 7;
constexpr int FirstThermometerWedge = 10;
constexpr int BackScanWedge = 15;
// Space is taken as a black body at this temperature.
constexpr double SpaceKelvin = 100.0;

float MeanOfChannels(const TChannelIdentification& id, int wedge) {
  return 0.5f * (id.WedgeA[wedge] + id.WedgeB[wedge]);
}

}  // namespace

TWedgeCounts TWedgeCounts::Fit(const TChannelIdentification& id) {
  std::array<double, LastFittedWedge - FirstFittedWedge + 1> x{}, y{};
  for (int j = FirstFittedWedge; j <= LastFittedWedge; ++j) {
    x[j - FirstFittedWedge] = MeanOfChannels(id, j);
    y[j - FirstFittedWedge] = 32.0 * j - 1.0;  // 63, 95, ..., 223
  }
  return TWedgeCounts(FitQuadratic(x, y));
}

uint8_t TWedgeCounts::ToByte(double level) const {
  return uint8_t(std::clamp(RoundToInt(FFit(level)), 0, 255));
}

float TWedgeCounts::ToCount(double level) const {
  return float(FFit(level)) * 1023.0f / 255.0f;
}

float BlackBodyTemperature(const TSensor& sensor, const TChannelIdentification& id,
                           const TWedgeCounts& counts) {
  std::array<float, 4> c{};
  for (int i = 0; i < 4; ++i) c[i] = counts.ToCount(MeanOfChannels(id, FirstThermometerWedge + i));
  return sensor.BlackBodyTemperature(c[0], c[1], c[2], c[3]);
}

void CalibrateSensor(TSensor& sensor, const TChannelIdentification& id,
                     const TWedgeCounts& counts) {
  const double blackBody = BlackBodyTemperature(sensor, id, counts);
  // The two views as measured, not rounded to whole values: rounding moved
  // every temperature by up to half a value's worth, and turned a view read
  // a little low into a whole value (a kelvin at the cold end).
  const double backScanLevel = counts.Polynomial()(id.WedgeB[BackScanWedge]);
  const double spaceLevel = counts.Polynomial()(id.ChannelBSpaceLevel);
  sensor.Calibrate(blackBody, SpaceKelvin, backScanLevel, spaceLevel);
}

}  // namespace noaa
