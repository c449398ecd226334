#pragma once

// Telemetry analysis of a pass: the per-line measures of the space and
// telemetry stretches, the phases of the 128-line wedge frame and of the
// 120-line minute markers, and the fit of every line's zero-modulation level
// and gain from the wedges.

#include <cstdint>
#include <span>

#include "noaa/AptGeometry.h"
#include "noaa/LeastSquares.h"

struct IplImage;
struct TNoaaLineStats;
class TStatisticsLog;

namespace noaa {

constexpr int WedgeFrameLines = 128;  // 16 wedges of 8 lines
constexpr int WedgeLines = 8;
constexpr int MinuteMarkerPeriod = 120;  // lines between minute markers

struct TStretchMeasure {
  int32_t Mean = 0;
  int32_t StdDev = 0;
};

// Mean and standard deviation of count samples, both summed in single
// precision in column order and rounded (ties to even); the deviations are
// taken from the rounded mean. False (result untouched) for count < 1.
bool MeasureStretch(const uint16_t* samples, int count, TStretchMeasure& result);

// Fields 1 .. 8 of every record from the picture's rows (one record a row).
void MeasureLineStats(const IplImage& picture, const TAptGeometry& geometry,
                      std::span<TNoaaLineStats> records);

// First row (mod 128) of wedge 9: the largest drop of the telemetry means
// folded over whole frames; 0 when nothing drops.
int FindWedgePhase(std::span<const TNoaaLineStats> records);
// Phase (mod 120) of the minute markers: the largest rise of the space means
// folded over whole periods; 0 when nothing rises.
int FindMinuteMarkers(std::span<const TNoaaLineStats> records);

// True when row y lies in the 8-row window starting k rows before the wedge
// phase (k = 0 wedge 9, 8 wedge 8, 16 wedge 7, ...); rows above the first
// complete window never do.
bool InWedgeWindow(int y, int wedgePhase, int k);

struct TZeroAndGainFit {
  TPolynomial Zero;  // raw zero level by row
  TPolynomial Gain;  // gain by row
  int ZeroPoints = 0;
  int GainPoints = 0;
  bool Ok = false;
};

// Fits fields 9 and 10 of every record from wedge 9 (zero level) and wedges
// 3 .. 7 (gain); Ok is false when too few rows qualify, and the gain case
// writes "NOAA: Poor signal, cannot determine gain for NOAA processing!".
TZeroAndGainFit FitZeroAndGain(std::span<TNoaaLineStats> records, int wedgePhase,
                               TStatisticsLog* log);

}  // namespace noaa
