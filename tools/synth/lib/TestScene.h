#pragma once

// The built-in test scene. Across the width, in bands: eight grey steps, a
// resolution pattern (bar groups of 2 to 12 pixels, and line-paired bars of 2
// to 8 lines), a smooth cloud-like field and a checkerboard of sharp edges.
// The scene depends only on its size, never on the recording's seed.

#include <cstdint>
#include <functional>
#include <vector>

#include "Synth.h"

namespace synth {

// What the scene holds at one pixel, before a palette gives it a level.
struct ScenePoint {
  enum Kind : uint8_t { Step, BarOn, BarOff, Gap, Cloud, CheckerOn, CheckerOff } Kind;
  uint8_t StepIndex = 0;  // 0 (darkest) .. 7
  float Cover = 0;        // cloud amount 0 .. 1
};

// The scene's areas for one size, computed once and painted by the palettes.
struct SceneMap {
  SceneMap(int width, int height);
  int Width, Height;
  std::vector<ScenePoint> Points;  // row-major
};

// Reflectance-like levels, 0 .. 255; the mean is about 120 so that the
// recording spends much of its time well below the white level.
Image VisibleScene(const SceneMap& map);

// The same geometry as temperatures: each area's temperature is turned into
// an integer level by levelOfKelvin, and `patches` receives the areas of
// known temperature (their kelvin as kelvinOfLevel gives it for the level
// actually sent).
Image ThermalScene(const SceneMap& map, const std::function<double(double)>& levelOfKelvin,
                   const std::function<double(double)>& kelvinOfLevel,
                   std::vector<ThermalPatch>& patches);

}  // namespace synth
