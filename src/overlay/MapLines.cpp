/*
 * Saves and loads map lines as a compact binary file: 8 magic bytes, a line count, then for each
 * line a kind byte, a point count and longitude/latitude pairs in steps of 1e-5 degree.
 * WriteMapLines and ReadMapLines share the number format, so a change to one needs the same change
 * in the other. The remaining functions locate the shipped file and recognise segments that come
 * from cutting the map.
 */
#include "overlay/MapLines.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "OrbitviewDataPaths.h"

namespace {

constexpr char MapMagic[8] = {'O', 'V', 'M', 'A', 'P', '0', '0', '1'};
constexpr double MapUnitDeg = 1e-5;
// More points than any map line of the shipped scales has, by far: a
// corrupt count then fails at once instead of allocating gigabytes.
constexpr uint32_t MaxLinePoints = 10'000'000;

// Built from shifts, so the file is little-endian on any host: bytes 01 02 00 00 read as 513.
uint32_t ReadUint32(std::istream& in) {
  unsigned char bytes[4];
  in.read(reinterpret_cast<char*>(bytes), 4);
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

int32_t ReadInt32(std::istream& in) { return int32_t(ReadUint32(in)); }

void WriteUint32(std::ostream& out, uint32_t value) {
  const char bytes[4] = {char(value & 255), char(value >> 8 & 255), char(value >> 16 & 255), char(value >> 24)};
  out.write(bytes, 4);
}

// Rounds to the nearest step: 12.345678 is stored as 1234568 and read back as 12.34568. The
// largest longitude, 180, is 18,000,000 and fits easily.
int32_t ToMapUnits(double degrees) { return int32_t(std::lround(degrees / MapUnitDeg)); }

}  // namespace

void WriteMapLines(const std::filesystem::path& path, const std::vector<TMapLine>& lines) {
  std::ofstream out(path, std::ios::binary);
  out.write(MapMagic, 8);
  WriteUint32(out, uint32_t(lines.size()));
  for (const TMapLine& line : lines) {
    out.put(char(line.Kind));
    WriteUint32(out, uint32_t(line.Points.size()));
    for (const TMapPoint& p : line.Points) {
      WriteUint32(out, uint32_t(ToMapUnits(p.LongitudeDeg)));
      WriteUint32(out, uint32_t(ToMapUnits(p.LatitudeDeg)));
    }
  }
  // A failed open leaves the stream in its failed state, so this one check covers opening too.
  if (!out) throw std::runtime_error("Cannot write the map file " + path.string());
}

std::vector<TMapLine> ReadMapLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read the map file " + path.string());
  char magic[8] = {};
  in.read(magic, 8);
  if (!in || std::memcmp(magic, MapMagic, 8) != 0)
    throw std::runtime_error(path.string() + " is not a map file");
  const uint32_t count = ReadUint32(in);
  std::vector<TMapLine> lines;
  for (uint32_t i = 0; in && i < count; ++i) {
    TMapLine line;
    char kind = 0;
    in.get(kind);
    line.Kind = TMapLineKind(kind);
    const uint32_t points = ReadUint32(in);
    // Tested before the resize, so a bad count allocates nothing. Leaving the loop early makes the
    // line total fall short, which raises the error below.
    if (!in || points > MaxLinePoints || (line.Kind != mkCoastline && line.Kind != mkBorder)) break;
    line.Points.resize(points);
    for (TMapPoint& p : line.Points) {
      p.LongitudeDeg = ReadInt32(in) * MapUnitDeg;
      p.LatitudeDeg = ReadInt32(in) * MapUnitDeg;
    }
    if (in) lines.push_back(std::move(line));
  }
  if (lines.size() != count) throw std::runtime_error("The map file " + path.string() + " is damaged");
  return lines;
}

std::filesystem::path FindMapFile(const std::filesystem::path& programFile) {
  const std::filesystem::path candidates[] = {
      programFile.parent_path().parent_path() / "share" / "orbitview" / MapFileName,
      std::filesystem::path(OrbitviewSourceMapFolder) / MapFileName,
  };
  std::error_code error;
  for (const auto& candidate : candidates)
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  return {};
}

// Both ends must lie on the cut, on the same side: 180 to 180 is a seam, 180 to -180 is not.
bool IsMapSeam(const TMapPoint& a, const TMapPoint& b) {
  constexpr double edge = 179.999;
  const bool antimeridian = std::abs(a.LongitudeDeg) > edge && std::abs(b.LongitudeDeg) > edge &&
                            (a.LongitudeDeg > 0) == (b.LongitudeDeg > 0);
  const bool southPole = a.LatitudeDeg < -89.99 && b.LatitudeDeg < -89.99;
  return antimeridian || southPole;
}
