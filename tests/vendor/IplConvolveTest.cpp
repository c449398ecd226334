/*
 * Tests iplConvolve2D and the making of its kernels against hand-worked pixels and a slow
 * reference. MakeKernel wraps a kernel in an owning pointer, Convolve passes a list of them to the
 * library, and Reference recomputes the picture from the definition. The rules fixed here are that
 * weights are not mirrored, edge pixels repeat outwards, sums are shifted down and then limited to
 * the depth, and working in place gives the same picture as a separate target. Bad arguments must
 * leave the images as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "IplTestImages.h"

using namespace ipl_test;

namespace {

// Lets unique_ptr give kernels back through the library's own function instead of delete.
// unique_ptr skips the call for a null pointer, so a refused kernel needs no special care.
struct KernelDeleter {
  void operator()(IplConvKernel* k) const { iplDeleteConvKernel(k); }
};
using Kernel = std::unique_ptr<IplConvKernel, KernelDeleter>;

Kernel MakeKernel(int cols, int rows, int ax, int ay, const std::vector<int>& weights, int shift) {
  // weights holds cols * rows values, row by row. When the library refuses the arguments, the
  // returned Kernel is null.
  return Kernel(iplCreateConvKernel(cols, rows, ax, ay, weights.data(), shift));
}

void Convolve(const IplImage* src, IplImage* dst, std::vector<IplConvKernel*> kernels) {
  iplConvolve2D(src, dst, kernels.data(), int(kernels.size()), 0);
}

// Slow reference: each output from the original pixels, coordinates past the
// edge clamped to it, sums in 64 bits.
std::vector<int> Reference(const IplImage* src, const std::vector<const IplConvKernel*>& kernels) {
  std::vector<int> out;
  for (int y = 0; y < src->height; ++y) {
    for (int x = 0; x < src->width; ++x) {
      int64_t total = 0;
      for (const IplConvKernel* k : kernels) {
        int64_t sum = 0;
        for (int r = 0; r < k->nRows; ++r) {
          for (int c = 0; c < k->nCols; ++c) {
            // Weight (r, c) applies to the pixel at that offset from the anchor. At x = 0 with
            // anchorX = 1, column 0 asks for pixel -1 and gets pixel 0.
            const int sx = std::clamp(x + c - k->anchorX, 0, src->width - 1);
            const int sy = std::clamp(y + r - k->anchorY, 0, src->height - 1);
            sum += int64_t(k->values[r * k->nCols + c]) * Get(src, sx, sy);
          }
        }
        // Each kernel's sum is shifted by its own nShiftR before it is added. Two sums of 3 with
        // shift 1 give 1 + 1 = 2, not 6 >> 1 = 3.
        total += sum >> k->nShiftR;
      }
      // The limit is applied once, to the total, so a negative sum from one kernel can still
      // offset a large one from another.
      out.push_back(int(std::clamp<int64_t>(total, 0, MaxOf(src))));
    }
  }
  return out;
}

TEST(IplConvolve, IdentityKernelsLeaveThePictureAlone) {
  std::mt19937 rng(5);
  Kernel one = MakeKernel(1, 1, 0, 0, {1}, 0);
  Kernel centre = MakeKernel(3, 3, 1, 1, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0);
  // Index 7 is row 1, column 2 of the 5 by 3 kernel, the anchor itself; 64 >> 6 makes its weight
  // 1.
  Kernel scaled = MakeKernel(5, 3, 2, 1, {0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0}, 6);
  for (int depth : {IPL_DEPTH_8U, IPL_DEPTH_16U}) {
    for (IplConvKernel* k : {one.get(), centre.get(), scaled.get()}) {
      Image src = RandomImage(depth, 9, 6, rng);
      Image dst = MakeImage(depth, 9, 6);
      Convolve(src.get(), dst.get(), {k});
      EXPECT_EQ(Pixels(dst.get()), Pixels(src.get())) << k->nCols << "x" << k->nRows;
    }
  }
}

TEST(IplConvolve, HandComputedSharpeningWithShift) {
  // Weights sum to 4, shift 2: flat areas keep their value. A bright centre
  // pixel: 8 * 50 - 4 * 10 = 360 >> 2 = 90; its edge neighbours see
  // 8 * 10 - (3 * 10 + 50) = 0; the corners, whose outside neighbours repeat
  // the edge, 8 * 10 - 4 * 10 = 40 >> 2 = 10.
  Kernel sharpen = MakeKernel(3, 3, 1, 1, {0, -1, 0, -1, 8, -1, 0, -1, 0}, 2);
  Image src = FromPixels(IPL_DEPTH_16U, 3, 3, {10, 10, 10, 10, 50, 10, 10, 10, 10});
  Image dst = MakeImage(IPL_DEPTH_16U, 3, 3);
  Convolve(src.get(), dst.get(), {sharpen.get()});
  EXPECT_EQ(Pixels(dst.get()), (std::vector<int>{10, 0, 10, 0, 90, 0, 10, 0, 10}));
}

TEST(IplConvolve, WeightsAreNotMirroredAndTheAnchorPlacesThem) {
  // out(x) = (1 * in(x) + 3 * in(x + 1)) >> 2, the last pixel repeated past the edge.
  Kernel k = MakeKernel(2, 1, 0, 0, {1, 3}, 2);
  Image src = FromPixels(IPL_DEPTH_8U, 4, 1, {0, 4, 8, 100});
  Image dst = MakeImage(IPL_DEPTH_8U, 4, 1);
  Convolve(src.get(), dst.get(), {k.get()});
  // Worked through: 3 * 4 = 12 >> 2 = 3, 4 + 24 = 28 >> 2 = 7, 8 + 300 = 308 >> 2 = 77 and 400 >>
  // 2 = 100. Mirrored weights would start with 4 >> 2 = 1.
  EXPECT_EQ(Pixels(dst.get()), (std::vector<int>{3, 7, 77, 100}));

  // Vertically with the anchor on the lower row: out(y) = in(y - 1), the top row repeating itself.
  Kernel up = MakeKernel(1, 2, 0, 1, {4, 0}, 2);
  Image column = FromPixels(IPL_DEPTH_8U, 1, 4, {9, 20, 30, 40});
  Image moved = MakeImage(IPL_DEPTH_8U, 1, 4);
  Convolve(column.get(), moved.get(), {up.get()});
  EXPECT_EQ(Pixels(moved.get()), (std::vector<int>{9, 9, 20, 30}));
}

TEST(IplConvolve, SaturatesAtTheDepthLimits) {
  // The weights sum to 2 and the shift halves that, so flat areas keep their value. At the left
  // end of the 8-bit row the edge repeats: 400 - 100 - 255 = 45 >> 1 = 22.
  Kernel sharpen = MakeKernel(3, 1, 1, 0, {-1, 4, -1}, 1);
  struct Case {
    int depth;
    std::vector<int> in, out;
  } cases[] = {
      // (4 * 255 - 200) >> 1 = 410 saturates to 255; (-100 - 255) >> 1 to 0.
      {IPL_DEPTH_8U, {100, 255, 100, 0, 255}, {22, 255, 72, 0, 255}},
      {IPL_DEPTH_16U, {30000, 65535, 30000, 0, 65535}, {12232, 65535, 27232, 0, 65535}},
  };
  for (const Case& c : cases) {
    Image src = FromPixels(c.depth, 5, 1, c.in);
    Image dst = MakeImage(c.depth, 5, 1);
    Convolve(src.get(), dst.get(), {sharpen.get()});
    // Checking the reference against the same hand-worked rows also backs the tests that rely on
    // it alone.
    EXPECT_EQ(Pixels(dst.get()), Reference(src.get(), {sharpen.get()})) << c.depth;
    EXPECT_EQ(Pixels(dst.get()), c.out) << c.depth;
  }
}

TEST(IplConvolve, InPlaceEqualsOutOfPlace) {
  // Kernels of the picture finishing: tall and wide ones reach past the row
  // being written, which in place must still read unchanged pixels.
  std::mt19937 rng(9);
  Kernel smooth = MakeKernel(3, 3, 1, 1, {0, 1, 0, 1, 4, 1, 0, 1, 0}, 3);
  // The weights sum to 32, which shift 5 brings back to 1.
  Kernel more = MakeKernel(7, 5, 3, 2,
                           {0, 0, 0, 2, 0, 0, 0, 0, 0, -1, -7, -1, 0, 0, -3, -5, -7, 76, -7, -5, -3,
                            0, 0, -1, -7, -1, 0, 0, 0, 0, 0, 2, 0, 0, 0},
                           5);
  // With the anchor in the bottom left corner, a pixel depends on the three rows above it. Going
  // from the top down in place, those rows have already been overwritten, so their original values
  // must have been kept.
  Kernel corner = MakeKernel(3, 4, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 6);
  for (IplConvKernel* k : {smooth.get(), more.get(), corner.get()}) {
    for (int depth : {IPL_DEPTH_8U, IPL_DEPTH_16U}) {
      Image src = RandomImage(depth, 23, 17, rng);
      Image separate = MakeImage(depth, 23, 17);
      // The separate result must be made first, as the next call replaces the pixels of src.
      Convolve(src.get(), separate.get(), {k});
      Convolve(src.get(), src.get(), {k});
      EXPECT_EQ(Pixels(src.get()), Pixels(separate.get())) << k->nCols << "x" << k->nRows;
    }
  }
}

TEST(IplConvolve, MatchesTheSlowReferenceOverASeededSweep) {
  std::mt19937 rng(777);
  // Pictures may be smaller than the kernels, down to a single pixel against 7 by 7, so the
  // repeated edge is used heavily.
  std::uniform_int_distribution<int> size(1, 7), picture(1, 19), weight(-40, 90), shift(0, 9), count(1, 3);
  for (int trial = 0; trial < 300; ++trial) {
    const int depth = trial % 2 == 0 ? IPL_DEPTH_8U : IPL_DEPTH_16U;
    // owned keeps the kernels alive, while kernels and view point to the same objects. Two lists
    // are needed because a vector of plain pointers does not convert to the vector of const
    // pointers that Reference takes.
    std::vector<Kernel> owned;
    std::vector<IplConvKernel*> kernels;
    std::vector<const IplConvKernel*> view;
    // Every fifth trial uses one to three kernels, the others just one.
    const int n = trial % 5 == 0 ? count(rng) : 1;
    for (int i = 0; i < n; ++i) {
      const int cols = size(rng), rows = size(rng);
      std::vector<int> w(std::size_t(cols) * rows);
      for (int& v : w) v = weight(rng);
      const int ax = std::uniform_int_distribution<int>(0, cols - 1)(rng);
      const int ay = std::uniform_int_distribution<int>(0, rows - 1)(rng);
      owned.push_back(MakeKernel(cols, rows, ax, ay, w, shift(rng)));
      ASSERT_NE(owned.back(), nullptr);
      kernels.push_back(owned.back().get());
      view.push_back(owned.back().get());
    }
    Image src = RandomImage(depth, picture(rng), picture(rng), rng);
    Image dst = MakeImage(depth, src->width, src->height);
    // Computed before either call, since the last one overwrites src. The fixed seed makes a
    // failing trial number repeatable.
    const std::vector<int> expected = Reference(src.get(), view);
    Convolve(src.get(), dst.get(), kernels);
    ASSERT_EQ(Pixels(dst.get()), expected) << "trial " << trial;
    Convolve(src.get(), src.get(), kernels);
    ASSERT_EQ(Pixels(src.get()), expected) << "in place, trial " << trial;
  }
}

TEST(IplConvolve, WeightsTooLargeForThirtyTwoBitSumsStayExact) {
  std::mt19937 rng(13);
  // 1000000 * 65535 is about 65.5 thousand million, far past the 32-bit limit of some 2.1 thousand
  // million. After the shift by 20 the results fit again: a flat area of 65535 gives 400000 *
  // 65535 >> 20 = 24999.
  Kernel big = MakeKernel(3, 1, 1, 0, {-300000, 1000000, -300000}, 20);
  Image src = RandomImage(IPL_DEPTH_16U, 31, 3, rng);
  Image dst = MakeImage(IPL_DEPTH_16U, 31, 3);
  Convolve(src.get(), dst.get(), {big.get()});
  EXPECT_EQ(Pixels(dst.get()), Reference(src.get(), {big.get()}));
}

TEST(IplConvolve, RefusesBadKernelsAndMismatchedImages) {
  const std::vector<int> w(9, 1);
  EXPECT_EQ(MakeKernel(0, 3, 0, 0, w, 0), nullptr);
  // 1025 weights are supplied, so it is the number of rows that gets the kernel refused.
  EXPECT_EQ(MakeKernel(1, 1025, 0, 0, std::vector<int>(1025, 1), 0), nullptr);
  // Anchors count from 0, so 3 is already outside three columns.
  EXPECT_EQ(MakeKernel(3, 3, 3, 1, w, 0), nullptr);
  EXPECT_EQ(MakeKernel(3, 3, 1, -1, w, 0), nullptr);
  EXPECT_EQ(MakeKernel(3, 3, 1, 1, w, -1), nullptr);
  EXPECT_EQ(MakeKernel(3, 3, 1, 1, w, 32), nullptr);
  EXPECT_EQ(iplCreateConvKernel(3, 3, 1, 1, nullptr, 0), nullptr);
  iplDeleteConvKernel(nullptr);

  // Nine weights of 1 over a flat 50 give 450 >> 3 = 56. Had one of the calls below done its work,
  // its target would hold 56 instead of 0.
  Kernel k = MakeKernel(3, 3, 1, 1, w, 3);
  Image src = FromPixels(IPL_DEPTH_8U, 4, 4, std::vector<int>(16, 50));
  Image wide = MakeImage(IPL_DEPTH_8U, 5, 4);
  Image deep = MakeImage(IPL_DEPTH_16U, 4, 4);
  Image same = MakeImage(IPL_DEPTH_8U, 4, 4);
  // The first entry is a good kernel, so the calls with a count of 1 can only be refused for their
  // other arguments; a count of 2 brings in the null.
  IplConvKernel* list[] = {k.get(), nullptr};
  iplConvolve2D(src.get(), wide.get(), list, 1, 0);
  iplConvolve2D(src.get(), deep.get(), list, 1, 0);
  iplConvolve2D(src.get(), same.get(), list, 1, 1);   // unsupported combination
  iplConvolve2D(src.get(), same.get(), list, 2, 0);   // a null kernel in the list
  iplConvolve2D(src.get(), same.get(), list, 0, 0);
  iplConvolve2D(src.get(), same.get(), nullptr, 1, 0);
  iplConvolve2D(nullptr, same.get(), list, 1, 0);
  EXPECT_EQ(Pixels(wide.get()), std::vector<int>(20, 0));
  EXPECT_EQ(Pixels(deep.get()), std::vector<int>(16, 0));
  EXPECT_EQ(Pixels(same.get()), std::vector<int>(16, 0));
  EXPECT_EQ(Pixels(src.get()), std::vector<int>(16, 50));
}

}  // namespace
