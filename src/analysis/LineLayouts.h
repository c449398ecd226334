#pragma once

// Recognition by what every line of a transmission carries (beyond the
// tone tests of AnalyseFile): the fixed parts of each format's line (its
// sync burst or pulse, its black and white stretches, its wedge) and the
// line rate, two or four lines a second. The envelope of stretches spread
// over the whole recording is folded at the line period and matched with
// each format's fixed parts; a pass that is strong only in its middle, or a
// picture whose content is like another format's layout, is judged from
// all of it.

#include <cstdint>
#include <vector>

#include "analysis/SignalAnalysis.h"

struct TLayoutMatch {
  TDecodeParameters Format = dpMeteor;
  // Correlation (0 .. 1) of the folded envelope with the format's fixed
  // parts at their best place, over the recording's best stretches.
  double Match = 0.0;
  // How much of the range of the recording's folded envelope (its darkest
  // to its brightest place) the fixed parts' black to white spans there.
  double Span = 0.0;
  int32_t FixedMs = 0;  // how much of the format's line its fixed parts cover
};

struct TLayoutRecognition {
  std::optional<TDecodeParameters> Result;  // none: no format's layout matches clearly
  // The envelope hardly varies: a steady carrier carries no lines.
  bool SteadyCarrier = false;
  std::vector<TLayoutMatch> Matches;  // every format, in the order of TDecodeParameters
  double ElapsedSeconds = 0.0;
};

// A layout decides when it matches clearly and clearly better than every
// other candidate's.
constexpr double MinimumLayoutMatch = 0.75;
constexpr double LayoutMargin = 0.1;
// Among the four-lines-a-second formats the tone tests could not tell
// apart a layout must match more closely: a SICH line's long black and
// white stretches find their like in many pictures' edges.
constexpr double MinimumDoubleSpeedMatch = 0.85;
// WEFAX carries no more than a black-to-white step at the line start, which
// the edges of any picture match too: it is what a four-lines-a-second
// recording with such a step is when no other format's layout matches.
// The step must also go from the line's black to its white, not from one
// grey of a picture to another.
constexpr double MinimumWefaxMatch = 0.9;
constexpr double MinimumWefaxSpan = 0.7;

// The format the recording's line layout shows, given the tone tests'
// verdict (AnalyseFile's result):
// - a steady carrier is never recognised;
// - no tone test passed: the format whose layout matches clearly;
// - SICH (four lines a second, no 1200 Hz or 840 Hz burst found): SICH,
//   Okean-O or Meteosat by their layouts, else WEFAX by its step, else none;
// - any other verdict stands.
// sampleRate: the recording's (the layouts are timed for the nominal
// 11025 Hz clock, corrected or not).
TLayoutRecognition RecogniseLineLayout(const TAnalysisInput& input, int32_t sampleRate,
                                       int32_t totalSamples,
                                       std::optional<TDecodeParameters> toneResult);

// "WEFAX", "Okean-O", ...: a format's short name.
const char* LayoutFormatName(TDecodeParameters format);
