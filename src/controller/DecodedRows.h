#pragma once

// The rows of the decoder's raw picture as a front end shows them while a
// wave file is replayed: each row's decoded samples averaged down (or
// repeated up) to the width of the finished picture.

#include <cstdint>

#include "controller/FrontEnd.h"
#include "vendor/ipl/ipl.h"

// Rows firstRow .. endRow - 1 of raw, each from its first lineLength samples
// (1 .. raw.width) to width values (width >= 1); empty when the range is.
TDecodedRows DecodedRowsOf(const IplImage& raw, int32_t firstRow, int32_t endRow,
                           int32_t lineLength, int32_t width);
