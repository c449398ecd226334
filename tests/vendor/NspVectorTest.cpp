/*
 * Checks the element-wise float and complex operations, the searches for extremes, and the
 * splitting and joining of complex arrays. Seeded signals are run through lengths on both sides of
 * the vector widths, and results are mostly compared exactly with a scalar formula. Spare elements
 * next to the processed range reveal writes outside it. Further tests cover overlapping or shared
 * arguments, NaN, and empty or negative counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "NspTestSignals.h"
#include "vendor/nsp/nsp.h"

namespace {

using nsp_test::RandomSignal;
using nsp_test::SweepLengths;

// Element-wise operations are single IEEE operations per element, so the
// vectorised loops must agree exactly with the scalar formula.
struct InPlaceCase {
  std::string name;
  // Receives a pointer to the first element to change and a count; the operation's constant is
  // bound inside the lambda.
  std::function<void(float*, int)> apply;
  std::function<float(float)> expected;
  // Set for the square root: a negative input would give NaN, which never equals itself, so even a
  // correct result would fail the vector comparison.
  bool positiveInput;
};

TEST(NspVector, InPlaceOperationsMatchTheirFormulaAtEveryLengthAndOffset) {
  const std::vector<InPlaceCase> cases{
      {"Sub1", [](float* a, int n) { nspsbSub1(2.5f, a, n); }, [](float v) { return v - 2.5f; }, false},
      {"Mpy1", [](float* a, int n) { nspsbMpy1(-3.25f, a, n); }, [](float v) { return v * -3.25f; }, false},
      {"Abs1", [](float* a, int n) { nspsbAbs1(a, n); }, [](float v) { return std::fabs(v); }, false},
      {"Sqrt1", [](float* a, int n) { nspsbSqrt1(a, n); }, [](float v) { return std::sqrt(v); }, true},
  };
  for (const InPlaceCase& c : cases) {
    for (int n : SweepLengths()) {
      // Offset 1 starts the array off the vector alignment.
      for (int offset : {0, 1}) {
        // The array has one element more than needed at the end and, with offset 1, another in
        // front. They keep their old values in expected, so comparing whole arrays also catches a
        // write outside the n elements.
        std::vector<float> data = RandomSignal(n + offset + 1, 7u + n, 100.0f);
        if (c.positiveInput)
          for (float& v : data) v = std::fabs(v);
        std::vector<float> expected = data;
        for (int i = 0; i < n; ++i) expected[offset + i] = c.expected(data[offset + i]);
        c.apply(data.data() + offset, n);
        ASSERT_EQ(data, expected) << c.name << " n=" << n << " offset=" << offset;
      }
    }
  }
}

TEST(NspVector, SqrtOfNegativeIsNaNInVectorBodyAndTail) {
  std::vector<float> data(9, 4.0f);
  data[2] = -1.0f;  // in the first group of four
  data[8] = -4.0f;  // in the scalar tail
  nspsbSqrt1(data.data(), 9);
  EXPECT_TRUE(std::isnan(data[2]));
  EXPECT_TRUE(std::isnan(data[8]));
  // The neighbours of the negative inputs must keep their proper roots, so NaN may not spread
  // across a group.
  EXPECT_EQ(data[0], 2.0f);
  EXPECT_EQ(data[7], 2.0f);
}

TEST(NspVector, ZeroCopyAndAddTouchExactlyNElements) {
  for (int n : SweepLengths()) {
    const std::vector<float> a = RandomSignal(n + 1, 11u + n);
    const std::vector<float> b = RandomSignal(n + 1, 13u + n);
    // The random values lie within [-1, 1], so the guard cannot be mistaken for data.
    const float guard = 12345.0f;

    std::vector<float> copy(n + 1, guard);
    nspsbCopy(a.data(), copy.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(copy[i], a[i]);
    EXPECT_EQ(copy[n], guard);

    std::vector<float> sum = b;
    sum[n] = guard;
    // The second array is both operand and destination, which is why sum starts as a copy of b and
    // b stays available for the check.
    nspsbAdd2(a.data(), sum.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(sum[i], b[i] + a[i]) << "n=" << n;
    EXPECT_EQ(sum[n], guard);

    nspsbZero(sum.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(sum[i], 0.0f);
    EXPECT_EQ(sum[n], guard);

    std::vector<SCplx> c(n + 1, SCplx{guard, guard});
    nspcbZero(c.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(c[i].re == 0.0f && c[i].im == 0.0f);
    EXPECT_EQ(c[n].re, guard);
  }
}

TEST(NspVector, CopyHandlesOverlappingArrays) {
  std::vector<float> data{1, 2, 3, 4, 5, 6};
  // The destination starts one element after the source. A plain ascending copy would read values
  // it had just written and fill the array with ones; the data must arrive as if copied through a
  // temporary.
  nspsbCopy(data.data(), data.data() + 1, 5);
  EXPECT_EQ(data, (std::vector<float>{1, 1, 2, 3, 4, 5}));
}

TEST(NspVector, ExtremesFoundAtEveryPosition) {
  // The searches run in lanes of 16 with a scalar tail: put the extreme in
  // each position in turn.
  for (int n : {1, 2, 15, 16, 17, 40, 100}) {
    for (int at = 0; at < n; ++at) {
      std::vector<float> f = RandomSignal(n, 17u + n);
      // The signal stays within [-1, 1], so 7.5 is the unique maximum. Writing -7.5 to the same
      // place afterwards removes it and makes a unique minimum.
      f[at] = 7.5f;
      EXPECT_EQ(nspsMax(f.data(), n), 7.5f) << "n=" << n << " at=" << at;
      f[at] = -7.5f;
      EXPECT_EQ(nspsMin(f.data(), n), -7.5f) << "n=" << n << " at=" << at;

      std::vector<int16_t> w(n);
      // Filler between -1000 and 1000, for example i = 55 gives 2035 % 2001 - 1000 = -966. The
      // planted values are the limits of int16_t.
      for (int i = 0; i < n; ++i) w[i] = static_cast<int16_t>((i * 37) % 2001 - 1000);
      w[at] = 32767;
      EXPECT_EQ(nspwMax(w.data(), n), 32767) << "n=" << n << " at=" << at;
      w[at] = -32768;
      EXPECT_EQ(nspwMin(w.data(), n), -32768) << "n=" << n << " at=" << at;
    }
  }
}

// A search that started from zero would answer 0 here instead of -3 and 3.
TEST(NspVector, ExtremesOfAllNegativeOrAllPositiveData) {
  const std::vector<float> negative{-5.0f, -3.0f, -4.0f};
  EXPECT_EQ(nspsMax(negative.data(), 3), -3.0f);
  const std::vector<int16_t> positive{5, 3, 4};
  EXPECT_EQ(nspwMin(positive.data(), 3), 3);
}

TEST(NspVector, ExtremesPassOverNaNAndEmptyGivesNeutralValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN stands first and last on purpose: a search seeded with the first element would keep NaN,
  // because comparisons with it are false.
  const std::vector<float> data{nan, 1.0f, nan, -2.0f, 3.0f, nan};
  EXPECT_EQ(nspsMax(data.data(), 6), 3.0f);
  EXPECT_EQ(nspsMin(data.data(), 6), -2.0f);
  EXPECT_EQ(nspsMax(data.data(), 0), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(nspsMin(data.data(), 0), std::numeric_limits<float>::infinity());
  // With a count of zero the pointer must not be read, so null is acceptable here. The result is
  // the value that any later element can replace or equal.
  EXPECT_EQ(nspwMax(nullptr, 0), std::numeric_limits<int16_t>::min());
  EXPECT_EQ(nspwMin(nullptr, 0), std::numeric_limits<int16_t>::max());
}

std::vector<SCplx> RandomComplex(int n, uint32_t seed) {
  // Draws 2n floats and takes them in pairs, so element i comes from positions 2i and 2i + 1.
  const std::vector<float> parts = RandomSignal(2 * n, seed, 10.0f);
  std::vector<SCplx> c(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) c[i] = SCplx{parts[2 * i], parts[2 * i + 1]};
  return c;
}

TEST(NspVector, ComplexProductAndPowerSpectrumMatchTheirFormula) {
  for (int n : SweepLengths()) {
    const std::vector<SCplx> a = RandomComplex(n, 19u + n);
    const std::vector<SCplx> b = RandomComplex(n, 23u + n);
    std::vector<SCplx> product = a;
    nspcbMpy2(b.data(), product.data(), n);
    std::vector<float> power(n);
    nspcbPowerSpectr(a.data(), power.data(), n);
    for (int i = 0; i < n; ++i) {
      // Exact equality needs both sides to round each product and the sum alike; a fused
      // multiply-add on one side only could change the last bit.
      ASSERT_EQ(product[i].re, a[i].re * b[i].re - a[i].im * b[i].im) << "n=" << n;
      ASSERT_EQ(product[i].im, a[i].re * b[i].im + a[i].im * b[i].re) << "n=" << n;
      ASSERT_EQ(power[i], a[i].re * a[i].re + a[i].im * a[i].im) << "n=" << n;
    }
  }
}

TEST(NspVector, ComplexProductInPlaceSquares) {
  std::vector<SCplx> z{{1.0f, 2.0f}, {0.0f, 1.0f}, {3.0f, -4.0f}};
  // With both arguments the same array, each element's parts must be read before either is
  // written. For 1 + 2i, storing the real part -3 first would make the imaginary part -12 instead
  // of 4.
  nspcbMpy2(z.data(), z.data(), 3);
  EXPECT_EQ(z[0].re, -3.0f);
  EXPECT_EQ(z[0].im, 4.0f);
  EXPECT_EQ(z[1].re, -1.0f);
  EXPECT_EQ(z[1].im, 0.0f);
  EXPECT_EQ(z[2].re, -7.0f);
  EXPECT_EQ(z[2].im, -24.0f);
}

TEST(NspVector, SplittingAndJoiningComplexParts) {
  for (int n : SweepLengths()) {
    const std::vector<SCplx> z = RandomComplex(n, 29u + n);
    std::vector<float> re(n), im(n), re2(n), im2(n);
    nspcbReal(z.data(), re.data(), n);
    nspcbImag(z.data(), im.data(), n);
    nspcbCplxTo2Real(z.data(), re2.data(), im2.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(re[i], z[i].re);
      ASSERT_EQ(im[i], z[i].im);
      ASSERT_EQ(re2[i], z[i].re);
      ASSERT_EQ(im2[i], z[i].im);
    }

    // The nines in realOnly show that a null imaginary array makes the call write zeros rather
    // than leave that part alone.
    std::vector<SCplx> joined(n), realOnly(n, SCplx{9.0f, 9.0f}), both(n);
    nspcb2RealToCplx(re.data(), im.data(), joined.data(), n);
    nspcb2RealToCplx(re.data(), nullptr, realOnly.data(), n);
    nspcb2RealToCplx(re.data(), re.data(), both.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(joined[i].re == z[i].re && joined[i].im == z[i].im);
      ASSERT_TRUE(realOnly[i].re == z[i].re && realOnly[i].im == 0.0f);
      ASSERT_TRUE(both[i].re == z[i].re && both[i].im == z[i].re);
    }
  }
}

// The -2 would change under the absolute value or the square root, so a count wrongly treated as
// at least one shows up in the final comparison.
TEST(NspVector, NonPositiveCountsDoNothing) {
  std::vector<float> data{1.0f, -2.0f};
  const std::vector<float> before = data;
  for (int n : {0, -1, -100}) {
    nspsbZero(data.data(), n);
    nspsbSub1(1.0f, data.data(), n);
    nspsbMpy1(2.0f, data.data(), n);
    nspsbAbs1(data.data(), n);
    nspsbSqrt1(data.data(), n);
    nspsbCopy(before.data(), data.data(), n);
  }
  EXPECT_EQ(data, before);
}

}  // namespace
