#include "LineRuns.h"

namespace synth {

void LineRuns::Append(double end, double level) {
  if (end <= FTime) return;
  // Equal neighbours merge, so a line of long flat stretches stays short.
  if (!FLevel.empty() && FLevel.back() == static_cast<float>(level)) {
    FEnd.back() = end;
  } else {
    FEnd.push_back(end);
    FLevel.push_back(static_cast<float>(level));
  }
  FTime = end;
}

void LineRuns::LevelUntil(double until, double level) { Append(until, level); }

void LineRuns::Tone(int cycles, double hz, double high, double low) {
  const double start = FTime;
  const double half = 0.5 / hz;
  // Each edge from the burst start, not by accumulation, so long bursts keep
  // their exact length.
  for (int i = 0; i < 2 * cycles; ++i) Append(start + (i + 1) * half, (i % 2 == 0) ? high : low);
}

template <class T>
static void AppendCells(LineRuns& runs, double until, const T* cells, int count, bool reversed,
                        void (LineRuns::*levelUntil)(double, double)) {
  const double start = runs.Time();
  const double width = (until - start) / count;
  for (int i = 0; i < count; ++i) {
    const double end = (i + 1 == count) ? until : start + (i + 1) * width;
    (runs.*levelUntil)(end, static_cast<double>(cells[reversed ? count - 1 - i : i]));
  }
}

void LineRuns::Cells(double until, const float* cells, int count, bool reversed) {
  AppendCells(*this, until, cells, count, reversed, &LineRuns::LevelUntil);
}

void LineRuns::Cells(double until, const uint8_t* cells, int count, bool reversed) {
  AppendCells(*this, until, cells, count, reversed, &LineRuns::LevelUntil);
}

}  // namespace synth
