#pragma once

// The thermal infrared channel (10.8 um) of the NOAA radiometer carried by
// APT channel B: its Planck radiance table, the internal black body's
// thermometers, and the table that turns an 8-bit thermal picture value into
// a temperature.

#include <array>
#include <cstdint>

enum TSensorModel : uint8_t { smUnknown = 0, smNOAA12 = 1, smNOAA14 = 2, smNOAA15 = 3 };

class TSensor {
public:
  static constexpr int MinKelvin = 100;
  static constexpr int MaxKelvin = 320;
  static constexpr int PrtCount = 4;

  TSensor();  // a NOAA 14 sensor with an empty temperature table

  TSensorModel GetModel() const { return FModel; }
  // Recomputes the radiance table and loads the thermometer coefficients;
  // the temperature table of the last calibration is kept.
  void SetModel(TSensorModel model);

  // Planck radiance of the channel at t kelvin, linearly interpolated in the
  // table; t is clamped to 100 .. 320 K. mW / (m^2 sr cm^-1).
  double Radiance(double kelvin) const;
  double RadianceAt(int kelvin) const { return FRadiances[kelvin - MinKelvin]; }
  // The black body's temperature (K) from the four thermometers' 10-bit counts.
  float BlackBodyTemperature(float c1, float c2, float c3, float c4) const;
  // The temperature (K) of a radiance, linear between the table's kelvins
  // as Radiance is; clamped to 100 .. 320 K.
  double KelvinOfRadiance(double radiance) const;
  // Builds Temperatures from the black body and space temperatures (K) and
  // their 8-bit picture levels, assuming a linear instrument response: each
  // value's temperature is the one whose radiance the response takes to it.
  void Calibrate(double blackBodyKelvin, double spaceKelvin, double blackBodyLevel,
                 double spaceLevel);

  // Kelvin for each 8-bit thermal value; 0 means no temperature.
  const std::array<double, 256>& Temperatures() const { return FTemperatures; }
  double WaveNumber() const { return FWaveNumber; }  // cm^-1

  struct TPrtCoefficients {
    double d0, d1, d2;  // T = d0 + d1 C + d2 C^2 for the 10-bit count C
  };
  const std::array<TPrtCoefficients, PrtCount>& Prt() const { return FPrt; }

  // Planck radiance at wave number nu (cm^-1) and t kelvin.
  static double Planck(double waveNumber, double kelvin);

private:
  TSensorModel FModel = smUnknown;
  double FWaveNumber = 0;
  std::array<double, 256> FTemperatures{};
  std::array<double, MaxKelvin - MinKelvin + 1> FRadiances{};
  std::array<TPrtCoefficients, PrtCount> FPrt{};
};
