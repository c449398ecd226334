#include "orbit/ScanGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Degree = std::numbers::pi / 180;

// WGS-84, the Earth the places are given on.
constexpr double EquatorialRadiusKm = 6378.137;
constexpr double PolarRadiusKm = 6356.752314245;

TVector3 operator+(const TVector3& a, const TVector3& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TVector3 operator-(const TVector3& a, const TVector3& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TVector3 operator*(double k, const TVector3& a) { return {k * a.X, k * a.Y, k * a.Z}; }
double Dot(const TVector3& a, const TVector3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
TVector3 Cross(const TVector3& a, const TVector3& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
double Length(const TVector3& a) { return std::sqrt(Dot(a, a)); }
TVector3 Unit(const TVector3& a) { return (1 / Length(a)) * a; }
TVector3 Lerp(const TVector3& a, const TVector3& b, double t) { return a + t * (b - a); }

// The Earth's rotation about its axis by the sidereal angle: TEME to
// Earth-fixed and back (polar motion ignored, as in TemeToEarthFixed). The
// angle is kept per line so that the way back is the same rotation undone.
TVector3 ToEarthFixed(const TVector3& teme, double sidereal) {
  const double c = std::cos(sidereal), s = std::sin(sidereal);
  return {c * teme.X + s * teme.Y, -s * teme.X + c * teme.Y, teme.Z};
}
TVector3 FromEarthFixed(const TVector3& fixed, double sidereal) { return ToEarthFixed(fixed, -sidereal); }

// The distance along a unit direction from origin to the nearer crossing of
// the ellipsoid's surface; nullopt when the line misses it or the crossing
// lies behind. The frame's z axis must be the Earth's axis (TEME and
// Earth-fixed both are), so the ellipsoid is a sphere once z is stretched.
std::optional<double> DistanceToEllipsoid(const TVector3& origin, const TVector3& direction) {
  constexpr double stretch = EquatorialRadiusKm / PolarRadiusKm;
  const TVector3 o{origin.X, origin.Y, origin.Z * stretch};
  const TVector3 d{direction.X, direction.Y, direction.Z * stretch};
  const double a = Dot(d, d), b = 2 * Dot(o, d), c = Dot(o, o) - EquatorialRadiusKm * EquatorialRadiusKm;
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) return std::nullopt;
  const double nearer = (-b - std::sqrt(discriminant)) / (2 * a);
  if (nearer <= 0) return std::nullopt;
  return nearer;
}

double UnwrappedAngle(double angle, double near) {
  while (angle - near > std::numbers::pi) angle -= 2 * std::numbers::pi;
  while (angle - near < -std::numbers::pi) angle += 2 * std::numbers::pi;
  return angle;
}

// Newton's search for the line whose scan plane holds a place: steps of at
// most this many rows and this many steps bound the search for places far
// from the pass, which then fail the checks that follow.
constexpr int SearchSteps = 12;
constexpr double SearchTolerance = 1e-4;  // rows
// The lines compared for the search's start, and the largest angle at the
// Earth's centre between a place and the nearest of them for which the
// search is tried (the scan reaches 13 degrees either side of the track).
constexpr int NearestLineStep = 16;
constexpr double FarthestFromNadirDeg = 25;
// Lines past either end that a place may still be placed on (the line
// before the first and after the last, as a drawing crosses the picture's
// edge).
constexpr double RowMargin = 1.0;
// A look past the scan's end, for the same reason.
constexpr double AngleMarginDeg = 0.5;
// How much nearer than the place the look may meet the surface before the
// place counts as behind the limb, km.
constexpr double LimbToleranceKm = 1.0;

}  // namespace

double ScanAngleOfWord(double word) { return (1 - word / AptNadirWord) * AptScanHalfAngleDeg; }

double WordOfScanAngle(double angleDeg) { return (1 - angleDeg / AptScanHalfAngleDeg) * AptNadirWord; }

TScanGeometry::TScanGeometry(const TOrbitTrack& track, double startJulianDate, int rows, double linesPerSecond)
    : FStartJulianDate(startJulianDate), FLinesPerSecond(linesPerSecond), FRows(rows) {
  FLines.reserve(size_t(rows) + 1);
  double previousSidereal = 0;
  for (int row = 0; row <= rows; ++row) {
    const double julianDate = RowJulianDate(row);
    const TOrbitState state = track(julianDate);
    TLine line;
    line.Position = state.PositionKm;
    line.Nadir = Unit(-1 * state.PositionKm);
    line.Right = Unit(Cross(state.VelocityKmPerS, state.PositionKm));
    line.AlongTrack = Cross(line.Right, line.Nadir);
    // Unwrapped along the pass, so that lines between two can be interpolated.
    line.Sidereal = UnwrappedAngle(GreenwichMeanSiderealAngle(julianDate), previousSidereal);
    previousSidereal = line.Sidereal;
    FLines.push_back(line);
  }
  for (int row = 0; row <= rows; row += NearestLineStep)
    FSampleLines.push_back({double(row), Unit(SatelliteEarthFixed(row))});
  FNorthbound = track(RowJulianDate(rows / 2.0)).VelocityKmPerS.Z > 0;
}

double TScanGeometry::RowJulianDate(double row) const {
  return FStartJulianDate + row / FLinesPerSecond / 86400.0;
}

TScanGeometry::TLine TScanGeometry::LineAt(double row) const {
  // Between two computed lines (or beyond the ends, extrapolated from the
  // nearest two): half a second of orbit is straight to a fraction of a metre.
  const int last = int(FLines.size()) - 1;
  const int below = std::clamp(int(std::floor(row)), 0, std::max(0, last - 1));
  const int above = std::min(below + 1, last);
  const double t = row - below;
  const TLine& a = FLines[size_t(below)];
  const TLine& b = FLines[size_t(above)];
  TLine line;
  line.Position = Lerp(a.Position, b.Position, t);
  line.Nadir = Unit(Lerp(a.Nadir, b.Nadir, t));
  line.Right = Unit(Lerp(a.Right, b.Right, t));
  line.AlongTrack = Unit(Lerp(a.AlongTrack, b.AlongTrack, t));
  line.Sidereal = a.Sidereal + t * (b.Sidereal - a.Sidereal);
  return line;
}

TVector3 TScanGeometry::SatelliteEarthFixed(double row) const {
  const TLine line = LineAt(row);
  return ToEarthFixed(line.Position, line.Sidereal);
}

std::optional<TGeodetic> TScanGeometry::PlaceOf(double row, double word) const {
  const TLine line = LineAt(row);
  const double angle = ScanAngleOfWord(word) * Degree;
  const TVector3 look = std::cos(angle) * line.Nadir + std::sin(angle) * line.Right;
  const auto distance = DistanceToEllipsoid(line.Position, look);
  if (!distance) return std::nullopt;
  TGeodetic place = EarthFixedToGeodetic(ToEarthFixed(line.Position + *distance * look, line.Sidereal));
  place.HeightKm = 0;
  return place;
}

std::optional<TScanPosition> TScanGeometry::PositionOf(double latitudeDeg, double longitudeDeg) const {
  if (FLines.size() < 2) return std::nullopt;
  const TVector3 fixed = GeodeticToEarthFixed({latitudeDeg, longitudeDeg, 0});
  // How far ahead of a line's scan plane the place lies, km; about 3.3 km
  // less for each row later.
  auto ahead = [&](double row) {
    const TLine line = LineAt(row);
    return Dot(FromEarthFixed(fixed, line.Sidereal) - line.Position, line.AlongTrack);
  };
  // Start from the line whose nadir is nearest, and give up on places far
  // from every line.
  const TVector3 direction = Unit(fixed);
  double row = 0, nearest = -2;
  for (const TSampleLine& sample : FSampleLines) {
    const double closeness = Dot(direction, sample.Zenith);
    if (closeness > nearest) nearest = closeness, row = sample.Row;
  }
  if (nearest < std::cos(FarthestFromNadirDeg * Degree)) return std::nullopt;
  bool settled = false;
  for (int step = 0; step < SearchSteps && !settled; ++step) {
    const double slope = ahead(row + 0.5) - ahead(row - 0.5);
    if (!(std::abs(slope) > 1e-9)) return std::nullopt;
    const double change = std::clamp(ahead(row) / slope, -double(FRows), double(FRows));
    row -= change;
    settled = std::abs(change) < SearchTolerance;
  }
  if (!settled || row < -RowMargin || row > FRows + RowMargin) return std::nullopt;

  const TLine line = LineAt(row);
  const TVector3 toPlace = FromEarthFixed(fixed, line.Sidereal) - line.Position;
  const double down = Dot(toPlace, line.Nadir);
  if (down <= 0) return std::nullopt;
  const double angleDeg = std::atan2(Dot(toPlace, line.Right), down) / Degree;
  if (std::abs(angleDeg) > AptScanHalfAngleDeg + AngleMarginDeg) return std::nullopt;
  const auto surface = DistanceToEllipsoid(line.Position, Unit(toPlace));
  if (!surface || *surface < Length(toPlace) - LimbToleranceKm) return std::nullopt;
  return TScanPosition{row, WordOfScanAngle(angleDeg)};
}
