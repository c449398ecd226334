#pragma once

// Smooth value noise on an integer lattice, for the built-in scenes. Fixed
// hashes: a scene depends only on its size, never on the recording's seed.

#include <cstdint>

namespace synth {

// 3 t^2 - 2 t^3 of t clamped to 0 .. 1: a step from 0 to 1 with flat ends.
double Smoothstep(double t);

// 0 .. 1 at lattice point (x, y) of an octave; `field` tells independent
// noise fields of one scene apart (field 0 is the test scene's).
double LatticeValue(int64_t x, int64_t y, int octave, int field = 0);

// 0 .. 1, interpolated smoothly between the lattice points around (x, y).
double SmoothNoise(double x, double y, int octave, int field = 0);

// 0 .. 1: `octaves` octaves of smooth noise, the first at `scale` lattice
// cells per pixel, each next one twice as fine and half as strong.
double FractalNoise(double x, double y, double scale, int octaves, int field = 0);

}  // namespace synth
