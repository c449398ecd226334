/*
 * Builds repeatable noise without stored state: FractalNoise sums octaves of SmoothNoise, which
 * blends the hashed LatticeValue of the four surrounding corners with weights eased by Smoothstep.
 */
#include "ValueNoise.h"

#include <algorithm>
#include <cmath>

namespace synth {

double Smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double LatticeValue(int64_t x, int64_t y, int octave, int field) {
  uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
               static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
               static_cast<uint64_t>(octave + 1) * 0x165667B19E3779F9ull ^ 0x5EEDull ^
               static_cast<uint64_t>(field) * 0xD6E8FEB86659FD93ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  // The top 53 bits fit a double exactly, so the result can be 0 but stays below 1.
  return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53);
}

double SmoothNoise(double x, double y, int octave, int field) {
  // Floor, unlike truncation, keeps the fraction from 0 to 1 for negative positions too: -0.25
  // lies in cell -1 at 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
  const double tx = Smoothstep(x - fx), ty = Smoothstep(y - fy);
  const double a = LatticeValue(ix, iy, octave, field), b = LatticeValue(ix + 1, iy, octave, field);
  const double c = LatticeValue(ix, iy + 1, octave, field), d = LatticeValue(ix + 1, iy + 1, octave, field);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double FractalNoise(double x, double y, double scale, int octaves, int field) {
  double sum = 0, weight = 0, amplitude = 1;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += amplitude * SmoothNoise(x * scale, y * scale, octave, field);
    weight += amplitude;
    scale *= 2;
    amplitude *= 0.5;
  }
  // Dividing by the summed weights keeps the range: four octaves weigh 1 + 0.5 + 0.25 + 0.125 =
  // 1.875. At least one octave is needed.
  return sum / weight;
}

}  // namespace synth
