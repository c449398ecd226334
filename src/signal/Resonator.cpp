#include "signal/Resonator.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "vendor/nsp/nsp.h"

namespace {

// Coefficients a0 .. a2 of a monic polynomial of degree 2, a2 = 1 (z^2).
using TQuadratic = std::array<DCplx, 3>;

DCplx Conjugate(DCplx z) { return {z.re, -z.im}; }

DCplx UnitPhasor(double angle) { return {std::cos(angle), std::sin(angle)}; }

// Builds the monic polynomial with the two given roots by multiplying in one
// factor (z - w) at a time.
TQuadratic Expand(DCplx w1, DCplx w2) {
  TQuadratic a{DCplx{1.0, 0.0}, DCplx{0.0, 0.0}, DCplx{0.0, 0.0}};
  for (const DCplx w : {w1, w2}) {
    const DCplx v = nspzSub(DCplx{0.0, 0.0}, w);
    for (int i = 2; i >= 1; --i) a[i] = nspzAdd(nspzMpy(v, a[i]), a[i - 1]);
    a[0] = nspzMpy(v, a[0]);
  }
  return a;
}

// Horner's rule from the highest coefficient down.
DCplx Evaluate(const TQuadratic& a, DCplx z) {
  DCplx s{0.0, 0.0};
  for (int i = 2; i >= 0; --i) s = nspzAdd(nspzMpy(s, z), a[i]);
  return s;
}

void CheckDesignParameters(double fs, double f, double Q) {
  if (!(fs > 0.0))
    throw std::invalid_argument("resonator: sample rate must be positive, got " +
                                std::to_string(fs) + " Hz");
  if (!(f > 0.0 && f < fs / 2.0))
    throw std::invalid_argument("resonator: centre frequency " + std::to_string(f) +
                                " Hz must lie between 0 and half the sample rate (" +
                                std::to_string(fs / 2.0) + " Hz)");
  if (!(Q > 0.0))
    throw std::invalid_argument("resonator: Q must be positive, got " + std::to_string(Q));
}

constexpr int MaxBisectionSteps = 50;
// Phase (as Im/Re) accepted as zero; 50 halvings of pi reach about 3e-15 rad
// in the pole angle, which meets it for any Q of practical use.
constexpr double PhaseTolerance = 1e-12;

}  // namespace

TResonatorCoefficients DesignResonator(double fs, double f, double Q) {
  CheckDesignParameters(fs, f, Q);
  const double pi = std::numbers::pi;
  const double theta = 2.0 * pi * f / fs;
  const double r = std::exp(-theta / (2.0 * Q));
  const TQuadratic numerator = Expand(DCplx{1.0, 0.0}, DCplx{-1.0, 0.0});
  const DCplx at = UnitPhasor(theta);

  double lo = 0.0, hi = pi, t = theta;
  DCplx H{1.0, 0.0};
  TQuadratic denominator{};
  for (int step = 0; step < MaxBisectionSteps; ++step) {
    const DCplx pole = nspzMpy(DCplx{r, 0.0}, UnitPhasor(t));
    denominator = Expand(pole, Conjugate(pole));
    H = nspzDiv(Evaluate(numerator, at), Evaluate(denominator, at));
    const double phase = H.im / H.re;
    if (phase > 0.0)
      hi = t;
    else
      lo = t;
    const bool converged = std::fabs(phase) < PhaseTolerance;
    t = (lo + hi) * 0.5;
    if (converged) break;
  }
  return {H.re, -denominator[0].re, -denominator[1].re};
}

void RunResonator(TResonatorState& state, float* data, int n, const TResonatorCoefficients& c) {
  // Locals keep the recursion in registers; the state is written back once.
  double x0 = state.Inputs.v0, x1 = state.Inputs.v1, x2 = state.Inputs.v2;
  double y0 = state.Outputs.v0, y1 = state.Outputs.v1, y2 = state.Outputs.v2;
  const double G = c.G, c2 = c.c2, c1 = c.c1;
  for (int i = 0; i < n; ++i) {
    x0 = x1;
    x1 = x2;
    x2 = double(data[i]) / G;
    y0 = y1;
    y1 = y2;
    y2 = (x2 - x0) + c2 * y0 + c1 * y1;
    data[i] = float(y2);
  }
  state.Inputs = {x0, x1, x2};
  state.Outputs = {y0, y1, y2};
}
