#pragma once

// Measures of a stretch of one raw picture row: c values from column a.
// Stretches are clipped to the row, so a reference position near an edge
// never reads outside it.

#include <cstdint>

struct TStretchStats {
  int32_t Mean = 0;    // sum in single precision / c, rounded (ties to even)
  int32_t StdDev = 0;  // sqrt(sum of (v - Mean)^2 / c), rounded
};

// Zero stats for a stretch with no values inside the row.
TStretchStats MeasureStretch(const uint16_t* row, int32_t width, int32_t from, int32_t count);
int32_t StretchMean(const uint16_t* row, int32_t width, int32_t from, int32_t count);

// The largest (sum of `block` consecutive values div block) over the
// count div block whole blocks laid from `from`; 0 when there is no whole
// block inside the row.
int32_t BlockMaximum(const uint16_t* row, int32_t width, int32_t from, int32_t count,
                     int32_t block);
