#pragma once

// Turns the line layouts into samples: the video through the transmitter's
// filter at each sample's instant (or, with hard steps, averaged over each
// sample period, so that an edge between two samples shows as a mix of its
// two levels, placing it to a fraction of a sample), mapped to the envelope
// (1 - depth) + depth * level / 255, times a phase-continuous carrier, times
// the fading and pass profile, plus noise, rounded and clipped to 16 bits.

#include <cstdint>
#include <vector>

#include "Layouts.h"
#include "LineRuns.h"
#include "Synth.h"
#include "TimeBase.h"
#include "VideoFilter.h"

namespace synth {

// The mean video level over stretches of transmission time, walking the
// lines' runs forwards. Lines are built as the stretches reach them.
class EnvelopeTrack {
public:
  EnvelopeTrack(const LineLayout& layout, double lineSeconds, int lineCount);
  // Integral of the level over [a, b), 0 <= a < b; a and b never decrease
  // between calls.
  double Sum(double a, double b) { return Integral(b, FCursorB) - Integral(a, FCursorA); }
  double Mean(double a, double b) { return Sum(a, b) / (b - a); }
  // The level through the transmitter's filter at time x; x never
  // decreases between calls. Not mixed with Sum on one track.
  double Filtered(double x);

private:
  // Integral of the level from time 0 up to x.
  double Integral(double x, size_t& cursor) {
    while (FEnd.back() <= x) LoadNextLine();
    while (FEnd[cursor] <= x) ++cursor;
    const double end = cursor ? FEnd[cursor - 1] : FDroppedEnd;
    const double cum = cursor ? FCum[cursor - 1] : FDroppedCum;
    return cum + FLevel[cursor] * (x - end);
  }
  void LoadNextLine();

  const LineLayout& FLayout;
  const double FLineSeconds;
  const int FLineCount;
  int FNextLine = 0;
  LineRuns FRuns;
  // Runs of the loaded lines in absolute transmission time (s) with the
  // running integral at each run's end.
  std::vector<double> FEnd;
  std::vector<double> FCum;
  std::vector<float> FLevel;
  double FDroppedEnd = 0;   // end and integral of the last run dropped from the front
  double FDroppedCum = 0;
  size_t FCursorA = 0, FCursorB = 0;
  bool FFiltered = false;  // the filter's cursor (FCursorA) is the only one in use
};

std::vector<int16_t> Modulate(const Options& options, const TimeBase& time, const LineLayout& layout,
                              double lineSeconds, int lineCount, int64_t frames);

}  // namespace synth
