#pragma once

// The physics behind the NOAA thermal channel: Planck radiance at the
// channel's central wave number, the black body's platinum thermometers, and
// the linear instrument response that ties channel B levels to radiance.

#include <array>

#include "Synth.h"

namespace synth {

// Planck radiance in mW / (m^2 sr cm^-1) at waveNumber (cm^-1) and kelvin,
// and its inverse (0 K for a radiance of 0 or less).
double PlanckRadiance(double waveNumber, double kelvin);
double PlanckKelvin(double waveNumber, double radiance);

class ThermalModel {
public:
  explicit ThermalModel(SensorModel sensor);

  double WaveNumber() const { return FWaveNumber; }  // cm^-1
  double Radiance(double kelvin) const { return PlanckRadiance(FWaveNumber, kelvin); }
  double KelvinOfRadiance(double radiance) const { return PlanckKelvin(FWaveNumber, radiance); }
  // Temperature (K) that thermometer 0..3 reads for its 10-bit count.
  double PrtKelvin(int prt, double count) const;

private:
  struct Coefficients {
    double D0, D1, D2;  // T = D0 + D1 C + D2 C^2
  };
  double FWaveNumber;
  std::array<Coefficients, 4> FPrt;
};

// The channel B response: level = Slope * radiance + Offset, through the
// space view (taken as a 100 K black body, as the calibration assumes) at
// spaceLevel and the black body at blackBodyKelvin at backScanLevel.
struct ThermalResponse {
  double Slope = 0;
  double Offset = 0;

  static ThermalResponse Through(const ThermalModel& model, double spaceLevel,
                                 double blackBodyKelvin, double backScanLevel);
  double Level(const ThermalModel& model, double kelvin) const;
  double Kelvin(const ThermalModel& model, double level) const;
};

// Space is a 100 K black body for the calibration.
constexpr double SpaceKelvin = 100.0;

}  // namespace synth
