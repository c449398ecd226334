#pragma once

// The false-colour picture of a pass: each pixel coloured by the temperature
// the thermal channel B measures there, with the brightness of the luminance
// channel, through a 100 x 256 colour map; and the temperature picture and
// table that the temperature readout uses.

#include "noaa/SignalNOAAapt.h"

class TExtBitmap;
class TSensor;

namespace noaa {

class TWedgeCounts;

struct TFalseColourTargets {
  TExtBitmap* FalseColour = nullptr;          // becomes 24-bit, the luminance picture's size
  TExtBitmap* Temperature = nullptr;          // may be null: 8-bit thermal value per pixel
  TGreyTemperatures* GreyTemperatures = nullptr;  // may be null: Celsius per thermal value
};

// luminance: the finished channel A or B picture (already turned when
// northbound). smoothed: the smoothed calibrated working picture, exactly
// twice as wide as luminance and with at least its height + firstRow rows;
// its row firstRow + r, channel B half, gives output row r. lookup: the
// colour map or null (which shows a warning and colours by brightness only).
// Inputs that do not fit produce nothing.
void MakeFalseColour(const TExtBitmap& luminance, const IplImage& smoothed, int firstRow,
                     bool northbound, const TSensor& sensor, const TWedgeCounts& counts,
                     const TExtBitmap* lookup, const TFalseColourTargets& targets);

}  // namespace noaa
