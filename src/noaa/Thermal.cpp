#include "noaa/Thermal.h"

#include <algorithm>
#include <cmath>

namespace {

// Radiance in mW / (m^2 sr cm^-1) for the wave number in cm^-1.
constexpr double PlanckC1 = 1.191062e-5;
constexpr double PlanckC2 = 1.4387863;

constexpr TSensor::TPrtCoefficients CommonPrt{276.597, 0.051275, 1.363e-6};
constexpr std::array<TSensor::TPrtCoefficients, TSensor::PrtCount> Noaa15Prt{{
    {276.60157, 0.051045, 1.36328e-6},
    {276.62531, 0.050909, 1.47266e-6},
    {276.67413, 0.050907, 1.47656e-6},
    {276.59258, 0.050966, 1.47656e-6},
}};

double WaveNumberOf(TSensorModel model) {
  switch (model) {
    case smNOAA12: return 920.78975;
    case smNOAA15: return 925.4075;
    default: return 929.08035;  // NOAA 14, also for an unknown satellite
  }
}

}  // namespace

TSensor::TSensor() { SetModel(smNOAA14); }

double TSensor::Planck(double waveNumber, double kelvin) {
  return PlanckC1 * waveNumber * waveNumber * waveNumber /
         (std::exp(PlanckC2 * waveNumber / kelvin) - 1.0);
}

void TSensor::SetModel(TSensorModel model) {
  if (model == FModel) return;
  FModel = model;
  FWaveNumber = WaveNumberOf(model);
  for (int t = MinKelvin; t <= MaxKelvin; ++t) FRadiances[t - MinKelvin] = Planck(FWaveNumber, t);
  if (model == smNOAA15) {
    FPrt = Noaa15Prt;
  } else {
    FPrt.fill(CommonPrt);
  }
}

double TSensor::Radiance(double kelvin) const {
  if (!(kelvin >= MinKelvin)) kelvin = MinKelvin;  // also catches NaN
  if (kelvin > MaxKelvin) kelvin = MaxKelvin;
  if (kelvin == MaxKelvin) return RadianceAt(MaxKelvin);
  const int i = int(kelvin);
  const double f = kelvin - i;
  return (1.0 - f) * RadianceAt(i) + f * RadianceAt(i + 1);
}

float TSensor::BlackBodyTemperature(float c1, float c2, float c3, float c4) const {
  const float counts[PrtCount] = {c1, c2, c3, c4};
  float sum = 0.0f;
  for (int i = 0; i < PrtCount; ++i) {
    const double c = counts[i];
    sum += float(FPrt[i].d0 + FPrt[i].d1 * c + FPrt[i].d2 * c * c);
  }
  return 0.25f * sum;
}

double TSensor::KelvinOfRadiance(double radiance) const {
  // The inverse of Radiance: linear between the table's whole kelvins.
  const auto* first = FRadiances.data();
  const auto* last = first + FRadiances.size();
  const auto* above = std::upper_bound(first, last, radiance);
  if (above == first) return MinKelvin;
  if (above == last) return MaxKelvin;
  const auto* below = above - 1;
  return MinKelvin + double(below - first) + (radiance - *below) / (*above - *below);
}

void TSensor::Calibrate(double blackBodyKelvin, double spaceKelvin, double blackBodyLevel,
                        double spaceLevel) {
  FTemperatures.fill(0.0);
  const double rbb = Radiance(blackBodyKelvin);
  const double rsp = Radiance(spaceKelvin);
  // Equal radiances (a black body at or below the space temperature) give no
  // instrument response to fit: the table stays empty rather than dividing by zero.
  if (rbb == rsp) return;
  const double a = (blackBodyLevel - spaceLevel) / (rbb - rsp);
  const double b = blackBodyLevel - a * rbb;
  // The values the kelvins from 100 to 320 reach bound the table: a value
  // above the highest has no temperature, one below the lowest takes the
  // nearer end of the range.
  int highest = -1;
  for (int t = MinKelvin; t <= MaxKelvin; ++t) {
    const double level = std::trunc(a * RadianceAt(t) + b);
    if (level >= 0.0 && level <= 255.0) highest = std::max(highest, int(level));
  }
  // Each value takes the temperature its own level stands for, not a whole
  // kelvin of the levels truncated onto it: those read up to a kelvin (at
  // the cold end, where a value spans one and a half, more) too cold.
  for (int v = 0; v <= highest; ++v) FTemperatures[v] = KelvinOfRadiance((v - b) / a);
}
