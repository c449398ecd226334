// Sidereal time, TEME to Earth-fixed, WGS-84 geodetic coordinates and the
// station's view, against published values and their own inverses.

#include <gtest/gtest.h>

#include <cmath>

#include "orbit/EarthFrames.h"
#include "orbit/StationLocation.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

double Distance(const TVector3& a, const TVector3& b) { return std::hypot(a.X - b.X, a.Y - b.Y, a.Z - b.Z); }

}  // namespace

TEST(EarthFrames, SiderealAngleAtJ2000AndItsDailyTurn) {
  // 18h 41m 50.54841s at 2000-01-01 12:00 UT1: the formula's constant term.
  EXPECT_NEAR(GreenwichMeanSiderealAngle(J2000JulianDate) * 180 / Pi, 280.46061837504, 1e-9);
  // One mean solar day later the sky has turned 360.9856 degrees.
  const double turned = GreenwichMeanSiderealAngle(J2000JulianDate + 1) - GreenwichMeanSiderealAngle(J2000JulianDate);
  EXPECT_NEAR(turned * 180 / Pi, 0.98564736629, 1e-7);
  for (double jd : {2440587.5, 2451545.0, 2457610.3, 2469807.9}) {
    const double angle = GreenwichMeanSiderealAngle(jd);
    EXPECT_GE(angle, 0.0);
    EXPECT_LT(angle, 2 * Pi);
  }
}

TEST(EarthFrames, TemeToEarthFixedAsPublished) {
  // The textbook example (2004-04-06 07:51:28.386009 UTC, UT1 = UTC - 0.4399619 s);
  // its Earth-fixed figures include polar motion (x 0.140682", y 0.333309"),
  // which this conversion leaves out: some 10 m.
  const TVector3 teme{5094.18016210, 6127.64465950, 6380.34453270};
  const double ut1 = JulianDateFromCalendar(2004, 4, 6, 7, 51, 28.386009 - 0.4399619);
  const TVector3 expected{-1033.4793830, 7901.2952754, 6380.3565958};
  EXPECT_LT(Distance(TemeToEarthFixed(teme, ut1), expected), 0.02);
  // The velocity: the rotated one less the Earth's turn under it.
  const TOrbitState fixed = TemeToEarthFixed(TOrbitState{teme, {-4.746131487, 0.785818041, 5.531931288}}, ut1);
  EXPECT_LT(Distance(fixed.VelocityKmPerS, {-3.225636520, -2.872451450, 5.531924446}), 2e-5);
}

TEST(EarthFrames, GeodeticPointsAndTheirInverse) {
  struct TCase {
    TGeodetic place;
    TVector3 expected;
  };
  // On the ellipsoid: the equator at the semi-major axis, the pole at the semi-minor.
  for (const TCase& c : {TCase{{0, 0, 0}, {6378.137, 0, 0}}, TCase{{90, 0, 0}, {0, 0, 6356.7523142}},
                         TCase{{0, 90, 1}, {0, 6379.137, 0}}, TCase{{-90, 0, 0}, {0, 0, -6356.7523142}}}) {
    EXPECT_LT(Distance(GeodeticToEarthFixed(c.place), c.expected), 1e-6);
  }
  for (double lat = -90; lat <= 90; lat += 7.5)
    for (double lon = -180; lon < 180; lon += 33.0)
      for (double height : {-0.4, 0.0, 0.85, 850.0, 35786.0}) {
        const TGeodetic back = EarthFixedToGeodetic(GeodeticToEarthFixed({lat, lon, height}));
        EXPECT_NEAR(back.LatitudeDeg, lat, 1e-9) << lat << " " << lon << " " << height;
        if (std::fabs(lat) < 90) {
          EXPECT_NEAR(back.LongitudeDeg, lon, 1e-9);
        }
        EXPECT_NEAR(back.HeightKm, height, 1e-6) << lat << " " << lon << " " << height;
      }
}

TEST(EarthFrames, LookAnglesFromAStation) {
  const TGeodetic station{52.2, 0.12, 0.03};
  // Straight up along the ellipsoid's normal, due north and east on the horizon plane.
  const TGeodetic above{52.2, 0.12, 850.03};
  const TLookAngles zenith = LookAngles(station, GeodeticToEarthFixed(above));
  EXPECT_NEAR(zenith.ElevationDeg, 90.0, 1e-6);
  EXPECT_NEAR(zenith.RangeKm, 850.0, 1e-6);
  const double lat = 52.2 * Pi / 180, lon = 0.12 * Pi / 180;
  const TVector3 origin = GeodeticToEarthFixed(station);
  const TVector3 north{-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
  const TVector3 east{-std::sin(lon), std::cos(lon), 0};
  struct TCase {
    TVector3 direction;
    double azimuth;
  };
  for (const TCase& c : {TCase{north, 0}, TCase{east, 90}, TCase{{-north.X, -north.Y, -north.Z}, 180},
                         TCase{{-east.X, -east.Y, -east.Z}, 270}}) {
    const TVector3 target{origin.X + 1000 * c.direction.X, origin.Y + 1000 * c.direction.Y, origin.Z + 1000 * c.direction.Z};
    const TLookAngles look = LookAngles(station, target);
    EXPECT_NEAR(look.ElevationDeg, 0.0, 1e-9);
    EXPECT_NEAR(look.AzimuthDeg, c.azimuth, 1e-9);
    EXPECT_NEAR(look.RangeKm, 1000.0, 1e-9);
  }
}

TEST(StationLocation, WrittenPlacesAndTheirProblems) {
  std::string problem;
  const auto place = ParseStationLocation("52.2, -0.12 ,30", problem);
  ASSERT_TRUE(place) << problem;
  EXPECT_DOUBLE_EQ(place->LatitudeDeg, 52.2);
  EXPECT_DOUBLE_EQ(place->LongitudeDeg, -0.12);
  EXPECT_DOUBLE_EQ(place->HeightKm, 0.03);
  EXPECT_EQ(FormatStationLocation(*place), "52.2000 N, 0.1200 W, 30 m");
  const auto east = ParseStationLocation("-33.9,350", problem);
  ASSERT_TRUE(east);
  EXPECT_DOUBLE_EQ(east->LongitudeDeg, -10.0);
  EXPECT_DOUBLE_EQ(east->HeightKm, 0.0);
  struct TCase {
    const char* text;
    const char* problem;
  };
  for (const TCase& c : {TCase{"52.2", "is not LAT,LON[,HEIGHT]"}, TCase{"1,2,3,4", "is not LAT,LON[,HEIGHT]"},
                         TCase{"52.2,", "'' is not a number"}, TCase{"north,0", "'north' is not a number"},
                         TCase{"91,0", "latitude 91 is outside -90 .. 90"},
                         TCase{"0,-181", "longitude -181 is outside -180 .. 360"},
                         TCase{"0,0,20000", "height 20000 is outside -500 .. 10000 metres"},
                         TCase{"0,0,nan", "'nan' is not a number"}}) {
    problem.clear();
    EXPECT_FALSE(ParseStationLocation(c.text, problem)) << c.text;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
}
