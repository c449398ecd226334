#pragma once

// The video of one line as piecewise-constant runs: run i holds Level[i]
// (0 .. 255, 255 = white) from End[i-1] (0 for the first run) up to End[i],
// in seconds from the line start. Layouts append stretches in time order;
// the modulator integrates the runs over each sample period.

#include <cstdint>
#include <vector>

namespace synth {

class LineRuns {
public:
  void Clear() {
    FEnd.clear();
    FLevel.clear();
    FTime = 0;
  }
  // The end of the last stretch appended, seconds from the line start.
  double Time() const { return FTime; }

  // A constant level up to `until` (nothing when `until` is not later).
  void LevelUntil(double until, double level);
  // A square wave of `cycles` cycles at `hz`, each cycle first `high` then
  // `low` for half a period: the sync bursts.
  void Tone(int cycles, double hz, double high, double low);
  // `count` equal cells from now up to `until`, taken from `cells`
  // (backwards when `reversed`): pictures, wedges, bit strings.
  void Cells(double until, const float* cells, int count, bool reversed = false);
  void Cells(double until, const uint8_t* cells, int count, bool reversed = false);

  int Count() const { return static_cast<int>(FEnd.size()); }
  double End(int i) const { return FEnd[i]; }
  double Level(int i) const { return FLevel[i]; }

private:
  void Append(double end, double level);

  std::vector<double> FEnd;    // s from the line start, increasing
  std::vector<float> FLevel;   // 0 .. 255
  double FTime = 0;
};

}  // namespace synth
