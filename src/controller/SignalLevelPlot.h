#pragma once

// The signal-level histogram of the last decoded recording, laid out for a
// plot W pixels wide: column sums of the decoder's 32768 level counts, the
// height of a column, and the recommended maximum level of the decoded
// format. Window-free.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/DecodeTypes.h"
#include "run/RecommendedLevel.h"  // the line the plot draws

// Levels summed into one column: the nearest integer to 32768 / (W * 1.22),
// so that the plot ends near 82 % of the 16-bit range and a full-scale
// recording still shows where it clips. 82 for W = 329; at least 1.
int32_t BinsPerColumn(int width);

class TSignalLevelColumns {
public:
  // histogram: 32768 counts (may be null: no columns). Column i sums the
  // counts of levels i * a .. (i + 1) * a - 1, a = BinsPerColumn(width);
  // levels beyond width * a - 1 are not shown.
  void Sum(const int32_t* histogram, int width);
  void Clear();

  const std::vector<int64_t>& Columns() const { return FColumns; }
  int64_t Largest() const { return FLargest; }  // at least 1
  // Canvas row of a column's top in a plot `height` pixels high: height for
  // an empty column, 0 for the largest.
  int Top(int column, int height) const;

private:
  std::vector<int64_t> FColumns;
  int64_t FLargest = 1;
};

// The line's column: the nearest integer to width * fraction.
int RecommendedLevelX(TDecodeParameters format, int width);

// "Orbitview - Signal Level details", then " - " + stem + ".wav" when a stem is given.
std::string SignalLevelCaption(const std::string& fileStem);
