#pragma once

// Calibration of every line of the working picture from its fitted zero
// level and gain: zero modulation becomes 0 and the grey-scale wedge n reads
// about 2048 n - 64, on the 14-bit scale 0 .. 16383.

#include <span>

struct IplImage;
struct TNoaaLineStats;

namespace noaa {

constexpr int CalibratedTop = 16383;

// Each sample v of row y becomes round((v - ZeroLevel) / Gain), clamped to
// 0 .. 16383; the four means of the record likewise (unclamped). The
// standard deviations stay on the raw scale.
void CalibrateLines(IplImage& picture, std::span<TNoaaLineStats> records);

}  // namespace noaa
