#pragma once

// The finishing the decoder tests are written against unless they say
// otherwise: the large picture, sharpened, gamma 2.2, and the levels as the
// decode left them (no auto black, equalisation or noise crop).

#include "decoder/DecoderOptions.h"

inline TDecoderOptions TestFinishing() {
  TDecoderOptions options;
  options.LargeImage = true;
  options.Sharpen = shSharpen;
  options.Gamma = 2.2f;
  options.AutoBlack = false;
  options.EqualiseHistogram = false;
  options.CropNoise = false;
  return options;
}
