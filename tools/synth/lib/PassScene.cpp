/*
 * Turns an orbital element set and a coastline map into a picture of land and sea under a
 * satellite's scan, then paints such pictures in video levels. MakePassTruth dates the first line,
 * propagates the orbit and collects the place of every word; only then does it rasterise the map,
 * because the band of latitudes to fill comes from those places. The resulting 0/1 image becomes
 * part of the ground truth, and the two scene functions at the end turn an image of that kind into
 * textured grey levels.
 */
#include "PassScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "ValueNoise.h"
#include "orbit/EarthFrames.h"
#include "orbit/SatelliteChoice.h"
#include "orbit/ScanGeometry.h"
#include "orbit/Sgp4.h"
#include "orbit/TwoLineElements.h"
#include "overlay/MapLines.h"

namespace synth {
namespace {

// Image columns are scan words, so x in the land image and the word given to the scan geometry are
// the same index.
constexpr int SceneWords = AptScanWords;
constexpr double UnixEpochJulian = 2440587.5;

// Land and sea on a latitude/longitude grid over a band of latitudes, filled
// from the coastline rings by the even-odd rule, row by row. A cell of
// 0.02 degrees is 2.2 km, half a word at nadir.
class LandMask {
public:
  static constexpr double CellDeg = 0.02;

  // Even-odd filling needs a row's complete set of crossings, so all segments are gathered first
  // and the rows filled afterwards. The grid covers just the requested latitudes but the full
  // circle of longitude, 18000 columns.
  LandMask(const std::vector<TMapLine>& map, double southDeg, double northDeg)
      : FSouth(std::floor(southDeg)), FRows(int(std::ceil((northDeg - FSouth) / CellDeg)) + 1),
        FColumns(int(std::lround(360 / CellDeg))), FCells(size_t(FRows) * size_t(FColumns), 0) {
    auto crossings = std::vector<std::vector<double>>(size_t(FRows));
    for (const TMapLine& line : map) {
      if (line.Kind != mkCoastline) continue;
      for (size_t i = 1; i < line.Points.size(); ++i) AddCrossings(line.Points[i - 1], line.Points[i], crossings);
    }
    for (int row = 0; row < FRows; ++row) {
      std::vector<double>& xs = crossings[size_t(row)];
      std::sort(xs.begin(), xs.end());
      // Sorted crossings pair up as entering and leaving land; a last one without a partner fills
      // nothing.
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        // A cell is filled when its centre lies between the two crossings. Crossings at 10.00 and
        // 10.06 degrees give columns ceil(9499.5) = 9500 to floor(9502.5) = 9502, three cells.
        const int from = std::max(0, int(std::ceil((xs[k] + 180) / CellDeg - 0.5)));
        const int to = std::min(FColumns - 1, int(std::floor((xs[k + 1] + 180) / CellDeg - 0.5)));
        // A span too narrow to hold a centre gives a count of 0 or less, which max() turns into an
        // empty fill.
        std::fill(FCells.begin() + Index(row, from), FCells.begin() + Index(row, from) + std::max(0, to - from + 1),
                  uint8_t(1));
      }
    }
  }

  // Longitudes need not be normalised: 190.01 wraps to 10.01 degrees past the -180 edge, column
  // 500. A latitude outside the stored band reads as sea.
  bool IsLand(double latitudeDeg, double longitudeDeg) const {
    const int row = int(std::lround((latitudeDeg - FSouth) / CellDeg - 0.5));
    double lon = std::fmod(longitudeDeg + 180, 360);
    if (lon < 0) lon += 360;
    // A tiny negative remainder plus 360 can round to exactly 360, one column past the end.
    const int column = std::min(FColumns - 1, int(lon / CellDeg));
    if (row < 0 || row >= FRows) return false;
    return FCells[Index(row, column)] != 0;
  }

private:
  size_t Index(int row, int column) const { return size_t(row) * size_t(FColumns) + size_t(column); }
  double RowLatitude(int row) const { return FSouth + (row + 0.5) * CellDeg; }

  // Where the segment crosses each row's central latitude (half-open, so a
  // vertex on a row's latitude counts once).
  void AddCrossings(const TMapPoint& a, const TMapPoint& b, std::vector<std::vector<double>>& crossings) const {
    // A segment along a parallel has no height, and t below would divide by zero.
    if (a.LatitudeDeg == b.LatitudeDeg) return;
    const double low = std::min(a.LatitudeDeg, b.LatitudeDeg), high = std::max(a.LatitudeDeg, b.LatitudeDeg);
    // A row more on either side: the test below decides, with the same
    // arithmetic for both segments that meet at a vertex.
    const int first = std::max(0, int(std::floor((low - FSouth) / CellDeg - 0.5)));
    const int last = std::min(FRows - 1, int(std::ceil((high - FSouth) / CellDeg - 0.5)));
    for (int row = first; row <= last; ++row) {
      const double lat = RowLatitude(row);
      // Where segments from 10 to 11 and from 11 to 12 degrees meet on a row at 11, the second
      // alone adds a crossing. A peak there adds none and a trough two, so a closed ring keeps an
      // even count.
      if (lat < low || lat >= high) continue;
      const double t = (lat - a.LatitudeDeg) / (b.LatitudeDeg - a.LatitudeDeg);
      crossings[size_t(row)].push_back(a.LongitudeDeg + t * (b.LongitudeDeg - a.LongitudeDeg));
    }
  }

