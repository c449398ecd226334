#include "TimeBase.h"

#include <cmath>

#include "Random.h"

namespace synth {
namespace {

constexpr uint64_t WobbleStream = 3;
constexpr double FastWobbleRatio = 3.3;   // a faster flutter beside the main wow
constexpr double FastWobbleShare = 0.2;

}  // namespace

TimeBase::TimeBase(double trueRate, double startSeconds, double wobblePercent, double wobbleHz,
                   uint64_t seed)
    : FRate(trueRate), FStart(startSeconds) {
  if (wobblePercent > 0) {
    RandomStream random(seed, WobbleStream);
    const double total = wobblePercent / 100;
    const double twoPi = 2 * M_PI;
    FWobble[0] = {total * (1 - FastWobbleShare), twoPi * wobbleHz, twoPi * random.Uniform()};
    FWobble[1] = {total * FastWobbleShare, twoPi * wobbleHz * FastWobbleRatio, twoPi * random.Uniform()};
    FWobbling = true;
  }
}

double TimeBase::SourceTime(double n) const {
  const double t = n / FRate;
  double x = FStart + t;
  // Integral of the speed 1 + sum a sin(w t + p) from 0 to t.
  if (FWobbling)
    for (const Component& c : FWobble)
      x += c.Amplitude / c.Omega * (std::cos(c.Phase) - std::cos(c.Omega * t + c.Phase));
  return x;
}

double TimeBase::Speed(double n) const {
  double speed = 1;
  if (FWobbling) {
    const double t = n / FRate;
    for (const Component& c : FWobble) speed += c.Amplitude * std::sin(c.Omega * t + c.Phase);
  }
  return speed;
}

double TimeBase::SampleOf(double seconds) const {
  double n = (seconds - FStart) * FRate;
  if (!FWobbling) return n;
  // Newton's method; the speed stays within a few percent of 1, so a few
  // steps reach double precision.
  for (int i = 0; i < 8; ++i) {
    const double step = (SourceTime(n) - seconds) * FRate / Speed(n);
    n -= step;
    if (std::fabs(step) < 1e-9) break;
  }
  return n;
}

}  // namespace synth
