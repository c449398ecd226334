#pragma once

// The inputs of the thermal calibration from the wedge table: the mapping
// of calibrated levels to 8-bit values and 10-bit instrument counts, the
// black body's temperature from its four thermometer wedges, and the levels
// of channel B's black-body and space views.

#include <cstdint>

#include "noaa/ChannelIdentification.h"
#include "noaa/LeastSquares.h"

class TSensor;

namespace noaa {

// byte(x) = c0 + c1 x + c2 x^2 for a calibrated level x, fitted through the
// grey-scale wedges 2 .. 7 of both channels and their 8-bit heights 32 j - 1.
class TWedgeCounts {
public:
  TWedgeCounts() = default;
  explicit TWedgeCounts(const TPolynomial& fit) : FFit(fit) {}

  static TWedgeCounts Fit(const TChannelIdentification& id);

  // round(byte(x)) within 0 .. 255.
  uint8_t ToByte(double level) const;
  // byte(x) x 1023 / 255 in single precision: the 10-bit instrument count.
  float ToCount(double level) const;
  const TPolynomial& Polynomial() const { return FFit; }

private:
  TPolynomial FFit;
};

// Kelvin of the black body from the thermometer wedges 10 .. 13.
float BlackBodyTemperature(const TSensor& sensor, const TChannelIdentification& id,
                           const TWedgeCounts& counts);

// Calibrates the sensor from the black body (at its thermometers'
// temperature, seen in channel B's back-scan wedge 15) and space (100 K,
// channel B's space level).
void CalibrateSensor(TSensor& sensor, const TChannelIdentification& id,
                     const TWedgeCounts& counts);

}  // namespace noaa
