#pragma once

// The options that shape NOAA processing's products: the part of a run's
// options (run/RunOptions.h) that ProcessNoaaApt reads. The decoder's and
// the run's options are built on it, so each option is declared here once.

#include "formats/DecodeTypes.h"

struct TNoaaOptions {
  bool Northbound = false;         // direction of the pass: turn the products by 180 degrees
  bool LargeImage = false;         // 3120-word lines and 3:2 vertical interpolation
  bool CropNoise = true;           // crop the noisy rows at the start and end of the pass
  bool EqualiseHistogram = true;   // a contrast-limited equalisation instead of a stretch
  bool LuminanceFromIR = false;    // the false colour's luminance from channel B
  TSharpen Sharpen = shSharpen;
  float Gamma = 1.5f;              // display gamma of both channels, MinGamma .. MaxGamma
};
