#pragma once

// The last step of the channel pictures: the contrast stretch of each
// channel (optionally a contrast-limited histogram equalisation), the gamma
// tables, and the split of the 16-bit working picture into the 8-bit channel
// A (left half of every line) and channel B (right half) pictures.

#include <array>
#include <cstdint>
#include <vector>

#include "noaa/NoaaImage.h"
#include "noaa/NoaaOptions.h"

class TExtBitmap;

namespace noaa {

class THistogram16;

// Stretches region in place from the histogram of window: the darkest 0.1 %
// (equalise) or 0.2 % (straight stretch) of the window's non-zero values and
// the brightest 0.2 % are cut, the lower end raised to at least lowerLimit;
// the values between are spread over 0 .. 65535, evenly (straight stretch)
// or by their counts limited to three times the average (equalise).
void ContrastStretch(IplImage& picture, const TRegion& region, const TRegion& window,
                     int32_t lowerLimit, bool equalise, THistogram16& histogram);

// 16-bit value to 8-bit grey: round(255 (v / 65535)^(1 / gamma)), 0 for 0.
// A gamma that is not positive and finite is taken as 1.
void MakeGammaTable(float gamma, std::vector<uint8_t>& table);

// What the steps before the split found in the working picture.
struct TSplitRows {
  int First = 0;         // first working row to output
  int Last = 0;          // last working row to output; 0: all rows
  int SwitchRow = -1;    // channel A switch, working rows; -1 none
  int32_t BlackA = 0;    // lower stretch limits
  int32_t BlackB = 0;
};

// Stretches the working picture in place (equalised with
// options.EqualiseHistogram), then writes the two channel pictures (8-bit
// grey, W/2 wide, at options.Gamma, turned with options.Northbound).
void SplitChannels(IplImage& picture, const TSplitRows& rows, const TNoaaOptions& options,
                   THistogram16& histogram, TExtBitmap& channelA, TExtBitmap& channelB);

// Makes picture an 8-bit grey picture of the given size.
void PrepareGreyPicture(TExtBitmap& picture, int width, int height);

}  // namespace noaa
