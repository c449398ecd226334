#pragma once

// The recommended maximum level of each decoded format: where the level
// correction brings a recording's peaks, and the line the signal-level plot
// draws. The plot shows 1 / LevelPlotSpan of the 16-bit levels, so the
// level is kept as a fraction of that range.

#include <string>

#include "formats/DecodeTypes.h"

// The range the level plot shows is 1 / LevelPlotSpan of all 32768 levels.
constexpr double LevelPlotSpan = 1.22;

// The recommended maximum level of a decoded format: a fraction of the
// plot's width, the label under the line and the text its centring uses.
struct TRecommendedLevel {
  double Fraction = 0.0;
  std::string Label;     // lines separated by '\n'
  std::string Measured;  // the label's first line
};

TRecommendedLevel RecommendedLevel(TDecodeParameters format);
// The recommended level itself, on the decoder's raw level scale (the
// fraction of the plotted range, 1 / 1.22 of the 16-bit levels).
double RecommendedRawLevel(TDecodeParameters format);
