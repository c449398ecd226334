/*
 * Takes satellite positions from the inertial TEME frame to Earth-fixed kilometres, and from there
 * to latitude, longitude and height or to the direction seen from a station. Both frame
 * conversions derive the sidereal angle from the Julian date and turn the axes about Z by it.
 * LookAngles expects a satellite position that is already Earth-fixed, and brings the station into
 * the same frame through GeodeticToEarthFixed. No state is kept between calls; angles are radians
 * in the arithmetic but degrees in TGeodetic and TLookAngles.
 */
#include "orbit/EarthFrames.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double DegreesToRadians = Pi / 180.0;

// WGS-84.
constexpr double EquatorialRadiusKm = 6378.137;
constexpr double Flattening = 1.0 / 298.257223563;
constexpr double EccentricitySquared = Flattening * (2.0 - Flattening);

// Turns the axes, not the vector: with an angle of 90 degrees, (1, 0, 0) becomes (0, -1, 0).
TVector3 RotatedAboutZ(const TVector3& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c * v.X + s * v.Y, -s * v.X + c * v.Y, v.Z};
}

double Length(const TVector3& v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

}  // namespace

double GreenwichMeanSiderealAngle(double julianDateUt1) {
  const double centuries = (julianDateUt1 - J2000JulianDate) / 36525.0;
  // Seconds of sidereal time (IAU 1982); 876600 h of the century is the
  // day count's whole turns.
  const double seconds = -6.2e-6 * centuries * centuries * centuries + 0.093104 * centuries * centuries +
                         (876600.0 * 3600.0 + 8640184.812866) * centuries + 67310.54841;
  double angle = std::fmod(seconds * DegreesToRadians / 240.0, 2.0 * Pi);  // 240 s of time per degree
  // fmod keeps the sign of its dividend, so a date before J2000 can give a negative angle.
  if (angle < 0.0) angle += 2.0 * Pi;
  return angle;
}

TVector3 TemeToEarthFixed(const TVector3& temeKm, double julianDateUtc) {
  return RotatedAboutZ(temeKm, GreenwichMeanSiderealAngle(julianDateUtc));
}

TOrbitState TemeToEarthFixed(const TOrbitState& teme, double julianDateUtc) {
  const double gmst = GreenwichMeanSiderealAngle(julianDateUtc);
  TOrbitState fixed;
  fixed.PositionKm = RotatedAboutZ(teme.PositionKm, gmst);
  const TVector3 v = RotatedAboutZ(teme.VelocityKmPerS, gmst);
  // Subtracts the cross product of rotation and position, so it needs the position already
  // rotated: at X = 42164 km, Y = 0, about 3.07 km/s comes off the Y velocity.
  fixed.VelocityKmPerS = {v.X + EarthRotationRadPerS * fixed.PositionKm.Y, v.Y - EarthRotationRadPerS * fixed.PositionKm.X,
                          v.Z};
  return fixed;
}

TGeodetic EarthFixedToGeodetic(const TVector3& km) {
  // Bowring's iteration on the reduced latitude; three rounds reach
  // micrometres anywhere above the Earth's centre region.
  const double p = std::hypot(km.X, km.Y);
  const double b = EquatorialRadiusKm * (1.0 - Flattening);
  const double secondEccentricitySquared = EccentricitySquared / (1.0 - EccentricitySquared);
  TGeodetic place;
  place.LongitudeDeg = std::atan2(km.Y, km.X) / DegreesToRadians;
  // This start is already exact for a point on the ellipsoid; height is what the rounds correct
  // for.
  double beta = std::atan2(km.Z, (1.0 - Flattening) * p);
  double latitude = 0;
  for (int round = 0; round < 4; ++round) {
    latitude = std::atan2(km.Z + secondEccentricitySquared * b * std::pow(std::sin(beta), 3.0),
                          p - EccentricitySquared * EquatorialRadiusKm * std::pow(std::cos(beta), 3.0));
    beta = std::atan2((1.0 - Flattening) * std::sin(latitude), std::cos(latitude));
  }
  const double sinLat = std::sin(latitude), cosLat = std::cos(latitude);
  // Length of the ellipsoid's normal from the surface to the polar axis: 6378.137 km at the
  // equator, about 6399.594 km at the poles.
  const double n = EquatorialRadiusKm / std::sqrt(1.0 - EccentricitySquared * sinLat * sinLat);
  // Near the poles the height comes from z, elsewhere from the distance to the axis.
  place.HeightKm = std::fabs(cosLat) > 0.1 ? p / cosLat - n : km.Z / sinLat - n * (1.0 - EccentricitySquared);
  place.LatitudeDeg = latitude / DegreesToRadians;
  return place;
}

TVector3 GeodeticToEarthFixed(const TGeodetic& place) {
  const double lat = place.LatitudeDeg * DegreesToRadians, lon = place.LongitudeDeg * DegreesToRadians;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  const double n = EquatorialRadiusKm / std::sqrt(1.0 - EccentricitySquared * sinLat * sinLat);
  // The normal misses the Earth's centre except at the equator and poles, hence the shorter n in
  // Z; at a pole it gives about 6356.752 km.
  return {(n + place.HeightKm) * cosLat * std::cos(lon), (n + place.HeightKm) * cosLat * std::sin(lon),
          (n * (1.0 - EccentricitySquared) + place.HeightKm) * sinLat};
}

TLookAngles LookAngles(const TGeodetic& station, const TVector3& satelliteEarthFixedKm) {
  const TVector3 origin = GeodeticToEarthFixed(station);
  const TVector3 d{satelliteEarthFixedKm.X - origin.X, satelliteEarthFixedKm.Y - origin.Y,
                   satelliteEarthFixedKm.Z - origin.Z};
  const double lat = station.LatitudeDeg * DegreesToRadians, lon = station.LongitudeDeg * DegreesToRadians;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat), sinLon = std::sin(lon), cosLon = std::cos(lon);
  // The range vector in the station's east, north and up.
  const double east = -sinLon * d.X + cosLon * d.Y;
  const double north = -sinLat * cosLon * d.X - sinLat * sinLon * d.Y + cosLat * d.Z;
  const double up = cosLat * cosLon * d.X + cosLat * sinLon * d.Y + sinLat * d.Z;
  TLookAngles look;
  look.RangeKm = Length(d);
  // atan2 stays defined straight overhead, where the horizontal part is zero.
  look.ElevationDeg = std::atan2(up, std::hypot(east, north)) / DegreesToRadians;
  double azimuth = std::atan2(east, north) / DegreesToRadians;
  // atan2 gives -180 .. 180, so due west arrives as -90 and becomes 270.
  if (azimuth < 0.0) azimuth += 360.0;
  look.AzimuthDeg = azimuth;
  return look;
}
