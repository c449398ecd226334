#pragma once

// Where each format's black and white references lie in the line, found in
// the average line (the grey wedge, the "piano key", the sync pulse or a
// fixed part of the line), and the white and black levels measured there.

#include <cstdint>

#include "formats/DecodeTypes.h"
#include "formats/StatisticsLog.h"
#include "vendor/ipl/ipl.h"

struct TAverageLineMeasures {
  int32_t Width = 0;  // W: columns of the working copy
  float Mean = 0.0f;
  float Max = 0.0f;
  bool Flat = false;         // Mean > 0.8 Max: no structure to keep out of the equalisation
  int32_t SyncLength = 0;    // T = cycles * R / f, the nominal sync (not SICH's 33 ms template)
  int32_t QuarterCycle = 0;  // Q = R / (4 f)
  float SyncLevel = 0.0f;    // s: mean of T values from 0 (SICH: from T / 2)
  int32_t MaxVideo = 1;      // Max rounded, at least 1
};

TAverageLineMeasures MeasureAverageLine(const float* average, int32_t width,
                                        TDecodeParameters format, int32_t rate,
                                        int32_t syncCycles, int32_t syncFrequency);

struct TReferenceStretches {
  int32_t J = 0;  // black reference: from J ...
  int32_t M = 0;  // ... to M (its use differs per step)
  int32_t H = 0;  // white reference: L values from column H
  int32_t L = 0;
  int32_t N = 0;  // white level (Okean, NOAA, SICH, Okean-O, Meteosat, WEFAX)
  int32_t O = 0;  // black level (Okean, NOAA, SICH; 0 for the others)
};

// Messages of a reference not found where the format puts it.
inline constexpr const char* MeteorWedgeNotFound = "Error: Meteor specified but wedge not found.";
inline constexpr const char* WedgeNotFound = "Error: Okean/Resurs specified but wedge not found.";
inline constexpr const char* EstimatedWedgeLine1 = "  Using estimated wedge position, may indicate";
inline constexpr const char* EstimatedWedgeLine2 = "  wrong sampling frequency or poor signal.";
inline constexpr const char* NoaaSyncBNotFound =
    "Warning: NOAA channel B sync not found, white level taken from the average line.";

// picture: the working copy (rows of W columns); average: W values. Every
// index examined stays inside the line; a wedge that is not found falls
// back to its nominal position with the three log lines. trackedRows: the
// rows are the line tracking's, which open on the sync's start (see
// WefaxTrackedWhiteFrom840).
TReferenceStretches LocateReferences(const IplImage& picture, const float* average,
                                     const TAverageLineMeasures& measures,
                                     TDecodeParameters format, int32_t rate, TStatisticsLog* log,
                                     bool trackedRows = false);

// WEFAX's white reference, in 840ths of the line from the row's opening:
// 13 as specified, where a row opens two samples after its step's template,
// about a word after the line's start, so that the stretch begins on the
// step (14 words into the line). A tracked row opens on the line's start,
// and the band-limited step rises over about a word: the stretch begins a
// word after the step, still 13 words short of the white's end.
constexpr int32_t WefaxWhiteFrom840 = 13;
constexpr int32_t WefaxTrackedWhiteFrom840 = 15;

// NOAA: the column just after the channel B sync in the average line (the
// best of the 39-word pattern laid backwards from each column of the middle
// tenth of the line), or -1 when no column scores above 0.
int32_t FindNoaaSyncB(const float* average, int32_t width, float mean, int32_t rate);
