#pragma once

// Finishing of the calibrated working picture before the channel split: the
// noisy rows at the start and end of the pass, the black points of both
// channels, sharpening, the smoothed copy the false colour reads, and the
// noise crop.

#include <cstdint>
#include <span>

#include "formats/DecodeTypes.h"
#include "noaa/AptGeometry.h"
#include "noaa/ChannelIdentification.h"
#include "noaa/NoaaImage.h"

struct TNoaaLineStats;
class TStatisticsLog;

namespace noaa {

class THistogram16;

// First and last clean row as fractions of H - 1, so that they apply to the
// picture before and after vertical interpolation alike.
struct TCleanRows {
  float First = 0.0f;
  float Last = 1.0f;
};

// From the calibrated records: a row is clean when its channel B space view
// is about as steady and as bright as in the middle three fifths of the pass.
// The scan from either end stops at the outer fifths.
TCleanRows FindCleanRows(std::span<const TNoaaLineStats> records);

struct TBlackPoints {
  int32_t A = 0;  // lower stretch limits, calibrated scale
  int32_t B = 0;
};

// The values below which 0.5 % of each channel's image lie (channel A over
// the middle three fifths of the rows, channel B over all but the outer
// twentieths), on the calibrated picture.
TBlackPoints FindBlackPoints(IplImage& picture, const TAptGeometry& geometry,
                             THistogram16& histogram);

// The picture convolved with the 3 x 3 smoothing kernel (1 4 1 cross, / 8);
// null when memory runs out.
TIplImagePtr MakeSmoothedCopy(const IplImage& picture);

// Convolves the picture in place with the kernel of its line width and the
// sharpening choice; 2080-word lines with shNone stay as they are.
void SharpenPicture(IplImage& picture, bool largeImage, TSharpen sharpen);

// Rows of the working picture that the split keeps.
struct TCropRows {
  int First = 0;
  int Last = 0;  // 0: all rows
};

// With cropNoise, the clean rows scaled to the working picture's height
// (logged as "NOAA: Noise crop:  first clean = %d  last = %d  (height=%d)"
// with recordRows - 1); a channel switch inside the cropped rows is dropped
// and the content revised. switchRow is in rows of the working picture.
TCropRows CropNoisyRows(bool cropNoise, const TCleanRows& clean, int workingRows, int recordRows,
                        TChannelAContent& content, int& switchRow, TStatisticsLog* log);

}  // namespace noaa
