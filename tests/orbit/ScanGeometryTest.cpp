// The scan geometry on a circular orbit computed in the test: the nadir word
// under the satellite, word 0 on the right of the track, the two directions of
// a pass, and the way back from a place to its row and word.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "orbit/ScanGeometry.h"

namespace {

constexpr double Degree = std::numbers::pi / 180;
constexpr double StartJulianDate = 2457611.0;  // 2016-08-10 12:00 UTC

// A circular orbit 850 km up at 98.7 degrees inclination (a sun-synchronous
// NOAA orbit), ascending node at right ascension nodeDeg, crossing the
// equator northwards at the start; two-body motion in TEME.
TOrbitTrack CircularOrbit(double nodeDeg, double phaseDeg) {
  return [=](double julianDate) {
    constexpr double mu = 398600.4418, radius = 6378.137 + 850;
    const double rate = std::sqrt(mu / (radius * radius * radius));  // rad/s
    const double u = phaseDeg * Degree + rate * (julianDate - StartJulianDate) * 86400;
    const double node = nodeDeg * Degree, inclination = 98.7 * Degree;
    const TVector3 p{std::cos(node), std::sin(node), 0};
    const TVector3 q{-std::sin(node) * std::cos(inclination), std::cos(node) * std::cos(inclination),
                     std::sin(inclination)};
    const double speed = rate * radius;
    TOrbitState state;
    state.PositionKm = {radius * (std::cos(u) * p.X + std::sin(u) * q.X),
                        radius * (std::cos(u) * p.Y + std::sin(u) * q.Y), radius * std::sin(u) * q.Z};
    state.VelocityKmPerS = {speed * (-std::sin(u) * p.X + std::cos(u) * q.X),
                            speed * (-std::sin(u) * p.Y + std::cos(u) * q.Y), speed * std::cos(u) * q.Z};
    return state;
  };
}

// The geocentric latitude of a place on the WGS-84 surface.
double GeocentricLatitudeDeg(const TGeodetic& place) {
  const TVector3 v = GeodeticToEarthFixed(place);
  return std::atan2(v.Z, std::hypot(v.X, v.Y)) / Degree;
}

// 10 minutes of lines: a northbound pass over the equator (phase -20 to
// +20 degrees) and a southbound one (phase 160 to 200).
constexpr int PassRows = 1200;

}  // namespace

TEST(ScanGeometry, WordsSpanTheScanAngleEvenly) {
  EXPECT_DOUBLE_EQ(ScanAngleOfWord(0), AptScanHalfAngleDeg);
  EXPECT_DOUBLE_EQ(ScanAngleOfWord(908), -AptScanHalfAngleDeg);
  EXPECT_DOUBLE_EQ(ScanAngleOfWord(454), 0);
  EXPECT_NEAR(WordOfScanAngle(ScanAngleOfWord(123.25)), 123.25, 1e-9);
}

TEST(ScanGeometry, NadirWordLiesUnderTheSatellite) {
  const TScanGeometry pass(CircularOrbit(40, -20), StartJulianDate, PassRows);
  for (double row : {0.0, 333.5, 600.0, 1200.0}) {
    const TVector3 satellite = pass.SatelliteEarthFixed(row);
    const auto nadir = pass.PlaceOf(row, AptNadirWord);
    ASSERT_TRUE(nadir);
    EXPECT_NEAR(GeocentricLatitudeDeg(*nadir), std::atan2(satellite.Z, std::hypot(satellite.X, satellite.Y)) / Degree,
                1e-6);
    EXPECT_NEAR(nadir->LongitudeDeg, std::atan2(satellite.Y, satellite.X) / Degree, 1e-6);
  }
}

TEST(ScanGeometry, WordZeroIsOnTheRightOfTheTrack) {
  // Near the equator the right of a northbound track is east, of a
  // southbound one west; the swath is about 2 x 1450 km wide.
  struct TCase {
    double phaseDeg;
    bool northbound;
  };
  for (const TCase c : {TCase{-20, true}, TCase{160, false}}) {
    const TScanGeometry pass(CircularOrbit(40, c.phaseDeg), StartJulianDate, PassRows);
    EXPECT_EQ(pass.Northbound(), c.northbound);
    const auto right = pass.PlaceOf(600, 0), nadir = pass.PlaceOf(600, AptNadirWord), left = pass.PlaceOf(600, 908);
    ASSERT_TRUE(right && nadir && left);
    const double eastward = c.northbound ? 1 : -1;
    EXPECT_GT(eastward * (right->LongitudeDeg - nadir->LongitudeDeg), 11);
    EXPECT_LT(eastward * (right->LongitudeDeg - nadir->LongitudeDeg), 15);
    EXPECT_GT(eastward * (nadir->LongitudeDeg - left->LongitudeDeg), 11);
  }
}

TEST(ScanGeometry, PlacesLeadBackToTheirRowAndWord) {
  for (double phase : {-20.0, 160.0, 60.0}) {
    const TScanGeometry pass(CircularOrbit(40, phase), StartJulianDate, PassRows);
    for (double row : {0.0, 1.25, 480.5, 1199.0, 1200.0})
      for (double word : {0.0, 0.5, 100.0, 454.0, 700.25, 908.0}) {
        const auto place = pass.PlaceOf(row, word);
        ASSERT_TRUE(place);
        const auto back = pass.PositionOf(place->LatitudeDeg, place->LongitudeDeg);
        ASSERT_TRUE(back) << row << " " << word;
        EXPECT_NEAR(back->Row, row, 1e-3) << phase << " " << word;
        EXPECT_NEAR(back->Word, word, 1e-3) << phase << " " << row;
      }
  }
}

TEST(ScanGeometry, PlacesOutsideThePassHaveNoPosition) {
  const TScanGeometry pass(CircularOrbit(40, -20), StartJulianDate, PassRows);
  const auto nadir = pass.PlaceOf(600, AptNadirWord);
  ASSERT_TRUE(nadir);
  // The far side of the Earth, a place 30 degrees of longitude off the
  // track (beyond the scan), and one far ahead of the pass's last line.
  EXPECT_FALSE(pass.PositionOf(-nadir->LatitudeDeg, nadir->LongitudeDeg + 180));
  EXPECT_FALSE(pass.PositionOf(nadir->LatitudeDeg, nadir->LongitudeDeg + 30));
  EXPECT_FALSE(pass.PositionOf(nadir->LatitudeDeg + 40, nadir->LongitudeDeg));
}
