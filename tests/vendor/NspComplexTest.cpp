/*
 * Runs double-precision complex addition, subtraction, multiplication and division through three
 * kinds of check. Small operands are compared with results worked out by hand, extreme operands
 * probe the range of the division, and seeded random operands are compared with std::complex. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "vendor/nsp/nsp.h"

namespace {

// Two operands with their four expected results. In the third row of the table the quotient is 2 /
// (-4i) = 2i / 4 = 0.5i.
struct ZCase {
  DCplx a;
  DCplx b;
  DCplx sum, difference, product, quotient;
};

TEST(NspComplex, HandComputedCases) {
  const std::vector<ZCase> cases{
      // (1 + 2i)(3 + 4i) = -5 + 10i; (1 + 2i) / (3 + 4i) = (11 + 2i) / 25
      {{1, 2}, {3, 4}, {4, 6}, {-2, -2}, {-5, 10}, {0.44, 0.08}},
      {{0, 1}, {0, 1}, {0, 2}, {0, 0}, {-1, 0}, {1, 0}},
      {{2, 0}, {0, -4}, {2, -4}, {2, 4}, {0, -8}, {0, 0.5}},
      {{-3, 5}, {1, 0}, {-2, 5}, {-4, 5}, {-3, 5}, {-3, 5}},
  };
  for (const ZCase& c : cases) {
    const DCplx s = nspzAdd(c.a, c.b), d = nspzSub(c.a, c.b), p = nspzMpy(c.a, c.b), q = nspzDiv(c.a, c.b);
    EXPECT_DOUBLE_EQ(s.re, c.sum.re);
    EXPECT_DOUBLE_EQ(s.im, c.sum.im);
    EXPECT_DOUBLE_EQ(d.re, c.difference.re);
    EXPECT_DOUBLE_EQ(d.im, c.difference.im);
    EXPECT_DOUBLE_EQ(p.re, c.product.re);
    EXPECT_DOUBLE_EQ(p.im, c.product.im);
    EXPECT_DOUBLE_EQ(q.re, c.quotient.re);
    EXPECT_DOUBLE_EQ(q.im, c.quotient.im);
  }
}

TEST(NspComplex, DivisionStaysInRangeWhereTheTextbookFormulaOverflows) {
  // |b|^2 = 2e600 overflows and 2e-600 underflows in the plain formula.
  const DCplx big = nspzDiv({1e300, 1e300}, {1e300, 1e300});
  EXPECT_DOUBLE_EQ(big.re, 1.0);
  EXPECT_DOUBLE_EQ(big.im, 0.0);
  // Squaring 1e-300 would give a zero denominator, yet the quotient is an ordinary 1 / i = -i.
  const DCplx tiny = nspzDiv({1e-300, 0}, {0, 1e-300});
  EXPECT_DOUBLE_EQ(tiny.re, 0.0);
  EXPECT_DOUBLE_EQ(tiny.im, -1.0);
  const DCplx byZero = nspzDiv({1, 1}, {0, 0});
  // Infinity and NaN are both accepted for the real part; the imaginary part is left open.
  EXPECT_TRUE(std::isinf(byZero.re) || std::isnan(byZero.re));
}

TEST(NspComplex, RandomOperandsMatchStdComplex) {
  // Different but correct division algorithms agree to a few ulps of the
  // result's magnitude.
  std::mt19937 generator(4);
  std::uniform_real_distribution<double> value(-100.0, 100.0);
  for (int i = 0; i < 1000; ++i) {
    const DCplx a{value(generator), value(generator)}, b{value(generator), value(generator)};
    const std::complex<double> ca(a.re, a.im), cb(b.re, b.im);
    const std::complex<double> wantP = ca * cb, wantQ = ca / cb;
    const DCplx p = nspzMpy(a, b), q = nspzDiv(a, b);
    // The tolerance scales with the magnitude of the whole result, because one part can cancel to
    // nearly zero while its rounding error stays the size of the products.
    ASSERT_NEAR(p.re, wantP.real(), 1e-13 * std::abs(wantP));
    ASSERT_NEAR(p.im, wantP.imag(), 1e-13 * std::abs(wantP));
    ASSERT_NEAR(q.re, wantQ.real(), 1e-14 * std::abs(wantQ));
    ASSERT_NEAR(q.im, wantQ.imag(), 1e-14 * std::abs(wantQ));
  }
}

}  // namespace
