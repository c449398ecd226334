#pragma once

// The resolution chart (--scene chart): detail at every frequency up to the
// band edge, one pixel per transmitted word or picture element. Bands of
// eight rows repeat down the picture:
//   1. bars 1, 2, 3, 4 and 8 pixels wide, black and white, in groups of
//      40, 5, 20, 15 and 4 periods, repeated across the width;
//   2. a sweep: a cosine whose frequency rises linearly across the width
//      from 0.02 to 0.48 cycles per pixel;
//   3. edges at fractional positions: a black-to-white edge every 22
//      pixels, 11.0 + (row % 8) / 8 pixels into each cell, the pixel it cuts
//      holding the white share of its span;
//   4. small text: the band's number in digits 3 pixels wide and 5 high,
//      strokes one pixel wide, 6 pixels apart;
// No pattern repeats at a sync's rate for long: at NOAA's 4160 words a
// second a 16-pixel period would be Meteor's 256 Hz tone, 5 pixels sync
// B's 832 pulses a second, 4 pixels sync A's 1040 Hz.
//   5. a wedge from black to white across the width.
// It depends only on its size.

#include "Synth.h"

namespace synth {

constexpr int ChartBandRows = 8;
constexpr int ChartBands = 5;

Image ChartScene(int width, int height);

}  // namespace synth
