#pragma once

// The table of the eight decode formats and the lengths derived from it.
// Every length is in samples at the receiver sampling rate R, in integer
// arithmetic with products formed before quotients.

#include <cstdint>

#include "decoder/DecodeTypes.h"

struct TDecodeFormatRow {
  int32_t LinesPerSecond;
  int32_t SyncFrequency;  // Hz of the sync tone
  int32_t SyncCycles;     // cycles of the sync tone in the template
  int32_t ImageWidth;     // pixels of the finished picture
  float SyncThreshold;    // template correlation that accepts a first sync
};

// The row of a format; throws std::invalid_argument for a value outside
// dpMeteor .. dpWEFAX.
const TDecodeFormatRow& DecodeFormatRow(TDecodeParameters format);

// SICH lines start with a 33 ms step (22 ms low, 11 ms high) rather than a
// tone burst: its template replaces the generic one.
constexpr int32_t SichTemplateMilliseconds = 33;

// Zero for a rate of 0 or lines-per-second of 0.
int32_t SamplesPerLine(int32_t rate, int32_t linesPerSecond);
// cycles * R / f: the generic template length, and the nominal sync length
// that the reference levels use even for SICH.
int32_t SyncTemplateLength(int32_t rate, int32_t syncCycles, int32_t syncFrequency);
int32_t SichTemplateLength(int32_t rate);
int32_t StoreCapacity(int32_t rate);  // 1.2 s
// End-of-line watch window: 10 for a one-cycle template, else a third of a
// sync cycle (half with the synchronous detector's coarser sampling).
int32_t SyncWatchWindow(int32_t rate, int32_t syncCycles, int32_t syncFrequency, bool tapeInput);
// Raw picture of a stream: 10 % wider than a line, an even number of rows.
int32_t RawPictureWidth(int32_t rate, int32_t linesPerSecond);
int32_t RawPictureRows(int32_t rate, int32_t linesPerSecond, int64_t expectedSamples);
