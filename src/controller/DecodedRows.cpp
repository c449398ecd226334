/*
 * Clamps the requested rows and the line length to the raw picture, then averages each row in
 * whole samples to the output width.
 */
#include "controller/DecodedRows.h"

#include <algorithm>

#include "vendor/ipl/IplGrey16.h"

TDecodedRows DecodedRowsOf(const IplImage& raw, int32_t firstRow, int32_t endRow,
                           int32_t lineLength, int32_t width) {
  TDecodedRows rows;
  firstRow = std::max(firstRow, 0);
  endRow = std::min(endRow, int32_t(raw.height));
  lineLength = std::clamp(lineLength, 1, int32_t(raw.width));
  if (endRow <= firstRow || width < 1) return rows;
  rows.FirstRow = firstRow;
  rows.Rows = endRow - firstRow;
  rows.Width = width;
  rows.Values.resize(size_t(rows.Rows) * size_t(width));
  uint16_t* out = rows.Values.data();
  for (int32_t y = firstRow; y < endRow; ++y) {
    const uint16_t* in = Row16(raw, y);
    for (int32_t x = 0; x < width; ++x) {
      // The samples whose positions fall within output pixel x; at least one.
      const int64_t from = int64_t(x) * lineLength / width;
      // With 5 samples to 2 values the spans are 0-1 and 2-4. With 2 to 4, from + 1 repeats each
      // sample twice and keeps the divisor above zero.
      const int64_t to = std::max<int64_t>(int64_t(x + 1) * lineLength / width, from + 1);
      uint64_t sum = 0;
      for (int64_t i = from; i < to; ++i) sum += in[i];
      *out++ = uint16_t(sum / uint64_t(to - from));
    }
  }
  return rows;
}
