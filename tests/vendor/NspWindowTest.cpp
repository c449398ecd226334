/*
 * Checks five window functions that multiply an array of filter taps in place. A shared table
 * pairs each function with a closed form in double, and most tests loop over it to check values,
 * symmetry and tiny lengths. One test instead looks at known points of 31-point windows. The
 * closed forms hold only from two points upward, so shorter lengths are tested apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "vendor/nsp/nsp.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// For any a the value is 0 at t = 0 and 1 at t = 0.5, because the terms in a cancel. With a =
// -0.16 the coefficients are 0.42, 0.5 and 0.08.
double BlackmanFamily(double t, double a) {
  return (1.0 + a) / 2.0 - 0.5 * std::cos(kTwoPi * t) - a / 2.0 * std::cos(2.0 * kTwoPi * t);
}

struct WindowCase {
  std::string name;
  std::function<void(float*, int)> apply;
  // Closed form at sample i of n (n >= 2).
  std::function<double(int, int)> closedForm;
};

std::vector<WindowCase> Windows() {
  // Maps the samples onto 0 to 1 with both ends included; n = 1 would divide zero by zero. The
  // closed forms capture this lambda by copy, so they stay valid after the return.
  auto t = [](int i, int n) { return static_cast<double>(i) / (n - 1); };
  return {
      {"Bartlett", nspsWinBartlett, [=](int i, int n) { return 1.0 - std::fabs(2.0 * t(i, n) - 1.0); }},
      {"Hann", nspsWinHann, [=](int i, int n) { return 0.5 - 0.5 * std::cos(kTwoPi * t(i, n)); }},
      {"Hamming", nspsWinHamming, [=](int i, int n) { return 0.54 - 0.46 * std::cos(kTwoPi * t(i, n)); }},
      {"BlackmanStd", nspsWinBlackmanStd, [=](int i, int n) { return BlackmanFamily(t(i, n), -0.16); }},
      {"BlackmanOpt", nspsWinBlackmanOpt,
       [=](int i, int n) {
         // This choice makes the window vanish at i = 1 as well as at i = 0. At n = 3 the cosine
         // is -1 and the denominator would be zero, hence the fixed value for short windows.
         const double a = n > 3 ? -0.5 / (1.0 + std::cos(kTwoPi / (n - 1))) : -0.16;
         return BlackmanFamily(t(i, n), a);
       }},
  };
}

// The shapes are computed in double and rounded once: within one float
// rounding of the closed form (plus a little for the cosine), and of values
// <= 1 times the tap.
constexpr double kTolerance = 2e-7;

TEST(NspWindow, EachWindowMultipliesTapsByItsClosedFormSymmetrically) {
  for (const WindowCase& w : Windows()) {
    for (int n : {2, 3, 4, 5, 8, 31, 47, 127, 128}) {
      std::vector<float> taps(n);
      for (int i = 0; i < n; ++i) taps[i] = 1.0f + 0.01f * i;  // not all equal: it multiplies
      const std::vector<float> before = taps;
      w.apply(taps.data(), n);
      for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(taps[i], before[i] * w.closedForm(i, n), kTolerance * before[i])
            << w.name << " n=" << n << " i=" << i;
        // Divides out the mirrored tap and applies this one's, since the taps differ and only the
        // window factors are symmetric. The extra float operations need the wider tolerance.
        const float mirrored = taps[n - 1 - i] / before[n - 1 - i] * before[i];
        ASSERT_NEAR(taps[i], mirrored, 1e-6f) << w.name << " symmetry n=" << n << " i=" << i;
      }
    }
  }
}

TEST(NspWindow, WindowValuesAreExactlySymmetric) {
  for (const WindowCase& w : Windows()) {
    for (int n : {2, 6, 7, 31, 128}) {
      std::vector<float> ones(n, 1.0f);
      w.apply(ones.data(), n);
      // Exact equality is stricter than the closed-form check: cosines evaluated separately at t
      // and 1 - t may differ in the last bit.
      for (int i = 0; i < n; ++i) ASSERT_EQ(ones[i], ones[n - 1 - i]) << w.name << " n=" << n;
    }
  }
}

TEST(NspWindow, EndsAndCentresOfTheShapes) {
  const int n = 31;
  auto window = [&](void (*apply)(float*, int)) {
    std::vector<float> w(n, 1.0f);
    apply(w.data(), n);
    return w;
  };
  const auto bartlett = window(nspsWinBartlett);
  const auto hann = window(nspsWinHann);
  const auto hamming = window(nspsWinHamming);
  const auto blackman = window(nspsWinBlackmanStd);
  const auto optimal = window(nspsWinBlackmanOpt);
  for (const auto* w : {&bartlett, &hann, &hamming, &blackman, &optimal}) EXPECT_FLOAT_EQ((*w)[15], 1.0f);
  EXPECT_EQ(bartlett[0], 0.0f);
  // t = 5 / 30, so the value is 1 - |1/3 - 1| = 1/3.
  EXPECT_FLOAT_EQ(bartlett[5], 1.0f / 3.0f);
  EXPECT_NEAR(hann[0], 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(hamming[0], 0.08f);
  EXPECT_NEAR(blackman[0], 0.0f, 1e-7f);
  // The optimal parameter zeroes the first interior taps as well.
  EXPECT_NEAR(optimal[1], 0.0f, 1e-7f);
  EXPECT_NEAR(optimal[29], 0.0f, 1e-7f);
  EXPECT_GT(optimal[2], 0.0f);
}

TEST(NspWindow, OnePointLeavesTheTapAndEmptyDoesNothing) {
  for (const WindowCase& w : Windows()) {
    float tap = 0.75f;
    // A single tap must come back unchanged, although i / (n - 1) has no value there.
    w.apply(&tap, 1);
    EXPECT_EQ(tap, 0.75f) << w.name;
    w.apply(&tap, 0);
    w.apply(&tap, -3);
    EXPECT_EQ(tap, 0.75f) << w.name;
  }
}

}  // namespace
