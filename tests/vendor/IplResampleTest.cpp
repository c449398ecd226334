/*
 * iplZoom and iplDecimate are checked against hand-computed rows and against a slow reference
 * written in double. SourcePosition turns a destination index into a place in the source, KernelAt
 * weighs the pixels around it, ReferenceValue sums them in two dimensions, and RoundSaturated
 * turns the sum into a pixel. Both functions take destination and source factors for x, then for
 * y, and must meet the same reference. Linear and cubic interpolation run at both depths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "IplTestImages.h"

using namespace ipl_test;

namespace {

// Interpolation kernels in their textbook form, as a function of the distance
// from the sample: the tent and Keys' cubic with a = -0.5.
double KernelAt(int interpolate, double distance) {
  const double d = std::abs(distance);
  if (interpolate == IPL_INTER_LINEAR) return std::max(0.0, 1.0 - d);
  // The two cubic pieces meet at 0 for d = 1, and the outer one ends at 0 for d = 2, while the
  // weight at d = 0 is 1. A position exactly on a pixel therefore returns that pixel unchanged.
  if (d < 1.0) return 1.5 * d * d * d - 2.5 * d * d + 1.0;
  if (d < 2.0) return -0.5 * d * d * d + 2.5 * d * d - 4.0 * d + 2.0;
  return 0.0;
}

// Source position of destination index d: centres map onto centres.
double SourcePosition(int d, int dstFactor, int srcFactor, int srcCount) {
  // The sum d + 0.5 is a double, so the division by dstFactor keeps its fraction. For factors 2/1,
  // index 1 gives 1.5 / 2 - 0.5 = 0.25.
  const double s = (d + 0.5) * srcFactor / dstFactor - 0.5;
  return std::clamp(s, 0.0, double(srcCount - 1));
}

// Slow 2-D reference before rounding: every tap pair summed in double.
double ReferenceValue(const IplImage* src, int x, int y, int dstW, int srcFactorX, int dstH, int srcFactorY,
                      int interpolate) {
  // Here dstW and dstH are the destination factors, not picture sizes: they are handed on as
  // dstFactor. The real width and height of the source serve only for clamping.
  const double sx = SourcePosition(x, dstW, srcFactorX, src->width);
  const double sy = SourcePosition(y, dstH, srcFactorY, src->height);
  // Linear uses the pixel at or before the position and the next one; cubic adds one more on each
  // side. At position 4.3 that is 4 and 5, or 3 to 6.
  const int reach = interpolate == IPL_INTER_LINEAR ? 1 : 2;
  double sum = 0.0;
  for (int j = int(std::floor(sy)) - reach + 1; j <= int(std::floor(sy)) + reach; ++j) {
    for (int i = int(std::floor(sx)) - reach + 1; i <= int(std::floor(sx)) + reach; ++i) {
      // A tap outside the picture reads the nearest edge pixel but keeps the weight of its own
      // place i or j. Dropping such taps instead would make the weights no longer sum to 1.
      const int ci = std::clamp(i, 0, src->width - 1);
      const int cj = std::clamp(j, 0, src->height - 1);
      sum += KernelAt(interpolate, sx - i) * KernelAt(interpolate, sy - j) * Get(src, ci, cj);
    }
  }
  return sum;
}

// Clamping comes before rounding, so a cubic undershoot gives 0 and an overshoot the maximum.
// Halves go up: 2.5 becomes 3.
int RoundSaturated(double v, int maxValue) { return int(std::floor(std::clamp(v, 0.0, double(maxValue)) + 0.5)); }

TEST(IplResample, UnitFactorsCopyExactly) {
  std::mt19937 rng(1);
  for (int depth : {IPL_DEPTH_8U, IPL_DEPTH_16U}) {
    for (int interpolate : {IPL_INTER_LINEAR, IPL_INTER_CUBIC}) {
      Image src = RandomImage(depth, 13, 7, rng);
      Image zoomed = MakeImage(depth, 13, 7);
      Image decimated = MakeImage(depth, 13, 7);
      iplZoom(src.get(), zoomed.get(), 1, 1, 1, 1, interpolate);
      // Only the ratio counts: 3/3 and 2/2 must copy as exactly as 1/1.
      iplDecimate(src.get(), decimated.get(), 3, 3, 2, 2, interpolate);
      EXPECT_EQ(Pixels(zoomed.get()), Pixels(src.get())) << depth << " " << interpolate;
      EXPECT_EQ(Pixels(decimated.get()), Pixels(src.get())) << depth << " " << interpolate;
    }
  }
}

TEST(IplResample, HandComputedRamps) {
  // Ramp 0, 10, 20, 30. Destination d samples source (d + 0.5) / 2 - 0.5:
  // -0.25 (clamped to 0), 0.25, 0.75, ... 3.25 (clamped to 3); halves round up.
  const std::vector<int> ramp = {0, 10, 20, 30};
  const std::vector<int> doubled = {0, 3, 8, 13, 18, 23, 28, 30};
  Image row = FromPixels(IPL_DEPTH_8U, 4, 1, ramp);
  Image wide = MakeImage(IPL_DEPTH_8U, 8, 1);
  iplZoom(row.get(), wide.get(), 2, 1, 1, 1, IPL_INTER_LINEAR);
  EXPECT_EQ(Pixels(wide.get()), doubled);

  // The same ramp stood on end, in 16 bits, puts the vertical direction through the same numbers.
  Image column = FromPixels(IPL_DEPTH_16U, 1, 4, ramp);
  Image tall = MakeImage(IPL_DEPTH_16U, 1, 8);
  iplZoom(column.get(), tall.get(), 1, 1, 2, 1, IPL_INTER_LINEAR);
  EXPECT_EQ(Pixels(tall.get()), doubled);

  // Halving: destination d samples 2d + 0.5, the mean of a pair; the cubic's
  // weights at the midpoint are -1/16, 9/16, 9/16, -1/16, also the mean on a ramp.
  Image ramp8 = FromPixels(IPL_DEPTH_16U, 8, 1, {0, 10, 20, 30, 40, 50, 60, 70});
  Image half = MakeImage(IPL_DEPTH_16U, 4, 1);
  iplDecimate(ramp8.get(), half.get(), 1, 2, 1, 1, IPL_INTER_LINEAR);
  EXPECT_EQ(Pixels(half.get()), (std::vector<int>{5, 25, 45, 65}));
  iplDecimate(ramp8.get(), half.get(), 1, 2, 1, 1, IPL_INTER_CUBIC);
  // Only the inner two are compared. At the ends the cubic repeats an edge pixel, which bends the
  // ramp: destination 0 gets (9 * 0 + 9 * 10 - 0 - 20) / 16 = 4.375 rather than 5.
  EXPECT_EQ(Pixels(half.get())[1], 25);
  EXPECT_EQ(Pixels(half.get())[2], 45);

  // 4 x 4 to 2 x 2: means of the 2 x 2 blocks.
  Image block = FromPixels(IPL_DEPTH_8U, 4, 4, {0, 2, 10, 30, 4, 6, 50, 70, 100, 100, 8, 8, 200, 200, 8, 8});
  Image quarter = MakeImage(IPL_DEPTH_8U, 2, 2);
  iplDecimate(block.get(), quarter.get(), 1, 2, 1, 2, IPL_INTER_LINEAR);
  EXPECT_EQ(Pixels(quarter.get()), (std::vector<int>{3, 40, 150, 8}));
}

TEST(IplResample, CubicReproducesRampsAwayFromTheEdges) {
  Image ramp = MakeImage(IPL_DEPTH_16U, 40, 1);
  for (int x = 0; x < 40; ++x) Set(ramp.get(), x, 0, 1000 + 40 * x);
  Image out = MakeImage(IPL_DEPTH_16U, 60, 1);
  iplZoom(ramp.get(), out.get(), 3, 2, 1, 1, IPL_INTER_CUBIC);
  // The range keeps clear of the edges: index 3 samples 1.83 from pixels 0 to 3, and index 55
  // samples 36.5 from pixels 35 to 38 of 0 to 39. The exact values are multiples of 1/3, so none
  // falls on a half where rounding could go either way.
  for (int d = 3; d < 56; ++d) {
    const double s = (d + 0.5) * 2.0 / 3.0 - 0.5;
    EXPECT_EQ(Get(out.get(), d, 0), RoundSaturated(1000 + 40 * s, 65535)) << d;
  }
}

// The cubic has negative weights, so a flat picture stays flat only if the weights sum to 1 at
// each position. The extremes 0 and top also show that a tiny rounding excess does not wrap round.
TEST(IplResample, CubicKeepsConstantPicturesConstant) {
  struct Factors {
    int xDst, xSrc, yDst, ySrc;
  } factors[] = {{3, 2, 1, 1}, {2080, 5512, 1, 1}, {3120, 2080, 3, 2}, {7, 3, 5, 9}};
  for (int depth : {IPL_DEPTH_8U, IPL_DEPTH_16U}) {
    const int top = depth == IPL_DEPTH_8U ? 255 : 65535;
    // The remainder keeps the third value within the depth: 210 for 8 bits, 1234 for 16.
    for (int value : {0, 77, 1234 % (top + 1), top}) {
      for (const Factors& f : factors) {
        Image src = FromPixels(depth, 11, 9, std::vector<int>(99, value));
        // Integer division rounds the size down, as in 11 * 2080 / 5512 = 4, and max keeps at
        // least one pixel when the factors shrink the picture to nothing.
        const int w = std::max(1, 11 * f.xDst / f.xSrc);
        const int h = std::max(1, 9 * f.yDst / f.ySrc);
        Image dst = MakeImage(depth, w, h);
        iplZoom(src.get(), dst.get(), f.xDst, f.xSrc, f.yDst, f.ySrc, IPL_INTER_CUBIC);
        EXPECT_EQ(Pixels(dst.get()), std::vector<int>(std::size_t(w) * h, value))
            << "depth " << depth << " value " << value << " factor " << f.xDst << "/" << f.xSrc;
      }
    }
  }
}

TEST(IplResample, CubicOvershootSaturatesAtTheDepthLimits) {
  for (int depth : {IPL_DEPTH_8U, IPL_DEPTH_16U}) {
    // A dark-bright-dark bar: the cubic rings below 0 and above the maximum.
    Image src = MakeImage(depth, 12, 1);
    for (int x = 4; x < 8; ++x) Set(src.get(), x, 0, MaxOf(src.get()));
    Image dst = MakeImage(depth, 48, 1);
    iplZoom(src.get(), dst.get(), 4, 1, 1, 1, IPL_INTER_CUBIC);
    int above = 0, below = 0;
    for (int x = 0; x < 48; ++x) {
      // The unrounded, unclamped reference tells which pixels overshoot; the arguments 4, 1, 1, 1
      // are the zoom factors.
      const double exact = ReferenceValue(src.get(), x, 0, 4, 1, 1, 1, IPL_INTER_CUBIC);
      if (exact > MaxOf(src.get())) {
        ++above;
        EXPECT_EQ(Get(dst.get(), x, 0), MaxOf(src.get())) << x;
      }
      if (exact < 0.0) {
        ++below;
        EXPECT_EQ(Get(dst.get(), x, 0), 0) << x;
      }
    }
    // Without these two checks the test would pass even if the bar caused no overshoot and nothing
    // had been compared.
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
  }
}

TEST(IplResample, MatchesTheSlowReferenceOverASeededSweep) {
  std::mt19937 rng(20240607);
  std::uniform_int_distribution<int> factor(1, 7), width(1, 30), height(1, 10), slack(-2, 2);
  int compared = 0, offByOne = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int depth = trial % 2 == 0 ? IPL_DEPTH_8U : IPL_DEPTH_16U;
    // Depth changes with each trial and interpolation with every second one, so four trials in a
    // row cover all four combinations.
    const int interpolate = trial % 4 < 2 ? IPL_INTER_LINEAR : IPL_INTER_CUBIC;
    const int w = width(rng), h = height(rng);
    const int xDst = factor(rng), xSrc = factor(rng), yDst = factor(rng), ySrc = factor(rng);
    // The destination need not match the factors exactly: edges then clamp.
    const int dw = std::max(1, w * xDst / xSrc + (trial % 5 == 0 ? slack(rng) : 0));
    const int dh = std::max(1, h * yDst / ySrc + (trial % 7 == 0 ? slack(rng) : 0));
    Image src = RandomImage(depth, w, h, rng);
    Image dst = MakeImage(depth, dw, dh);
    // A third of the trials use iplZoom and the rest iplDecimate, with factors that may enlarge or
    // shrink in either function.
    if (trial % 3 == 0) {
      iplZoom(src.get(), dst.get(), xDst, xSrc, yDst, ySrc, interpolate);
    } else {
      iplDecimate(src.get(), dst.get(), xDst, xSrc, yDst, ySrc, interpolate);
    }
    for (int y = 0; y < dh; ++y) {
      for (int x = 0; x < dw; ++x) {
        const int expected =
            RoundSaturated(ReferenceValue(src.get(), x, y, xDst, xSrc, yDst, ySrc, interpolate), MaxOf(src.get()));
        const int got = Get(dst.get(), x, y);
        // Single-precision weights and sums may put a value within about
        // 0.01 of a half on the other side of it; anything more is a fault.
        ASSERT_LE(std::abs(got - expected), 1)
            << "trial " << trial << " at " << x << "," << y << " of " << w << "x" << h << " -> " << dw << "x" << dh;
        ++compared;
        // The comparison adds 1 for a mismatch and 0 otherwise.
        offByOne += got != expected;
      }
    }
  }
  // A difference of 1 is tolerated for single pixels, but fewer than 1 in 100 may show it, so a
  // steady rounding bias still fails.
  EXPECT_LT(offByOne * 100, compared) << offByOne << " of " << compared;
}

// The three pictures are shared by all cases and never reset, so a stray write by either function
// fails the case that made it. The destination is 12 x 4, just right for factor 2/1, which leaves
// the named fault as the reason for refusal.
TEST(IplResample, RefusesWhatItCannotDo) {
  std::mt19937 rng(3);
  Image src = RandomImage(IPL_DEPTH_16U, 6, 4, rng);
  const std::vector<int> original = Pixels(src.get());
  Image other = MakeImage(IPL_DEPTH_8U, 12, 4);
  Image dst = MakeImage(IPL_DEPTH_16U, 12, 4);
  struct Case {
    const char* what;
    const IplImage* from;
    IplImage* to;
    int xDst, xSrc, interpolate;
  } cases[] = {
      {"other depth", src.get(), other.get(), 2, 1, IPL_INTER_LINEAR},
      {"in place", src.get(), src.get(), 2, 1, IPL_INTER_LINEAR},
      {"no interpolation code 0", src.get(), dst.get(), 2, 1, 0},
      {"no interpolation code 3", src.get(), dst.get(), 2, 1, 3},
      {"zero factor", src.get(), dst.get(), 0, 1, IPL_INTER_CUBIC},
      {"negative factor", src.get(), dst.get(), 2, -1, IPL_INTER_CUBIC},
      {"no source", nullptr, dst.get(), 2, 1, IPL_INTER_CUBIC},
      {"no destination", src.get(), nullptr, 2, 1, IPL_INTER_CUBIC},
  };
  for (const Case& c : cases) {
    iplZoom(c.from, c.to, c.xDst, c.xSrc, 1, 1, c.interpolate);
    iplDecimate(c.from, c.to, c.xDst, c.xSrc, 1, 1, c.interpolate);
    EXPECT_EQ(Pixels(dst.get()), std::vector<int>(48, 0)) << c.what;
    EXPECT_EQ(Pixels(other.get()), std::vector<int>(48, 0)) << c.what;
    EXPECT_EQ(Pixels(src.get()), original) << c.what;
  }
}

}  // namespace
