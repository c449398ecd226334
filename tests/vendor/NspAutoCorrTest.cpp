#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "NspTestSignals.h"
#include "vendor/nsp/RadixTwoFft.h"
#include "vendor/nsp/nsp.h"

namespace {

using nsp_test::RandomSignal;

std::vector<double> DirectAutoCorr(const std::vector<float>& x, int lags, int type) {
  const int len = static_cast<int>(x.size());
  std::vector<double> r(lags, 0.0);
  for (int k = 0; k < lags && k < len; ++k) {
    double sum = 0.0;
    for (int i = 0; i + k < len; ++i) sum += static_cast<double>(x[i]) * x[i + k];
    if (type == NSP_Biased) sum /= len;
    if (type == NSP_UnBiased) sum /= len - k;
    r[k] = sum;
  }
  return r;
}

TEST(NspAutoCorr, HandComputedSumsInEachNormalisation) {
  const std::vector<float> x{1, 2, 3, 4};
  std::vector<float> r(6, -1.0f);
  nspsAutoCorr(x.data(), 4, r.data(), 6, NSP_Normal);
  EXPECT_EQ(r, (std::vector<float>{30, 20, 11, 4, 0, 0}));
  nspsAutoCorr(x.data(), 4, r.data(), 4, NSP_Biased);
  EXPECT_FLOAT_EQ(r[0], 7.5f);
  EXPECT_FLOAT_EQ(r[1], 5.0f);
  EXPECT_FLOAT_EQ(r[3], 1.0f);
  nspsAutoCorr(x.data(), 4, r.data(), 4, NSP_UnBiased);
  EXPECT_FLOAT_EQ(r[0], 7.5f);
  EXPECT_FLOAT_EQ(r[1], 20.0f / 3.0f);
  EXPECT_FLOAT_EQ(r[2], 5.5f);
  EXPECT_FLOAT_EQ(r[3], 4.0f);
}

// The library sums in double, directly or through a double FFT (whose error
// is of order 1e-16 * log2 N of the energy, times at most len after the
// unbiased division): the result must be the double sum rounded to float,
// within a few float roundings of the value itself plus a floor far below
// float resolution relative to the lag-0 value.
TEST(NspAutoCorr, UnbiasedMatchesDirectDoubleSumOverSeededSweep) {
  struct Size {
    int len;
    int lags;
  };
  // Small lag counts take the direct path, large ones the FFT. In {600, 426}
  // len + lags - 1 = 1025 and in {3000, 1200} it is 4199, just above a power
  // of two, so a transform one size too short would wrap products round. The last is the
  // size the sampling-rate measurement uses.
  const std::vector<Size> sizes{{1, 1},       {2, 5},        {7, 20},      {100, 10},
                                {100, 100},   {600, 426},    {1000, 16},   {1000, 999},
                                {1000, 1000}, {1024, 1025},  {3000, 1200}, {4097, 3000},
                                {5000, 200},  {16536, 12861}};
  const double eps = std::numeric_limits<float>::epsilon();
  for (const Size& s : sizes) {
    const std::vector<float> x = RandomSignal(s.len, 100u + s.len + s.lags, 3.0f);
    const std::vector<double> want = DirectAutoCorr(x, s.lags, NSP_UnBiased);
    std::vector<float> got(s.lags);
    nspsAutoCorr(x.data(), s.len, got.data(), s.lags, NSP_UnBiased);
    const double lag0 = want[0];
    for (int k = 0; k < s.lags; ++k)
      ASSERT_NEAR(got[k], want[k], 2 * eps * std::fabs(want[k]) + 1e-9 * lag0)
          << "len=" << s.len << " lags=" << s.lags << " k=" << k;
  }
}

TEST(NspAutoCorr, LargeLagCountsAgreeWithSmallOnTheirCommonLags) {
  // 40 lags of 20000 samples are summed directly, 15000 lags through the FFT.
  const std::vector<float> x = RandomSignal(20000, 5);
  std::vector<float> few(40), many(15000);
  nspsAutoCorr(x.data(), 20000, few.data(), 40, NSP_Normal);
  nspsAutoCorr(x.data(), 20000, many.data(), 15000, NSP_Normal);
  for (int k = 0; k < 40; ++k) EXPECT_NEAR(few[k], many[k], 1e-6 * few[0]) << "k=" << k;
}

TEST(NspAutoCorr, PeriodicSignalPeaksAtItsPeriod) {
  const int period = 37;
  std::vector<float> x(3000);
  for (int i = 0; i < 3000; ++i) x[i] = static_cast<float>(std::sin(2 * std::numbers::pi * i / period));
  std::vector<float> r(2000);
  nspsAutoCorr(x.data(), 3000, r.data(), 2000, NSP_UnBiased);
  // r[k] / r[0] = cos(2 pi k / P) up to the finite-length term, at most
  // 1 / ((3000 - k) sin(2 pi / P)) = 2e-3 here.
  const double edge = 1.0 / ((3000 - period) * std::sin(2 * std::numbers::pi / period));
  EXPECT_NEAR(r[period] / r[0], 1.0, edge);
  EXPECT_NEAR(r[period / 2] / r[0], std::cos(2 * std::numbers::pi * (period / 2) / period), edge);
  EXPECT_NEAR(r[1000] / r[0], std::cos(2 * std::numbers::pi * 1000 / period), 2 * edge);
}

TEST(NspAutoCorr, InPlaceAndLagsBeyondTheLength) {
  std::vector<float> x = RandomSignal(300, 9);
  std::vector<float> apart(300);
  nspsAutoCorr(x.data(), 300, apart.data(), 300, NSP_UnBiased);
  nspsAutoCorr(x.data(), 300, x.data(), 300, NSP_UnBiased);
  EXPECT_EQ(x, apart);

  const std::vector<float> shortSignal{2.0f, 1.0f};
  std::vector<float> r(5, 9.0f);
  nspsAutoCorr(shortSignal.data(), 2, r.data(), 5, NSP_UnBiased);
  EXPECT_EQ(r, (std::vector<float>{2.5f, 2.0f, 0.0f, 0.0f, 0.0f}));
  nspsAutoCorr(shortSignal.data(), 0, r.data(), 3, NSP_UnBiased);
  EXPECT_EQ(r, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(NspAutoCorr, UnknownNormalisationIsRejected) {
  float x[2] = {1, 2}, r[2];
  EXPECT_THROW(nspsAutoCorr(x, 2, r, 2, 3), std::invalid_argument);
}

unsigned BitReverse(unsigned k, int bits) {
  unsigned r = 0;
  for (int b = 0; b < bits; ++b) r |= ((k >> b) & 1u) << (bits - 1 - b);
  return r;
}

// A double FFT of size <= 1024 is accurate to about 1e-15 of the signal's
// scale; 1e-12 leaves room and still catches any wrong twiddle or ordering.
TEST(NspRadixTwoFft, MatchesTheDefinitionAndInvertsToNTimesTheInput) {
  for (int bits = 0; bits <= 10; ++bits) {
    const int n = 1 << bits;
    const std::vector<float> re0 = RandomSignal(n, 200u + n), im0 = RandomSignal(n, 300u + n);
    std::vector<double> re(re0.begin(), re0.end()), im(im0.begin(), im0.end());
    nsp_internal::RadixTwoFft fft(n);
    fft.ForwardToBitReversed(re.data(), im.data());
    for (int k = 0; k < n; ++k) {
      std::complex<double> want = 0.0;
      for (int m = 0; m < n; ++m)
        want += std::complex<double>(re0[m], im0[m]) * std::polar(1.0, -2 * std::numbers::pi * m * k / n);
      const unsigned at = BitReverse(k, bits);
      ASSERT_NEAR(re[at], want.real(), 1e-12 * n) << "n=" << n << " k=" << k;
      ASSERT_NEAR(im[at], want.imag(), 1e-12 * n) << "n=" << n << " k=" << k;
    }
    fft.InverseFromBitReversed(re.data(), im.data());
    for (int m = 0; m < n; ++m) {
      ASSERT_NEAR(re[m], n * static_cast<double>(re0[m]), 1e-12 * n) << "n=" << n;
      ASSERT_NEAR(im[m], n * static_cast<double>(im0[m]), 1e-12 * n) << "n=" << n;
    }
  }
}

TEST(NspRadixTwoFft, SizeMustBeAPowerOfTwo) {
  EXPECT_THROW(nsp_internal::RadixTwoFft(0), std::invalid_argument);
  EXPECT_THROW(nsp_internal::RadixTwoFft(12), std::invalid_argument);
  EXPECT_THROW(nsp_internal::RadixTwoFft(-4), std::invalid_argument);
}

}  // namespace
