/*
 * Puts each line on a common scale with the zero level and gain from its record. The samples pass
 * through a float buffer and a signed 16-bit buffer before returning to the row. Records are
 * changed in place while ZeroLevel and Gain stay, so a second call would calibrate again.
 */
#include "noaa/LineCalibration.h"

#include <algorithm>
#include <vector>

#include "noaa/NoaaImage.h"
#include "noaa/NoaaRounding.h"
#include "noaa/SignalNOAAapt.h"
#include "vendor/nsp/nsp.h"

namespace noaa {
namespace {

// The difference is taken in 64 bits so that it cannot overflow. A mean of 1100 with zero 1000 and
// gain 0.5 becomes 200.
int32_t CalibrateMean(int32_t mean, int32_t zero, float k) {
  return RoundToInt(float(int64_t(mean) - zero) * k);
}

}  // namespace

void CalibrateLines(IplImage& picture, std::span<TNoaaLineStats> records) {
  const int w = picture.width;
  // Rows beyond the last record keep their raw samples.
  const int rows = std::min<int>(picture.height, int(records.size()));
  std::vector<float> values(static_cast<size_t>(w));
  std::vector<int16_t> words(static_cast<size_t>(w));
  for (int y = 0; y < rows; ++y) {
    TNoaaLineStats& r = records[y];
    const float zero = float(r.ZeroLevel);
    const float k = 1.0f / r.Gain;
    r.SpaceAMean = CalibrateMean(r.SpaceAMean, r.ZeroLevel, k);
    r.TelemetryAMean = CalibrateMean(r.TelemetryAMean, r.ZeroLevel, k);
    r.SpaceBMean = CalibrateMean(r.SpaceBMean, r.ZeroLevel, k);
    r.TelemetryBMean = CalibrateMean(r.TelemetryBMean, r.ZeroLevel, k);

    uint16_t* row = Row16(picture, y);
    float* f = values.data();
    for (int x = 0; x < w; ++x) f[x] = (float(row[x]) - zero) * k;
    // Rounded and saturated to 16 signed bits, then clamped to the 14-bit
    // scale: below the zero level gives 0, never a wrapped value.
    nspsbFloatToInt(f, words.data(), w, 16, NSP_Round | NSP_Clip);
    nspwbThresh1(words.data(), w, 0, NSP_LT);
    nspwbThresh1(words.data(), w, CalibratedTop, NSP_GT);
    const int16_t* s = words.data();
    for (int x = 0; x < w; ++x) row[x] = uint16_t(s[x]);
  }
}

}  // namespace noaa
