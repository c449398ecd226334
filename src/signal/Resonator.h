#pragma once

// A narrow two-pole band-pass resonator with zeros at z = 1 and z = -1:
//   y[n] = (x[n] - x[n-2]) + c2*y[n-2] + c1*y[n-1],   x[n] = v[n] / G
// Its pole angle is tuned so that the response has zero phase exactly at the
// centre frequency, where the gain is then 1. The recursion runs in double
// precision; the samples stay single precision.

#include <cstdint>

// The last three values of one signal, v2 the newest.
struct TResonatorHistory {
  double v0 = 0.0;
  double v1 = 0.0;
  double v2 = 0.0;
};

// Running state of one resonator: its scaled inputs and its outputs. Zero
// after construction; a redesign keeps it.
struct TResonatorState {
  TResonatorHistory Inputs;
  TResonatorHistory Outputs;
};

// Configuration derived from (sample rate, centre frequency, Q).
struct TResonatorCoefficients {
  double G = 1.0;   // response of the unscaled filter at the centre (real); inputs are divided by it
  double c2 = 0.0;  // weight of the output two samples back (-r^2)
  double c1 = 0.0;  // weight of the output one sample back (2 r cos t)
};

// Designs the resonator for centre frequency f (Hz, 0 < f < fs/2) at sample
// rate fs (Hz, > 0) with quality factor Q (> 0): pole radius
// r = exp(-theta / (2Q)), theta = 2 pi f / fs, pole angle found by bisection
// on [0, pi] (at most 50 steps, until |Im H / Re H| < 1e-12 at theta).
// Throws std::invalid_argument naming the value when a parameter is outside
// those ranges (the design would otherwise be NaN or unstable).
TResonatorCoefficients DesignResonator(double fs, double f, double Q);

// Filters data[0 .. n-1] in place; the state carries over between calls.
void RunResonator(TResonatorState& state, float* data, int n, const TResonatorCoefficients& c);
