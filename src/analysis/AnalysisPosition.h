#pragma once

#include <cstdint>

// First sample of a stretch of `stretch` samples placed at `position` (0 .. 1,
// clamped; NaN counts as 0) of the room a file of `total` samples leaves for
// it: round((total - stretch) * position), ties to even.
int32_t StretchStart(int32_t total, int32_t stretch, double position);

// Seconds of high-resolution counter ticks.
double TicksToSeconds(int64_t ticks);
