#pragma once

// Small operations on the decoder's 16-bit single-channel images (the raw
// picture and the working copies of picture finishing).

#include "vendor/ipl/IplGrey16.h"

// A new image holding the top-left width x height region of the source
// (whose region of interest is left cleared); null when either size is below
// 1 or exceeds the source.
TIplImagePtr CropTopLeft(const IplImage& source, int width, int height);
