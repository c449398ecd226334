/*
 * Places a stretch within a recording and converts counter ticks to seconds.
 */
#include "analysis/AnalysisPosition.h"

#include <algorithm>
#include <cmath>

#include "signal/SignalProcessing.h"

int32_t StretchStart(int32_t total, int32_t stretch, double position) {
  const double p = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
  // A stretch longer than the file leaves no room and starts at 0.
  const double room = std::max(0.0, double(total) - double(stretch));
  return int32_t(std::nearbyint(room * p));
}

double TicksToSeconds(int64_t ticks) {
  return PerformanceFrequency > 0 ? double(ticks) / double(PerformanceFrequency) : 0.0;
}
