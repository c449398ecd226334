#pragma once

// Measures of a whole recording beyond the specified analysis: the level of
// its signal, and its recorder's true sampling rate to a small fraction of a
// hertz (by matching the envelope over long baselines, or by fitting the
// line starts of a decode).

#include <cstdint>
#include <span>

#include "analysis/SignalAnalysis.h"

struct TSignalLevel {
  // The envelope level that the signal's peaks reach, on the scale of the
  // decoder's raw picture (16-bit input scale); 0 when nothing was read.
  double PeakLevel = 0.0;
  double ElapsedSeconds = 0.0;
};

// PeakLevel is a high percentile of the envelope over stretches spread
// across the recording: a few clicks, a stretch of noise or a fade do not
// move it, and clipped peaks read as the clipped level.
TSignalLevel MeasureSignalLevel(const TAnalysisInput& input, int32_t sampleRate,
                                int32_t totalSamples);

struct TClockMeasurement {
  double Rate = 0.0;             // Hz; the coarse rate when no baseline could be matched
  double BaselineSeconds = 0.0;  // the longest baseline whose match was used, 0 for none
  double ElapsedSeconds = 0.0;
};

// Refines coarseRate (Hz, within a few samples per second of the truth, such
// as the autocorrelation's lag near one second): every format repeats its
// envelope each second, so a stretch matches the envelope whole seconds
// later at a lag of that many seconds times the true rate. Baselines double
// from one second to most of the recording; each refined rate predicts the
// next lag within a sample, and the best match's lag is interpolated between
// samples.
TClockMeasurement RefineSamplingRate(const TAnalysisInput& input, int32_t sampleRate,
                                     int32_t totalSamples, double coarseRate);

struct TLineStartFit {
  double Rate = 0.0;           // Hz: samples per line x lines per second; 0 for too few rows
  int32_t Rows = 0;            // rows the fit used
  double ResidualRms = 0.0;    // samples, of those rows about the line
};

// The sampling rate that a decode's line starts imply. rowStarts: per row,
// the stream position of its first sample; samplesPerLine: the decoder's
// nominal line length there. Rows are numbered by the lines from the first
// (a lost line counts, a repeated start does not), and a least-squares line
// of start against line number, refitted without rows far off it, gives the
// samples per line.
TLineStartFit FitLineStarts(std::span<const double> rowStarts, double samplesPerLine,
                            int32_t linesPerSecond);
