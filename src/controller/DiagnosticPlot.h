#pragma once

// The diagnostic plot of the last run, laid out for a canvas of w x h pixels:
// up to four curves (the decoder's average line, the analysis fold's averaged
// signal and tone correlation, the rate measurement's autocorrelation), their
// legend texts and colours, and the autocorrelation's zero line and time
// marks. Window-free: the window draws the polylines and texts as given.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/DecodeTypes.h"

class TProcessingController;

// The data behind the plot; an absent curve has an empty span.
struct TDiagnosticSources {
  std::span<const float> AverageLine;  // the decoder's mean line
  int32_t MaxLineLength = 0;           // samples of the longest line
  TDecodeParameters Format = dpNOAAapt;
  std::span<const float> FoldedSignal;      // mean re of each fold phase
  std::span<const float> FoldedTonePower;   // mean im (normalised tone power) of each phase
  std::span<const float> Autocorrelation;   // by lag in samples
  int32_t SampleRate = 0;                   // Hz, of the analysed wave file
};

// Reads the sources at paint time: the average line once the decoder has one,
// the fold once it has tables and at least one sweep, the autocorrelation
// once the rate measurement kept one.
TDiagnosticSources DiagnosticSourcesOf(TProcessingController& controller);

struct TPlotPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPlotPoint&) const = default;
};

using TPolyline = std::vector<TPlotPoint>;

// 0xRRGGBB
enum TPlotColour : uint32_t {
  pcGreen = 0x008000,
  pcBlue = 0x0000ff,
  pcRed = 0xff0000,
  pcNavy = 0x000080,
};

struct TPlotCurve {
  std::vector<TPolyline> Parts;  // each drawn as its own polyline
  TPlotColour Colour = pcGreen;
};

// A text centred horizontally on X with its vertical centre on Y.
struct TPlotMark {
  std::string Text;
  int X = 0;
  int Y = 0;
};

struct TDiagnosticPlot {
  static constexpr int Legends = 4;
  // Legend i belongs to curve i + 1; empty when that curve is absent.
  std::array<std::string, Legends> LegendTexts;
  std::array<TPlotColour, Legends> LegendColours{pcGreen, pcBlue, pcRed, pcNavy};
  std::vector<TPlotCurve> Curves;  // in drawing order
  // The autocorrelation's zero line, drawn dotted from (1, ZeroY) to
  // (w - 1, ZeroY), and its time marks; only with the autocorrelation.
  bool HasZeroLine = false;
  int ZeroY = 0;
  std::vector<TPlotMark> TimeMarks;
};

// decimalSeparator: the system's, for the time marks ("0.25s").
TDiagnosticPlot LayoutDiagnosticPlot(const TDiagnosticSources& sources, int w, int h,
                                     char decimalSeparator = '.');
