#include "TestScene.h"

#include "ValueNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace synth {
namespace {

constexpr int StepCount = 8;
// Fractions of the width where the bands end.
constexpr double StepsEnd = 0.22, ResolutionEnd = 0.40, CloudsEnd = 0.75;
// Horizontal edges are kept rare: a line-rate measurement over a few lines
// that straddle one sees the lines decorrelate.
constexpr int ResolutionCycle = 128;  // lines: vertical-bar rows, then line-paired bars
constexpr int VerticalBarRows = 112;
constexpr int CheckerLines = 128;     // height of a checker square
constexpr std::array<int, 6> BarPeriods = {2, 3, 4, 6, 8, 12};  // pixels per bar pair
constexpr int BarCyclesPerGroup = 3;  // short groups: no single tone lasts long in the envelope
constexpr int BarGroupGap = 6;        // pixels
constexpr std::array<int, 3> LinePeriods = {2, 4, 8};  // lines per bar pair
constexpr int CloudCell = 24;         // pixels of the coarsest noise octave

// Cloud amount 0 .. 1: four octaves of noise, cut so that about a third of
// the band is cloud, with soft edges.
double CloudCover(int x, int y) {
  const double n = FractalNoise(x, y, 1.0 / CloudCell, 4);
  return Smoothstep((n - 0.48) / 0.18);
}

ScenePoint ResolutionPoint(int x, int y, int bandWidth) {
  const int row = y % ResolutionCycle;
  if (row < VerticalBarRows) {
    int pos = 0;
    for (size_t g = 0;; g = (g + 1) % BarPeriods.size()) {
      const int period = BarPeriods[g];
      const int width = period * BarCyclesPerGroup;
      if (x < pos + width) return {((x - pos) % period) < period / 2 ? ScenePoint::BarOn : ScenePoint::BarOff};
      pos += width;
      if (x < pos + BarGroupGap) return {ScenePoint::Gap};
      pos += BarGroupGap;
    }
  }
  const int column = std::min<int>(x * static_cast<int>(LinePeriods.size()) / std::max(bandWidth, 1),
                                   static_cast<int>(LinePeriods.size()) - 1);
  const int period = LinePeriods[column];
  return {((row - VerticalBarRows) % period) < period / 2 ? ScenePoint::BarOn : ScenePoint::BarOff};
}

ScenePoint PointAt(int x, int y, int width) {
  const int stepsEnd = static_cast<int>(width * StepsEnd);
  const int resolutionEnd = static_cast<int>(width * ResolutionEnd);
  const int cloudsEnd = static_cast<int>(width * CloudsEnd);
  if (x < stepsEnd)
    return {ScenePoint::Step, static_cast<uint8_t>(std::min(x * StepCount / std::max(stepsEnd, 1), StepCount - 1))};
  if (x < resolutionEnd) return ResolutionPoint(x - stepsEnd, y, resolutionEnd - stepsEnd);
  if (x < cloudsEnd) return {ScenePoint::Cloud, 0, static_cast<float>(CloudCover(x, y))};
  const int square = std::max(4, (width - cloudsEnd) / 4);
  const bool on = (((x - cloudsEnd) / square) + (y / CheckerLines)) % 2 == 0;
  return {on ? ScenePoint::CheckerOn : ScenePoint::CheckerOff};
}

template <class Palette>
Image Paint(const SceneMap& map, Palette palette) {
  Image image;
  image.Width = map.Width;
  image.Height = map.Height;
  image.Pixels.resize(map.Points.size());
  for (size_t i = 0; i < map.Points.size(); ++i) image.Pixels[i] = palette(map.Points[i]);
  return image;
}

uint8_t ToByte(double level) { return static_cast<uint8_t>(std::clamp(std::lround(level), 0L, 255L)); }

}  // namespace

SceneMap::SceneMap(int width, int height) : Width(width), Height(height) {
  Points.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Points.push_back(PointAt(x, y, width));
}

Image VisibleScene(const SceneMap& map) {
  return Paint(map, [](const ScenePoint& p) -> uint8_t {
    switch (p.Kind) {
      case ScenePoint::Step: return ToByte(255.0 * p.StepIndex / (StepCount - 1));
      case ScenePoint::BarOn: return 192;   // moderate contrast: see BarCyclesPerGroup
      case ScenePoint::BarOff: return 64;
      case ScenePoint::Gap: return 128;
      case ScenePoint::Cloud: return ToByte(55 + 180 * p.Cover);
      case ScenePoint::CheckerOn: return 230;
      case ScenePoint::CheckerOff: return 25;
    }
    return 0;
  });
}

Image ThermalScene(const SceneMap& map, const std::function<double(double)>& levelOfKelvin,
                   const std::function<double(double)>& kelvinOfLevel,
                   std::vector<ThermalPatch>& patches) {
  // Warmest first, so that the steps brighten left to right as in the
  // visible scene (the thermal picture shows cold as bright).
  constexpr std::array<double, StepCount> StepKelvin = {310, 295, 280, 265, 250, 235, 220, 205};
  constexpr double BarOnKelvin = 250, BarOffKelvin = 290, GapKelvin = 270;
  constexpr double LandKelvin = 295, CloudTopDrop = 75;  // cloud tops down to 220 K
  constexpr double CheckerOnKelvin = 260, CheckerOffKelvin = 300;

  auto level = [&](double kelvin) { return ToByte(levelOfKelvin(kelvin)); };
  std::array<uint8_t, StepCount> steps{};
  for (int i = 0; i < StepCount; ++i) steps[i] = level(StepKelvin[i]);
  const uint8_t barOn = level(BarOnKelvin), barOff = level(BarOffKelvin), gap = level(GapKelvin);
  const uint8_t checkerOn = level(CheckerOnKelvin), checkerOff = level(CheckerOffKelvin);

  patches.clear();
  auto add = [&](const std::string& name, uint8_t value) {
    const double k = kelvinOfLevel(value);
    patches.push_back({name, static_cast<double>(value), k, k - 273.15});
  };
  for (int i = 0; i < StepCount; ++i) add("grey step " + std::to_string(i + 1), steps[i]);
  add("land (cloud-free)", level(LandKelvin));
  add("coldest cloud top", level(LandKelvin - CloudTopDrop));
  add("checker light squares", checkerOn);
  add("checker dark squares", checkerOff);

  // The cloud field's levels, tabulated: one temperature per 1/1024 of cover.
  constexpr int CoverSteps = 1024;
  std::array<uint8_t, CoverSteps + 1> cloud{};
  for (int i = 0; i <= CoverSteps; ++i) cloud[i] = level(LandKelvin - CloudTopDrop * i / CoverSteps);

  return Paint(map, [&](const ScenePoint& p) -> uint8_t {
    switch (p.Kind) {
      case ScenePoint::Step: return steps[p.StepIndex];
      case ScenePoint::BarOn: return barOn;
      case ScenePoint::BarOff: return barOff;
      case ScenePoint::Gap: return gap;
      case ScenePoint::Cloud: return cloud[static_cast<int>(std::lround(p.Cover * CoverSteps))];
      case ScenePoint::CheckerOn: return checkerOn;
      case ScenePoint::CheckerOff: return checkerOff;
    }
    return 0;
  });
}

}  // namespace synth
