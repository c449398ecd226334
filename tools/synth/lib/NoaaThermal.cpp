/*
 * Converts between temperature, radiance and picture level for the NOAA thermal channel. A
 * ThermalModel fixes the sensor's wave number and thermometer coefficients.
 * ThermalResponse::Through fits a straight line through two known radiances, and Level and Kelvin
 * follow it in either direction, so both need the model it was fitted with.
 */
#include "NoaaThermal.h"

#include <cmath>

namespace synth {
namespace {

// Radiation constants for radiance in mW / (m^2 sr cm^-1) with the wave
// number in cm^-1.
constexpr double C1 = 1.191062e-5;
constexpr double C2 = 1.4387863;

}  // namespace

ThermalModel::ThermalModel(SensorModel sensor) {
  // The thermometers of NOAA 12 and 14 share one set of coefficients.
  constexpr Coefficients Common = {276.597, 0.051275, 1.363e-6};
  switch (sensor) {
    case SensorModel::Noaa12:
      FWaveNumber = 920.78975;
      FPrt = {Common, Common, Common, Common};
      break;
    case SensorModel::Noaa14:
      FWaveNumber = 929.08035;
      FPrt = {Common, Common, Common, Common};
      break;
    case SensorModel::Noaa15:
      FWaveNumber = 925.4075;
      FPrt = {{{276.60157, 0.051045, 1.36328e-6},
               {276.62531, 0.050909, 1.47266e-6},
               {276.67413, 0.050907, 1.47656e-6},
               {276.59258, 0.050966, 1.47656e-6}}};
      break;
  }
}

double PlanckRadiance(double nu, double kelvin) {
  return C1 * nu * nu * nu / std::expm1(C2 * nu / kelvin);
}

double PlanckKelvin(double nu, double radiance) {
  // The negated test also catches NaN, which would slip past radiance <= 0.
  if (!(radiance > 0)) return 0;  // colder than any black body: no temperature
  return C2 * nu / std::log1p(C1 * nu * nu * nu / radiance);
}

double ThermalModel::PrtKelvin(int prt, double count) const {
  const Coefficients& c = FPrt[prt];
  return c.D0 + c.D1 * count + c.D2 * count * count;
}

ThermalResponse ThermalResponse::Through(const ThermalModel& model, double spaceLevel,
                                         double blackBodyKelvin, double backScanLevel) {
  const double rSpace = model.Radiance(SpaceKelvin);
  const double rBody = model.Radiance(blackBodyKelvin);
  ThermalResponse r;
  // With space at 248 and the warmer body at 100 the slope is negative: colder means brighter.
  // blackBodyKelvin must differ from SpaceKelvin, or the divisor is zero.
  r.Slope = (backScanLevel - spaceLevel) / (rBody - rSpace);
  r.Offset = spaceLevel - r.Slope * rSpace;
  return r;
}

double ThermalResponse::Level(const ThermalModel& model, double kelvin) const {
  return Slope * model.Radiance(kelvin) + Offset;
}

double ThermalResponse::Kelvin(const ThermalModel& model, double level) const {
  // Levels just above the space level already mean negative radiance: with space at 248, level 255
  // gives 0 K.
  return model.KelvinOfRadiance((level - Offset) / Slope);
}

}  // namespace synth
