#pragma once

// The transmitter's video filter: each picture word (or element) is held
// for its time, then the video is low-passed before it modulates the
// carrier, flat to about 1.9 kHz and with nothing left above 2.4 kHz, so
// that the subcarrier's lower sideband never folds over 0 Hz. The filter is
// a continuous-time Kaiser-windowed sinc; its step response is tabulated,
// so that the filtered level of piecewise-constant video at any instant is
// a sum over the level steps within the filter's reach.

#include <cstddef>
#include <vector>

namespace synth {

class VideoFilter {
public:
  VideoFilter();
  // Seconds either side of an instant that the filter reads.
  double Reach() const { return FReach; }
  // The filter's response at time u (s) after a unit step: 0 before -Reach,
  // 1 after +Reach.
  double Step(double u) const;
  // The filter's gain at frequency hz (its spectrum, real and even).
  double Gain(double hz) const;

  // Filtered level at time x of piecewise-constant video: run i (from
  // `first` on) begins at begin(i) with level(i), and `before` is the level
  // before run `first`, which must begin no later than x - Reach. Reads
  // runs while they begin before x + Reach (and i < count).
  template <typename Begin, typename Level>
  double At(double x, size_t first, size_t count, double before, Begin begin, Level level) const {
    double value = before;
    double previous = before;
    for (size_t i = first; i < count; ++i) {
      const double edge = begin(i);
      if (edge >= x + FReach) break;
      const double current = level(i);
      if (current != previous) value += (current - previous) * Step(x - edge);
      previous = current;
    }
    return value;
  }

private:
  double FReach = 0;
  double FStepSeconds = 0;   // table spacing
  std::vector<double> FTable;  // step response at -Reach + k FStepSeconds
};

// The one filter of every recording.
const VideoFilter& TransmitterFilter();

}  // namespace synth
