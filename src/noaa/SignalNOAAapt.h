#pragma once

// NOAA APT products: from the decoder's raw picture of a pass to the
// channel A and B pictures, the false-colour and temperature pictures and
// the per-line telemetry records.
//
// ProcessNoaaApt is a sequence of named steps, each in its own unit:
//   AptGeometry          line geometry, column profile, channel B sync, line shift
//   Telemetry            per-line statistics, wedge and minute phases, zero and gain fit
//   LineCalibration      the calibration of every line
//   ChannelIdentification what channel A carries, the wedge table
//   ThermalInputs        wedge counts, black body, the sensor's calibration
//   PictureFinishing     noise crop, black points, sharpening, smoothing
//   ChannelSplit         contrast stretch, gamma, the split into two pictures
//   FalseColour          the false-colour and temperature pictures

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/DecodeTypes.h"
#include "noaa/ChannelIdentification.h"
#include "noaa/NoaaOptions.h"
#include "noaa/Thermal.h"
#include "vendor/ipl/IplGrey16.h"

struct IplImage;
class TExtBitmap;
class TStatisticsLog;

// One record per line of the working picture (before any vertical
// interpolation). The four means end on the calibrated 14-bit scale
// (0 .. 16383, zero modulation 0); the four standard deviations stay on the
// raw picture's scale.
struct TNoaaLineStats {
  int32_t SpaceAMean = 0;
  int32_t TelemetryAMean = 0;
  int32_t SpaceBMean = 0;
  int32_t TelemetryBMean = 0;
  int32_t SpaceAStdDev = 0;
  int32_t TelemetryAStdDev = 0;
  int32_t SpaceBStdDev = 0;
  int32_t TelemetryBStdDev = 0;
  int32_t ZeroLevel = 0;  // fitted zero-modulation level, raw scale
  float Gain = 0.0f;      // fitted gain: raw units per calibrated unit
};

// Temperature (degrees Celsius) of each 8-bit thermal value.
using TGreyTemperatures = std::array<double, 256>;

// Fewer rows than this hold too little of the 128-line telemetry frame for
// the channel pictures.
inline constexpr int NoaaMinimumRows = 192;

// What NOAA processing found besides its pictures; a call starts it afresh.
struct TNoaaResults {
  std::vector<TNoaaLineStats> Records;  // one per raw row; empty when none were made
  int32_t MinuteMarkerLine = 0;         // phase 0 .. 119 of the minute markers
  int32_t FirstCleanLine = 0;           // first row kept by the noise crop (0 without it)
  // Complete is false when the call made none (no false-colour picture asked
  // for, or it stopped earlier) or it failed.
  noaa::TChannelIdentification Identification;
  bool ChannelBSyncMissing = false;     // the rows carry no channel B sync: no NOAA picture
  bool TooFewRows = false;              // fewer than NoaaMinimumRows rows: no channel pictures
};

// The rows of a raw picture resampled across to the words of a NOAA line
// (3120 with largeImage, else 2080; cubic): ProcessNoaaApt's first step, so
// that a raw picture of that width goes through it as it is. A row depends
// on its own row alone: a picture resampled a band of rows at a time is the
// same. Null when memory runs out.
TIplImagePtr ResampleNoaaLines(const IplImage& raw, bool largeImage);

// Turns a NOAA raw picture (16-bit, one row per line, each row starting on
// the channel A sync) into the NOAA products. True when the channel pictures
// were produced; on false both channel pictures are empty.
//
// RawPicture: the raw picture; at least NoaaMinimumRows rows. ChannelAPicture,
//   ChannelBPicture: required; they become 8-bit grey pictures.
// FalseColourPicture: becomes 24-bit; null skips the channel identification,
//   the thermal calibration and the false colour.
// Sensor: recalibrated when the channel identification succeeds.
// Options: direction, size, crop, sharpening, stretch, gamma and the false
//   colour's luminance source of the products.
// OnProgress: may be empty. TemperaturePicture, GreyTemperatures: may be
//   null; the temperature picture gets each false-colour pixel's 8-bit
//   thermal value and the table the temperature of each value.
// TempToColourLookup: the selected 24-bit 100 x 256 colour map, or null.
// Results: the records, minute markers, noise crop and channel
//   identification of this call.
// Log: the statistics list, or null.
// RowsFromPicture: the rows are a loaded picture's, not a decode's (a
//   missing sync then says the picture is not NOAA, not that the lines may
//   be slanted, and is looked for before the rows are counted).
// RawPictureRead: may be empty; called once the raw picture has been read,
//   which it is not again in this call (its memory may go elsewhere).
//
// Never throws for bad input (it returns false), only for memory exhaustion.
bool ProcessNoaaApt(const IplImage* RawPicture, TExtBitmap* ChannelAPicture,
                    TExtBitmap* ChannelBPicture, TExtBitmap* FalseColourPicture, TSensor& Sensor,
                    const TNoaaOptions& Options, const TProgressEvent& OnProgress, TExtBitmap* TemperaturePicture,
                    TGreyTemperatures* GreyTemperatures, const TExtBitmap* TempToColourLookup,
                    TNoaaResults& Results, TStatisticsLog* Log, bool RowsFromPicture = false,
                    const std::function<void()>& RawPictureRead = {});
