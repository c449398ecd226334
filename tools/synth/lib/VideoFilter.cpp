#include "VideoFilter.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

// Cut-off midway between the flat band's edge (1.9 kHz) and the stop band
// (2.4 kHz); a Kaiser window of 8 ms with beta 6 makes the transition
// about 0.5 kHz wide at 60 dB.
constexpr double CutoffHz = 2150;
constexpr double HalfLength = 0.004;
constexpr double Beta = 6.0;
constexpr int TableSteps = 16000;  // 0.5 us apart

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

double Impulse(double t) {
  const double r = t / HalfLength;
  if (std::fabs(r) >= 1) return 0;
  const double window = BesselI0(Beta * std::sqrt(1 - r * r)) / BesselI0(Beta);
  const double x = 2 * M_PI * CutoffHz * t;
  const double sinc = std::fabs(x) < 1e-12 ? 1 : std::sin(x) / x;
  return 2 * CutoffHz * sinc * window;
}

}  // namespace

VideoFilter::VideoFilter() : FReach(HalfLength), FStepSeconds(2 * HalfLength / TableSteps) {
  // The step response by the trapezoid rule, normalised to end at 1.
  FTable.resize(TableSteps + 1);
  double sum = 0, last = Impulse(-HalfLength);
  FTable[0] = 0;
  for (int k = 1; k <= TableSteps; ++k) {
    const double h = Impulse(-HalfLength + k * FStepSeconds);
    sum += 0.5 * (last + h) * FStepSeconds;
    last = h;
    FTable[k] = sum;
  }
  for (double& v : FTable) v /= sum;
}

double VideoFilter::Step(double u) const {
  const double at = (u + FReach) / FStepSeconds;
  if (at <= 0) return 0;
  if (at >= TableSteps) return 1;
  const int k = int(at);
  const double f = at - k;
  return FTable[size_t(k)] + f * (FTable[size_t(k) + 1] - FTable[size_t(k)]);
}

double VideoFilter::Gain(double hz) const {
  // The impulse response is even: its spectrum is the cosine transform.
  double sum = 0;
  const double dt = FStepSeconds * 4;
  for (double t = -FReach; t <= FReach; t += dt) sum += Impulse(t) * std::cos(2 * M_PI * hz * t) * dt;
  return sum;
}

const VideoFilter& TransmitterFilter() {
  static const VideoFilter filter;
  return filter;
}

}  // namespace synth
