/*
 * Turns level counts into column sums and pixel positions for a plot. Sum sets the columns and
 * their largest value together, and Top scales by that pair.
 */
#include "controller/SignalLevelPlot.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t Levels = 32768;

}  // namespace

int32_t BinsPerColumn(int width) {
  if (width < 1) return 1;
  return std::max<int32_t>(1, int32_t(std::lround(Levels / (width * LevelPlotSpan))));
}

void TSignalLevelColumns::Sum(const int32_t* histogram, int width) {
  Clear();
  if (!histogram || width < 1) return;
  const int32_t a = BinsPerColumn(width);
  // Columns beyond the last level keep this zero.
  FColumns.assign(size_t(width), 0);
  int32_t level = 0;
  for (int i = 0; i < width && level < Levels; ++i) {
    const int32_t end = std::min(level + a, Levels);
    int64_t sum = 0;
    for (; level < end; ++level) sum += histogram[level];
    FColumns[size_t(i)] = sum;
    FLargest = std::max(FLargest, sum);
  }
}

void TSignalLevelColumns::Clear() {
  FColumns.clear();
  // One rather than zero, so that Top can divide even when all counts are zero.
  FLargest = 1;
}

int TSignalLevelColumns::Top(int column, int height) const {
  if (column < 0 || size_t(column) >= FColumns.size()) return height;
  // With a largest sum of 200 and height 100, a sum of 50 gives row 75.
  return height - int(FColumns[size_t(column)] * height / FLargest);
}

int RecommendedLevelX(TDecodeParameters format, int width) {
  return int(std::lround(width * RecommendedLevel(format).Fraction));
}

std::string SignalLevelCaption(const std::string& fileStem) {
  std::string caption = "Orbitview - Signal Level details";
  if (!fileStem.empty()) caption += " - " + fileStem + ".wav";
  return caption;
}
