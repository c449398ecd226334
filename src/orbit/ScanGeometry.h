#pragma once

// Which place on Earth each word of an APT picture shows. Each APT line is one
// scan of the radiometer across the satellite's track, two lines a second;
// the 909 words of a channel's picture span the scan angle evenly, from 55.37
// degrees on the right of the track (word 0) to 55.37 degrees on its left
// (word 908), about the satellite's geocentric nadir. The scan plane is
// across the satellite's velocity in the inertial frame, which is how the
// spacecraft holds its attitude; on the ground the scan is skewed by the
// Earth's rotation by up to 4 degrees from square to the ground track.
//
// Rows are counted from the recording's first line, before any northbound
// turn: a northbound pass's picture is turned by 180 degrees afterwards, so
// its word 0 ends up on the right of the turned picture.

#include <functional>
#include <optional>
#include <vector>

#include "orbit/EarthFrames.h"
#include "orbit/Sgp4.h"

constexpr int AptScanWords = 909;                  // words of one channel's picture
constexpr double AptScanHalfAngleDeg = 55.37;      // scan angle of words 0 and 908 from nadir
constexpr double AptLinesPerSecond = 2.0;
constexpr double AptNadirWord = (AptScanWords - 1) / 2.0;

// The scan angle of a word: positive to the right of the track, degrees.
double ScanAngleOfWord(double word);
double WordOfScanAngle(double angleDeg);

// The satellite's TEME state at a UTC Julian date.
using TOrbitTrack = std::function<TOrbitState(double julianDateUtc)>;

struct TScanPosition {
  double Row = 0;   // line from the recording's first, fractional
  double Word = 0;  // 0 .. 908 within the scan
};

class TScanGeometry {
public:
  // rows lines from startJulianDate, linesPerSecond of them a second; the
  // track is evaluated once per line (and once past the last).
  TScanGeometry(const TOrbitTrack& track, double startJulianDate, int rows,
                double linesPerSecond = AptLinesPerSecond);

  int Rows() const { return FRows; }
  double RowJulianDate(double row) const;
  // True when the satellite moves north over the middle of the pass.
  bool Northbound() const { return FNorthbound; }
  // The satellite's Earth-fixed position at a row, km.
  TVector3 SatelliteEarthFixed(double row) const;

  // The place on the WGS-84 ellipsoid that a word of a row shows (height 0);
  // nullopt when that look misses the Earth (never within the scan from a
  // low orbit).
  std::optional<TGeodetic> PlaceOf(double row, double word) const;
  // The row and word that show a place, nullopt when no line of the pass
  // (rows 0 .. Rows()) looks at it within the scan angle, or the place is
  // hidden behind the Earth's limb.
  std::optional<TScanPosition> PositionOf(double latitudeDeg, double longitudeDeg) const;

private:
  // The satellite and its scan plane at one line, in TEME, with the
  // Earth's rotation angle then.
  struct TLine {
    TVector3 Position;    // km
    TVector3 Nadir;       // unit, towards the Earth's centre
    TVector3 Right;       // unit, across the track to its right
    TVector3 AlongTrack;  // unit, the scan plane's normal
    double Sidereal = 0;  // radians
  };
  TLine LineAt(double row) const;

  std::vector<TLine> FLines;  // FRows + 1
  // Every few lines, the Earth-fixed direction of the satellite: where the
  // search for a place's line starts.
  struct TSampleLine {
    double Row = 0;
    TVector3 Zenith;  // unit
  };
  std::vector<TSampleLine> FSampleLines;
  double FStartJulianDate = 0;
  double FLinesPerSecond = AptLinesPerSecond;
  int FRows = 0;
  bool FNorthbound = false;
};
