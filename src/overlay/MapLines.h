#pragma once

// Coastlines and country borders to draw over a picture whose pass is
// predicted: Natural Earth's, in the program's compact map file (see
// data/maps/README.md for its source and form).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum TMapLineKind : uint8_t {
  mkCoastline = 1,  // a closed ring of a land polygon (its last point is its first)
  mkBorder = 2,     // a border between two countries
};

struct TMapPoint {
  double LongitudeDeg = 0;  // -180 .. 180
  double LatitudeDeg = 0;   // -90 .. 90
};

struct TMapLine {
  TMapLineKind Kind = mkCoastline;
  std::vector<TMapPoint> Points;
};

// The name of the map file the program ships.
constexpr const char* MapFileName = "naturalearth-50m.map";

// Every line of a map file. A file that cannot be read, is not a map file,
// or ends early throws std::runtime_error naming the file.
std::vector<TMapLine> ReadMapLines(const std::filesystem::path& path);

// Writes lines as a map file (throws std::runtime_error naming the file
// when it cannot be written).
void WriteMapLines(const std::filesystem::path& path, const std::vector<TMapLine>& lines);

// The map file shipped with the program: beside the installed program
// (PREFIX/share/orbitview), else in the source tree it was built from;
// empty when neither holds it.
std::filesystem::path FindMapFile(const std::filesystem::path& programFile);

// Whether a map segment runs along the cut that the map makes at the
// antimeridian or around the South Pole, which is no coastline.
bool IsMapSeam(const TMapPoint& a, const TMapPoint& b);
