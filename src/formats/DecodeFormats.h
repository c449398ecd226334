#pragma once

// The facts of the transmission formats: the subcarrier and the stream's
// rate they share, the table of the eight decode formats and the lengths
// derived from it. Every length is in samples at the receiver sampling rate
// R, in integer arithmetic with products formed before quotients.

#include <cstdint>

#include "formats/DecodeTypes.h"

// Every format's picture amplitude-modulates this subcarrier.
constexpr int32_t CarrierHz = 2400;
// The rate of the stream the decoder reads (a recording at another rate is
// converted to it).
constexpr int32_t NominalRate = 11025;  // Hz
// NOAA APT: words (picture elements) per second, 2080 per line of each channel pair.
constexpr int32_t AptWordsPerSecond = 4160;
// Okean's finished picture is narrower than its table row's.
constexpr int32_t OkeanImageWidth = 554;
// The synchronous detector of tape input delivers four samples per carrier
// cycle: the decoder then assumes this rate for a recording at `rate`.
constexpr int32_t TapeInputRate(int32_t rate) { return rate * (4 * CarrierHz) / NominalRate; }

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
