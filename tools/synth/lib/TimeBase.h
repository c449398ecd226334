#pragma once

// Where in the transmission each recorded sample lies. The recorder samples
// at the true rate; a tape's speed wobble makes the transmission time run
// faster and slower than the recorder's; the recording starts at a chosen
// phase of line 0.

#include <array>
#include <cstdint>

namespace synth {

class TimeBase {
public:
  // startSeconds: transmission time of sample 0. wobblePercent: peak speed
  // deviation; its two components (the main one at wobbleHz, a faster one at
  // 3.3 x wobbleHz with a fifth of the total) have phases drawn from seed.
  TimeBase(double trueRate, double startSeconds, double wobblePercent, double wobbleHz, uint64_t seed);

  double TrueRate() const { return FRate; }
  // Transmission time (s) of sample position n (fractional allowed).
  double SourceTime(double n) const;
  // Transmission seconds per recorder second at sample position n.
  double Speed(double n) const;
  // The sample position whose transmission time is `seconds`.
  double SampleOf(double seconds) const;

private:
  struct Component {
    double Amplitude;  // fraction of speed
    double Omega;      // rad/s
    double Phase;      // rad
  };
  double FRate;
  double FStart;
  std::array<Component, 2> FWobble{};
  bool FWobbling = false;
};

}  // namespace synth
