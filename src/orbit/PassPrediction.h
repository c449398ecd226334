#pragma once

// The passes of a satellite over a station: when it rises above the
// station's horizon (AOS, acquisition of signal), how high it climbs, and
// when it sets (LOS).

#include <optional>
#include <vector>

#include "orbit/EarthFrames.h"
#include "orbit/TwoLineElements.h"

struct TPass {
  double AosJulianDate = 0, LosJulianDate = 0;  // UTC
  double MaxElevationJulianDate = 0;
  double MaxElevationDeg = 0;
  double AosAzimuthDeg = 0, LosAzimuthDeg = 0;  // from north through east
  bool Northbound = false;                      // moving north at the highest point
};

// The station's view of the satellite at one time.
TLookAngles LookAnglesAt(const TSgp4Propagator& propagator, const TGeodetic& station, double julianDateUtc);

// The passes that rise within fromJulianDate .. toJulianDate, in time order;
// the last may set after toJulianDate. Times are within a tenth of a second.
// A pass already in progress at fromJulianDate is not listed. Where the model
// gives up (decay) the list ends there. A satellite that never sets (a
// geostationary one in view) has no passes.
std::vector<TPass> PredictPasses(const TTwoLineElements& elements, const TGeodetic& station, double fromJulianDate,
                                 double toJulianDate);

// A satellite in view at fromJulianDate: where it stands then, and when it
// sets (within the span or a day after it; nullopt when it does not).
struct TInViewAtStart {
  TLookAngles Look;
  std::optional<double> LosJulianDate;
};
// nullopt when the satellite is below the horizon at fromJulianDate (or the
// model gives no position there).
std::optional<TInViewAtStart> InViewAtStart(const TTwoLineElements& elements, const TGeodetic& station,
                                            double fromJulianDate, double toJulianDate);
