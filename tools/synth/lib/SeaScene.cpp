#include "SeaScene.h"

#include <algorithm>
#include <cmath>

#include "ValueNoise.h"

namespace synth {
namespace {

// Independent noise fields of the scene.
enum Field { Coastline = 1, Relief, Wind, Streaks, Slicks, Speckle };

// Features change slowly down the picture (along the track): horizontal
// edges would make the lines on either side unlike each other, and a
// line-rate measurement over a few lines that straddle one would see them
// decorrelate.
constexpr double CoastFraction = 0.955;  // mean coastline, fraction of the width from the left
constexpr double CoastWander = 0.008;    // +- of the width
constexpr double CoastLines = 150;       // lines per coarsest coastline wiggle

// Inland from the coast, in pixels: a low shore, the slope facing the radar
// rising to its saturated crest, the radar shadow behind it, then land. The
// crest and the calm water off the coast give every line full white and
// full black wide enough that a decoder's smearing leaves their middles at
// the level sent.
constexpr double ShoreEnd = 6, SlopeEnd = 12, CrestEnd = 24, ShadowEnd = 36;
constexpr double ShoreLevel = 90;
constexpr double LandLevel = 100, LandRelief = 60;

// The sea: dark, brighter where the wind roughens it. Off the coast lies
// the calm of its lee, black for LeeCalmPixels and reaching the open sea's
// level at LeePixels; slicks are black too.
constexpr double LeeCalmPixels = 45, LeePixels = 75;
constexpr double SeaLevel = 62;   // mean backscatter of the open sea
constexpr double WindLevel = 40;  // from the calmest to the windiest cells
constexpr double StreakLevel = 10;
constexpr double SlickThreshold = 0.74, SlickEdge = 0.08;  // of the slick field: a few per cent of the sea
constexpr double SpeckleSpread = 0.06;  // standard deviation of the multiplicative grain

double CoastAt(int y, int width) {
  const double wander = 2 * FractalNoise(0, y, 1.0 / CoastLines, 3, Coastline) - 1;
  return width * (CoastFraction + CoastWander * wander);
}

double LandAt(int x, int y, double inland) {
  if (inland < ShoreEnd) return ShoreLevel;
  if (inland < SlopeEnd) return ShoreLevel + (255 - ShoreLevel) * (inland - ShoreEnd) / (SlopeEnd - ShoreEnd);
  if (inland < CrestEnd) return 255;
  if (inland < ShadowEnd) return 0;
  return LandLevel + LandRelief * FractalNoise(x, y, 1.0 / 12, 2, Relief);
}

double SeaAt(int x, int y, double offshore) {
  // Wind cells stretched along the track, fine oblique streaks over them.
  const double wind = FractalNoise(x, y * 0.5, 1.0 / 60, 3, Wind);
  const double streaks = SmoothNoise(x / 7.0 + y / 30.0, y / 90.0, 0, Streaks) - 0.5;
  const double slick = Smoothstep((FractalNoise(x, y * 0.5, 1.0 / 45, 3, Slicks) - SlickThreshold) / SlickEdge);
  const double lee = Smoothstep((offshore - LeeCalmPixels) / (LeePixels - LeeCalmPixels));
  return (SeaLevel + WindLevel * (wind - 0.5) + StreakLevel * streaks) * (1 - slick) * lee;
}

// Uniform about 1, the spread being its standard deviation.
double Grain(int x, int y) {
  return 1 + SpeckleSpread * std::sqrt(12.0) * (LatticeValue(x, y, 0, Speckle) - 0.5);
}

}  // namespace

Image RadarSeaScene(int width, int height) {
  Image image;
  image.Width = width;
  image.Height = height;
  image.Pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const double coast = CoastAt(y, width);
    uint8_t* row = image.Pixels.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const double level = x >= coast ? LandAt(x, y, x - coast) : SeaAt(x, y, coast - x) * Grain(x, y);
      row[x] = static_cast<uint8_t>(std::clamp(std::lround(level), 0L, 255L));
    }
  }
  return image;
}

}  // namespace synth
