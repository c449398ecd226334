#pragma once

// Black level, noise crop and per-row gain of the working copy: after this
// step black is 0 and the format's white reference a fixed value on the
// 14-bit scale, every value within 0 .. 16383.

#include <cstdint>
#include <vector>

#include "decoder/Grey16Image.h"
#include "decoder/PictureFinishing.h"
#include "decoder/ReferenceLevels.h"
#include "formats/StatisticsLog.h"

// Per-row black and white references (Meteor, Resurs, Okean, SICH only).
struct TRowReferences {
  std::vector<int32_t> BlackMean;  // stretch of M - J - 1 values from J
  std::vector<int32_t> BlackSd;
  std::vector<int32_t> WhiteMean;  // stretch (H, L)
  int64_t BlackSum = 0;            // of the rows whose black sd is below 200
  int32_t BlackCount = 0;
};

bool HasRowReferences(TDecodeParameters format);
TRowReferences MeasureRowReferences(const IplImage& picture, const TReferenceStretches& ref);

// P: 0 unless AutoBlack; a level above a quarter of the average line's
// maximum is taken as wrong and gives 0.
float BlackLevel(TDecodeParameters format, bool autoBlack, const float* average,
                 const TAverageLineMeasures& measures, const TReferenceStretches& ref,
                 const TRowReferences& rows);

// Noisy or blank rows at the picture's end, counted from the bottom up while
// each row's black level (relative to P) and black noise (relative to the
// average line's maximum) add up to more than 5; an even count, 0 for
// pictures of 80 rows or fewer and for formats without row references.
int32_t NoisyRowsAtEnd(TDecodeParameters format, int32_t rows, const TRowReferences& refs,
                       float blackLevel, int32_t maxVideo);

// Meteor and Resurs: the white stretch moved right, at least one column,
// onto the first column brighter than the sync level (but not beyond
// W - L - 1).
int32_t AdvanceWhiteStretch(int32_t h, int32_t length, const float* average, int32_t width,
                            float syncLevel);

// The gain of the next row: an undefined quotient keeps the previous gain,
// and a rise is smoothed to a tenth of its size.
float NextGain(float previous, double computed);

// (x - P) * g in single precision, rounded and clamped to 0 .. 16383.
void ApplyRowGain(uint16_t* row, int32_t width, float blackLevel, float gain);

// The whole step on the working copy, which may be replaced by one with the
// noisy end rows cropped. Returns the average line's flatness for the
// equalisation.
bool CorrectLevels(TIplImagePtr& picture, const float* average, const TFinishSettings& settings,
                   TStatisticsLog* log, const TFinishProgress& progress);
