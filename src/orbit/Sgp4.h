#pragma once

// The SGP4 orbit model of the tracking networks' element sets: SGP4 for
// periods under 225 minutes and its deep-space extension (SDP4: lunar and
// solar perturbations, the 12- and 24-hour resonances) above, with the WGS-72
// constants the elements are fitted with. Positions come in TEME, the
// true-equator mean-equinox frame of the elements.

#include <memory>
#include <stdexcept>
#include <string>

#include "orbit/TwoLineElements.h"

struct TVector3 {
  double X = 0, Y = 0, Z = 0;
};
struct TOrbitState {
  TVector3 PositionKm;
  TVector3 VelocityKmPerS;
};

// Why the model gave no position, in the order the model checks.
enum TPropagationFault {
  pfMeanEccentricity,       // the mean eccentricity left 0 .. 1 (drag took it below -0.001)
  pfMeanMotion,             // the mean motion fell to zero or below
  pfPerturbedEccentricity,  // the eccentricity with the lunar-solar terms left 0 .. 1
  pfSemiLatusRectum,        // the orbit's semi-latus rectum went negative
  pfDecayed,                // the position is below the Earth's surface
};

class TPropagationError : public std::runtime_error {
public:
  TPropagationError(TPropagationFault fault, const std::string& message) : std::runtime_error(message), Fault(fault) {}
  TPropagationFault Fault;
};

struct TSgp4Terms;

class TSgp4Propagator {
public:
  // Throws std::runtime_error on sets the model cannot take (eccentricity
  // outside 0 .. 1, a mean motion that is not positive).
  explicit TSgp4Propagator(const TTwoLineElements& elements);
  // Throws TPropagationError where the model breaks down (decay, an orbit
  // driven out of its range).
  TOrbitState AtMinutes(double minutesSinceEpoch) const;
  TOrbitState AtJulianDate(double julianDateUtc) const;

  bool IsDeepSpace() const;
  const TTwoLineElements& Elements() const { return FElements; }

private:
  TTwoLineElements FElements;
  std::shared_ptr<const TSgp4Terms> FTerms;  // fixed at construction; shared by copies
};
