#pragma once

// The constants and mean elements that the near-Earth and the deep-space
// parts of the SGP4 model share (not part of the module's interface).

#include <cmath>
#include <numbers>

// WGS-72, the model's Earth: the element sets are fitted with it, so it is
// used here whatever the Earth model of the rest of the program.
namespace Wgs72 {
constexpr double RadiusKm = 6378.135;
constexpr double MuKm3PerS2 = 398600.8;
constexpr double J2 = 0.001082616;
constexpr double J3 = -0.00000253881;
constexpr double J4 = -0.00000165597;
// sqrt(mu) in Earth radii^1.5 per minute.
inline const double Xke = 60.0 / std::sqrt(RadiusKm * RadiusKm * RadiusKm / MuKm3PerS2);
}  // namespace Wgs72

constexpr double TwoPi = 2.0 * std::numbers::pi;

// Mean elements at one time: radians, and radians per minute.
struct TMeanElements {
  double Eccentricity = 0;
  double Inclination = 0;
  double Node = 0;         // right ascension of the ascending node
  double Perigee = 0;      // argument of perigee
  double MeanAnomaly = 0;
  double MeanMotion = 0;
};
