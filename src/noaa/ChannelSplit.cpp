#include "noaa/ChannelSplit.h"

#include <algorithm>
#include <cmath>

#include "noaa/Histogram16.h"
#include "noaa/NoaaRounding.h"
#include "picture/BMPExtImage.h"

namespace noaa {
namespace {

constexpr int Top = THistogram16::Bins - 1;  // 65535
// A stretch whose ends meet is widened to this many values.
constexpr int MinimumStretch = 100;

// The value at which the running sum, continued from value `from`, first
// reaches target, plus one; the scan stops at the top value.
int EndOfShare(const THistogram16& histogram, int from, int64_t target, int64_t& sum) {
  int v = from;
  for (; v < Top; ++v) {
    sum += histogram[v];
    if (sum >= target) break;
  }
  if (v == Top) sum += histogram[Top];
  return v + 1;
}

// Window columns of a channel half of h samples starting at column `left`.
TRegion ChannelWindow(int left, int h, int top, int bottom, int endPer1040) {
  return {left + (h * 96) / 1040, top, left + (h * endPer1040) / 1040, bottom};
}

}  // namespace

void ContrastStretch(IplImage& picture, const TRegion& region, const TRegion& window,
                     int32_t lowerLimit, bool equalise, THistogram16& histogram) {
  histogram.Compute(picture, window);
  const int64_t total = histogram.Total(1, Top);  // zeros are not counted
  const int64_t low = (equalise ? 1 : 2) * total / 1000;
  const int64_t high = RoundToInt(double(total) * 998.0 / 1000.0);

  int64_t sum = 0;
  int lo = std::min(EndOfShare(histogram, 1, low, sum), Top - 1);
  // At least one more bin is always added before the top end is found.
  int hi = std::min(EndOfShare(histogram, lo, high, sum), Top);
  if (hi == lo + 1) {
    lo = 0;
  } else {
    lo = std::max(lo, std::clamp(lowerLimit, 0, Top - MinimumStretch));
    if (hi <= lo) hi = lo + MinimumStretch;
  }

  for (int v = 0; v < lo; ++v) histogram[v] = 0;
  for (int v = hi + 1; v <= Top; ++v) histogram[v] = 0;
  if (!equalise) {
    for (int v = lo; v <= hi; ++v) histogram[v] = 1;
  } else {
    // Contrast-limited equalisation: no value may take more than three times
    // its share of the output range.
    const int64_t average = std::max<int64_t>(histogram.Total(lo, hi) / (hi + 1 - lo), 1);
    const int32_t limit = int32_t(std::min<int64_t>(3 * average, INT32_MAX));
    for (int v = lo; v <= hi; ++v) histogram[v] = std::min(histogram[v], limit);
  }
  histogram.Equalise(picture, region);
}

void MakeGammaTable(float gamma, std::vector<uint8_t>& table) {
  table.resize(THistogram16::Bins);
  const double g = (gamma > 0.0f && std::isfinite(gamma)) ? gamma : 1.0;
  const double exponent = 1.0 / g;
  table[0] = 0;
  for (int v = 1; v <= Top; ++v)
    table[v] = uint8_t(std::clamp(RoundToInt(255.0 * std::pow(v / double(Top), exponent)), 0, 255));
}

void PrepareGreyPicture(TExtBitmap& picture, int width, int height) {
  if (picture.PixelFormat() != pf8bit) {
    picture.SetSize(0, 0);
    picture.SetPixelFormat(pf8bit);
  }
  picture.SetGreyPalette();
  picture.SetSize(width, height);
}

void SplitChannels(IplImage& picture, const TSplitRows& split, const TNoaaOptions& options,
                   THistogram16& histogram, TExtBitmap& channelA, TExtBitmap& channelB) {
  const int w = picture.width, rows = picture.height, h = w / 2;
  const bool equalise = options.EqualiseHistogram;
  const int s = split.SwitchRow;
  if (s > 2 && s < rows - 3) {
    // Each sensor of a switching channel A gets its own stretch.
    const int topFirst = s > (3 * rows) / 20 ? rows / 20 : 0;
    ContrastStretch(picture, {0, 0, h, s + 1}, ChannelWindow(0, h, topFirst, s + 1, 985), split.BlackA,
                    equalise, histogram);
    const int lastRow = s < (17 * rows) / 20 ? (19 * rows) / 20 - 1 : rows - 1;
    ContrastStretch(picture, {0, s + 1, h, rows}, ChannelWindow(0, h, s + 1, lastRow + 1, 985),
                    split.BlackA, equalise, histogram);
  } else {
    ContrastStretch(picture, {0, 0, h, rows}, ChannelWindow(0, h, 0, rows, 995), split.BlackA,
                    equalise, histogram);
  }
  ContrastStretch(picture, {h, 0, w, rows}, ChannelWindow(h, h, 0, rows, 995), split.BlackB,
                  equalise, histogram);

  // Both channels share the display gamma.
  std::vector<uint8_t> gamma;
  MakeGammaTable(options.Gamma, gamma);

  int first = 0, count = rows;
  if (split.Last != 0) {
    first = std::clamp(split.First, 0, rows - 1);
    count = std::clamp(split.Last, first, rows - 1) + 1 - first;
  }
  PrepareGreyPicture(channelA, h, count);
  PrepareGreyPicture(channelB, h, count);
  for (int r = 0; r < count; ++r) {
    const uint16_t* source = Row16(picture, first + r);
    const int target = options.Northbound ? count - 1 - r : r;
    uint8_t* a = channelA.ScanLine(target);
    uint8_t* b = channelB.ScanLine(target);
    if (options.Northbound) {
      for (int i = 0; i < h; ++i) {
        a[h - 1 - i] = gamma[source[i]];
        b[h - 1 - i] = gamma[source[h + i]];
      }
    } else {
      for (int i = 0; i < h; ++i) {
        a[i] = gamma[source[i]];
        b[i] = gamma[source[h + i]];
      }
    }
  }
}

}  // namespace noaa
