#pragma once

// Telemetry analysis of a pass: the per-line measures of the space and
// telemetry stretches, the phases of the 128-line wedge frame and of the
// 120-line minute markers, and the fit of every line's zero-modulation level
// and gain from the wedges.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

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

// The rows whose telemetry the calibration rests on: First .. End - 1.
struct TTrustedRows {
  int First = 0;
  int End = std::numeric_limits<int>::max();
  bool Contains(int y) const { return y >= First && y < End; }
};

struct TZeroAndGainFit {
  TPolynomial Zero;  // raw zero level by row
  TPolynomial Gain;  // gain by row
  int ZeroPoints = 0;
  int GainPoints = 0;
  bool Ok = false;
  // A pass too noisy for the fixed limits: the summed noise of the two
  // telemetry stretches its rows show (0 for a fit within the fixed limits),
  // and the rows of the frames whose grey scale showed through it.
  int32_t Noise = 0;
  TTrustedRows Rows;
  // A noisy pass: the gain of every row, following the signal's level
  // within the trusted rows and held beyond them; empty otherwise.
  std::vector<float> RowGain;
  // A fit within the fixed limits whose gain the middle row's floor would
  // raise (a pass, strongest near its middle): Rows are then the rows near
  // the peak, each calibrated with its own fitted gain (held beyond them),
  // and the ones the wedge table rests on.
  bool GainFloored = false;
};

// Fits fields 9 and 10 of every record from wedge 9 (zero level) and wedges
// 3 .. 7 (gain). Rows within fixed noise limits serve first; when too few
// qualify, the frames whose grey-scale staircase rises clearly through the
// noise the rows show are averaged instead, the fit must agree with each of
// them, and within their rows the gain follows the signal's level shown by
// channel B's space view. Ok is false when neither serves, and too few gain
// points write "NOAA: Poor signal, cannot determine gain for NOAA processing!".
TZeroAndGainFit FitZeroAndGain(std::span<TNoaaLineStats> records, int wedgePhase,
                               TStatisticsLog* log);

}  // namespace noaa
