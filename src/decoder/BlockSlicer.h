#pragma once

// Two-level slicing of an envelope block: the level sits halfway between the
// lowest and highest value of a short running average, so a burst of the
// sync tone slices into a square wave whatever the signal's strength.

#include <cstdint>

#include "vendor/nsp/nsp.h"

// Level of n envelope values (re): with m their mean, s starts at m and
// follows s = (7 s + v) / 8 over the block; the level is the mean of the
// lowest and highest s (m included). Single precision; 0 for n < 1.
float SlicingLevel(const SCplx* block, int32_t n);

// im = +1 where re - level > 0, else -1, for the first n elements; returns the level.
float SliceBlock(SCplx* block, int32_t n);