  // The constructor computes FRows from FSouth and sizes FCells from both counts, so these members
  // must stay declared in this order.
  double FSouth;
  int FRows, FColumns;
  std::vector<uint8_t> FCells;
};

// Without a map option, FindMapFile gets the running program's path from Linux's /proc. The
// error_code overload keeps a failed read from throwing; the path is then empty.
std::filesystem::path MapFileOf(const Options& options) {
  if (!options.MapFile.empty()) return options.MapFile;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path found = FindMapFile(self);
  if (found.empty()) throw SynthError(std::string("the map file ") + MapFileName + " was not found");
  return found;
}

const TTwoLineElements& ChooseElements(const std::vector<TTwoLineElements>& sets, const Options& options,
                                       double julianDate) {
  const std::string satellite = options.Satellite.empty() ? FirstNoaaName(sets) : options.Satellite;
  if (satellite.empty()) throw SynthError("no NOAA satellite in " + options.ElementsFile.string());
  const TTwoLineElements* chosen = NearestElements(sets, satellite, julianDate);
  if (!chosen) throw SynthError("no satellite '" + satellite + "' in " + options.ElementsFile.string());
  return *chosen;
}

}  // namespace

PassTruth MakePassTruth(const Options& options, const std::vector<LineTruth>& lines, double trueRate) {
  if (!options.StartTime) throw SynthError("--tle needs the recording's start: --start TIME");
  if (lines.empty()) throw SynthError("the recording holds no line");
  std::vector<TTwoLineElements> sets;
  std::vector<TMapLine> map;
  try {
    sets = ReadTwoLineElementsFile(options.ElementsFile.string());
    map = ReadMapLines(MapFileOf(options));
  } catch (const std::runtime_error& e) {
    // SynthError is itself a runtime_error, so MapFileOf's own message passes through here
    // unchanged.
    throw SynthError(e.what());
  }
  PassTruth truth;
  truth.StartUnixSeconds = *options.StartTime;
  const double firstLine = UnixEpochJulian + (*options.StartTime + lines.front().Start / trueRate) / 86400.0;
  const TTwoLineElements& elements = ChooseElements(sets, options, firstLine);
  truth.Satellite = elements.Name;
  truth.ElementsEpochJulianDate = elements.EpochJulianDate;

  const TSgp4Propagator propagator(elements);
  const int rows = int(lines.size());
  // The lambda holds propagator by reference, so propagator has to outlive pass.
  const TScanGeometry pass([&](double jd) { return propagator.AtJulianDate(jd); }, firstLine, rows);
  truth.Northbound = pass.Northbound();

  // The places of every line and word, then land or sea at each.
  std::vector<TGeodetic> places(size_t(rows) * SceneWords);
  // Reversed limits, so that the first place sets both.
  double south = 90, north = -90;
  for (int row = 0; row < rows; ++row)
    for (int word = 0; word < SceneWords; ++word) {
      const auto place = pass.PlaceOf(row, word);
      if (!place) throw SynthError("the scan misses the Earth: the element set is no low orbit's");
      places[size_t(row) * SceneWords + size_t(word)] = *place;
      south = std::min(south, place->LatitudeDeg);
      north = std::max(north, place->LatitudeDeg);
    }
  // The degree of margin keeps the outermost places clear of the band's edge rows, beyond which
  // IsLand answers sea.
  const LandMask mask(map, south - 1, std::min(90.0, north + 1));
  truth.Land = Image{SceneWords, rows, std::vector<uint8_t>(places.size())};
  for (size_t i = 0; i < places.size(); ++i)
    truth.Land.Pixels[i] = mask.IsLand(places[i].LatitudeDeg, places[i].LongitudeDeg) ? 1 : 0;

  // Always nine entries; a recording of one line repeats row 0 three times.
  for (int row : {0, rows / 2, rows - 1})
    for (int word : {0, SceneWords / 2, SceneWords - 1}) {
      const TGeodetic& p = places[size_t(row) * SceneWords + size_t(word)];
      truth.Places.push_back({row, word, p.LatitudeDeg, p.LongitudeDeg});
    }
  return truth;
}

namespace {

Image Textured(const Image& land, double landLevel, double seaLevel, double texture, int field) {
  Image out{land.Width, land.Height, std::vector<uint8_t>(land.Pixels.size())};
  for (int y = 0; y < land.Height; ++y)
    for (int x = 0; x < land.Width; ++x) {
      const size_t i = size_t(y) * size_t(land.Width) + size_t(x);
      const double base = land.Pixels[i] ? landLevel : seaLevel;
      // Subtracting 0.5 lets the texture both darken and brighten the base: noise of 0.75 with a
      // texture of 40 adds 10.
      const double v = base + texture * (FractalNoise(x, y, 1.0 / 24, 3, field) - 0.5);
      out.Pixels[i] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
    }
  return out;
}

}  // namespace

// Different field numbers, 7 and 8, give the two channels separate noise patterns over the same
// land.
Image VisiblePassScene(const Image& land) { return Textured(land, 190, 45, 40, 7); }
Image ThermalPassScene(const Image& land) { return Textured(land, 150, 90, 30, 8); }

}  // namespace synth
