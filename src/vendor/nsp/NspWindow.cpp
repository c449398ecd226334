#include <cmath>
#include <numbers>

#include "vendor/nsp/nsp.h"

// Symmetric windows over n points: w[0] and w[n-1] are the two ends, t = i /
// (n - 1) runs from 0 to 1. A one-point window is 1 (nothing to taper). The
// shapes are evaluated in double and the product rounded once to float. Every
// shape is symmetric about t = 1/2, so it is evaluated at the distance from
// the nearer end: w[i] and w[n-1-i] are then the very same number.

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

template <typename Shape>
void multiplyByWindow(float* taps, int n, Shape shape) {
  if (n <= 1) return;
  const double step = 1.0 / (n - 1);
  for (int i = 0; i < n; ++i) {
    const int fromEnd = i < n - 1 - i ? i : n - 1 - i;
    taps[i] = static_cast<float>(taps[i] * shape(fromEnd * step));
  }
}

// The Blackman family: (1 + a)/2 - cos(2 pi t)/2 - (a/2) cos(4 pi t). a = -0.16
// is the standard Blackman window, coefficients 0.42, 0.5, 0.08.
double blackman(double t, double a) {
  return 0.5 * (1.0 + a) - 0.5 * std::cos(kTwoPi * t) - 0.5 * a * std::cos(2.0 * kTwoPi * t);
}

constexpr double kStandardBlackman = -0.16;

}  // namespace

void nspsWinBartlett(float* taps, int n) {
  multiplyByWindow(taps, n, [](double t) { return 1.0 - std::fabs(2.0 * t - 1.0); });
}

void nspsWinHann(float* taps, int n) {
  multiplyByWindow(taps, n, [](double t) { return 0.5 - 0.5 * std::cos(kTwoPi * t); });
}

void nspsWinHamming(float* taps, int n) {
  multiplyByWindow(taps, n, [](double t) { return 0.54 - 0.46 * std::cos(kTwoPi * t); });
}

void nspsWinBlackmanStd(float* taps, int n) {
  multiplyByWindow(taps, n, [](double t) { return blackman(t, kStandardBlackman); });
}

namespace {

// The "optimal" Blackman parameter a = -0.5 / (1 + cos(2 pi / (n - 1))) makes
// the first and last interior samples zero as well as the ends: substituting
// t = 1 / (n - 1) gives w = (1 - c)(1/2 + a(1 + c)), c = cos(2 pi / (n - 1)).
// For long windows a tends to -0.25, the (3/8, 1/2, 1/8) window whose value and
// first three derivatives vanish at the ends, so its side lobes fall off as
// 1/f^5 against 1/f^3 for the standard Blackman window, for a slightly wider
// main lobe. For n = 3 the formula divides by zero and for n = 2 every a
// gives the same (zero) window; the standard parameter serves both.
double optimalBlackmanParameter(int n) {
  if (n <= 3) return kStandardBlackman;
  return -0.5 / (1.0 + std::cos(kTwoPi / (n - 1)));
}

}  // namespace

void nspsWinBlackmanOpt(float* taps, int n) {
  const double a = optimalBlackmanParameter(n);
  multiplyByWindow(taps, n, [a](double t) { return blackman(t, a); });
}
