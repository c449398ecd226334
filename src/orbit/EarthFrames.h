#pragma once

// From the elements' TEME frame to the rotating Earth, and between Earth-fixed
// coordinates and latitude, longitude and height on WGS-84.
//
// Polar motion (the pole's wander against the crust, under 0.5", about 15 m
// at the surface and under 20 m at a satellite's track) is ignored: it is far
// below a picture word of the scanner (about 1.1 km at nadir) and it needs
// published daily data the program does not have. UT1 is taken as UTC for the
// same reason (0.9 s at most, about 0.4 km along the equator's turn, still
// below a picture word).

#include "orbit/JulianDate.h"
#include "orbit/Sgp4.h"

// Greenwich mean sidereal angle, IAU 1982 (radians, 0 .. 2 pi).
double GreenwichMeanSiderealAngle(double julianDateUt1);

// The Earth's rotation rate the velocity is corrected with, rad/s.
constexpr double EarthRotationRadPerS = 7.292115e-5;

TVector3 TemeToEarthFixed(const TVector3& temeKm, double julianDateUtc);
// The velocity also loses the Earth's rotation (a velocity against the ground).
TOrbitState TemeToEarthFixed(const TOrbitState& teme, double julianDateUtc);

struct TGeodetic {
  double LatitudeDeg = 0, LongitudeDeg = 0, HeightKm = 0;  // WGS-84; longitude east, -180 .. 180
};
TGeodetic EarthFixedToGeodetic(const TVector3& km);
TVector3 GeodeticToEarthFixed(const TGeodetic& place);

struct TLookAngles {
  double AzimuthDeg = 0;    // from north through east, 0 .. 360
  double ElevationDeg = 0;  // above the station's horizon (the ellipsoid's tangent plane), -90 .. 90
  double RangeKm = 0;
};
TLookAngles LookAngles(const TGeodetic& station, const TVector3& satelliteEarthFixedKm);
