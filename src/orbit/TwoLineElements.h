#pragma once

// Two-line element sets (TLE): the mean orbital elements that the tracking
// networks publish for each satellite, in the fixed columns of their 69-column
// lines, optionally after a title line (the three-line form).

#include <string>
#include <vector>

struct TTwoLineElements {
  std::string Name;             // the title line, trimmed ("NOAA 19"); empty for a bare two-line set
  int CatalogNumber = 0;        // also from the letter-led five-character form ("A0001" = 100001)
  char Classification = 'U';    // 'U', 'C', 'S', or ' ' when the column is blank
  std::string Designator;       // international designator ("09005A"), trimmed; may be empty
  double EpochJulianDate = 0;   // UTC, days
  double MeanMotionDot = 0;     // first derivative of the mean motion divided by 2, rev/day^2 (as written)
  double MeanMotionDdot = 0;    // second derivative divided by 6, rev/day^3 (as written)
  double BStar = 0;             // drag term, 1/Earth radii
  double InclinationDeg = 0;    // 0 .. 180
  double AscendingNodeDeg = 0;  // right ascension of the ascending node, 0 .. 360
  double Eccentricity = 0;      // 0 .. 1
  double PerigeeArgumentDeg = 0;  // 0 .. 360
  double MeanAnomalyDeg = 0;    // 0 .. 360
  double MeanMotionRevPerDay = 0; // revolutions per day (Kozai mean motion)
  int RevolutionNumber = 0;     // at epoch
  int ElementSetNumber = 0;
  std::string SourceName;       // where the set was read, for messages
  int SourceLine = 0;           // 1-based line of the set's first element line there
};

struct TTleReadOptions {
  // Off only for collections whose checksums are known to be wrong on purpose.
  bool VerifyChecksums = true;
};

// Every set in a text, in the two- or three-line form ("0 NAME" titles too);
// blank lines and lines starting with '#' are skipped. A bad checksum, a bad
// column or a missing line throws std::runtime_error whose text names
// sourceName and the line number ("elements.txt, line 12: ...").
std::vector<TTwoLineElements> ParseTwoLineElements(const std::string& text, const std::string& sourceName,
                                                   const TTleReadOptions& options = {});
// The same for a file; a file that cannot be read or holds no set is named likewise.
std::vector<TTwoLineElements> ReadTwoLineElementsFile(const std::string& path);

// The checksum digit of an element line: the digits of its first 68 columns
// summed, each '-' counting 1, modulo 10.
int TleLineChecksum(const std::string& line);

// The set of the satellite named (case- and space-insensitive: "NOAA 19" =
// "noaa-19" = "NOAA19") or of the catalog number (a name of digits only) whose
// epoch is nearest julianDate; nullptr when none.
const TTwoLineElements* NearestElements(const std::vector<TTwoLineElements>& sets,
                                        const std::string& satellite, double julianDate);

// Letters and digits of a satellite name, lower case: the form names are compared in.
std::string SatelliteNameKey(const std::string& name);
