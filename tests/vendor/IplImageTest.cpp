/*
 * Checks the grey image functions: creating headers, allocating and freeing pixels, cloning,
 * copying, mirroring and shrinking in place. Tests build small pictures with known or seeded
 * pixels, call one function and compare the pixels read back. Copy and mirror return nothing that
 * is checked, so a refusal is recognised by a destination that keeps its zeros. Rows are padded to
 * 8 bytes, which is why stride and total size are checked apart from the width.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "IplTestImages.h"
#include "vendor/ipl/IplGrey16.h"

using namespace ipl_test;

namespace {

// Passes the arguments under test through and fixes the rest: grey colour model and no ROI, mask,
// id or tiling. The result is a raw pointer with no pixel buffer yet, which the caller must own.
IplImage* Header(int nChannels, int alpha, int depth, int dataOrder, int origin, int align, int width, int height) {
  return iplCreateImageHeader(nChannels, alpha, depth, "GRAY", "GRAY", dataOrder, origin, align, width, height,
                              nullptr, nullptr, nullptr, nullptr);
}

TEST(IplImage, HeaderRefusesUnsupportedArguments) {
  // Each row departs from a valid request in one respect, so a non-null result points to the one
  // check that failed. The last asks for 65536 * 2 bytes in each of 65536 rows, 8 GB, which no
  // 32-bit signed size can hold.
  struct Case {
    const char* what;
    int nChannels, alpha, depth, dataOrder, origin, align, width, height;
  } cases[] = {
      {"three channels", 3, 0, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD, 4, 4},
      {"alpha channel", 1, 1, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD, 4, 4},
      {"32-bit depth", 1, 0, 32, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD, 4, 4},
      {"plane order", 1, 0, IPL_DEPTH_8U, 1, IPL_ORIGIN_TL, IPL_ALIGN_QWORD, 4, 4},
      {"bottom-left origin", 1, 0, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, 1, IPL_ALIGN_QWORD, 4, 4},
      {"4-byte alignment", 1, 0, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, 4, 4, 4},
      {"width 0", 1, 0, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD, 0, 4},
      {"height -1", 1, 0, IPL_DEPTH_16U, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD, 4, -1},
      {"size beyond 2 GB", 1, 0, IPL_DEPTH_16U, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD, 65536, 65536},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Header(c.nChannels, c.alpha, c.depth, c.dataOrder, c.origin, c.align, c.width, c.height), nullptr)
        << c.what;
  }
}

TEST(IplImage, RowsAreAlignedToEightBytes) {
  // The stride is the row's byte count rounded up to a multiple of 8. Nine 8-bit pixels take 9
  // bytes and give 16; 2083 16-bit pixels take 4166 and give 4168; 2080 take 4160, already a
  // multiple, and gain no padding.
  struct Case {
    int depth, width, widthStep;
  } cases[] = {{IPL_DEPTH_8U, 1, 8}, {IPL_DEPTH_8U, 8, 8}, {IPL_DEPTH_8U, 9, 16},
               {IPL_DEPTH_16U, 5, 16}, {IPL_DEPTH_16U, 2080, 4160}, {IPL_DEPTH_16U, 2083, 4168}};
  for (const Case& c : cases) {
    Image image = MakeImage(c.depth, c.width, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->widthStep, c.widthStep) << c.width;
    EXPECT_EQ(image->imageSize, c.widthStep * 3);
    EXPECT_EQ(image->nChannels, 1);
    EXPECT_EQ(image->depth, c.depth);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image->imageData) % 8, 0u);
    EXPECT_EQ(image->roi, nullptr);
  }
}

TEST(IplImage, FilledAllocationIsZeroAndUnfilledKeepsTheBuffer) {
  Image image(Header(1, 0, IPL_DEPTH_16U, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_QWORD, 7, 5));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->imageData, nullptr);
  iplAllocateImage(image.get(), 1, 0);
  ASSERT_NE(image->imageData, nullptr);
  // Runs over imageSize bytes, so the padding is checked too: 7 pixels use 14 bytes of each
  // 16-byte row.
  for (int i = 0; i < image->imageSize; ++i) ASSERT_EQ(image->imageData[i], 0) << i;

  // A second allocation keeps the same buffer and, when asked, fills it.
  uint8_t* data = image->imageData;
  // A non-zero mark shows whether the next call, made without filling but with fill value 0,
  // leaves the pixels alone.
  Set(image.get(), 3, 2, 77);
  iplAllocateImage(image.get(), 0, 0);
  EXPECT_EQ(image->imageData, data);
  EXPECT_EQ(Get(image.get(), 3, 2), 77);
  // A fill value above the 16-bit range saturates to 65535; plain truncation would give 70000 -
  // 65536 = 4464.
  iplAllocateImage(image.get(), 1, 70000);
  EXPECT_EQ(Get(image.get(), 3, 2), 65535);
  EXPECT_EQ(Get(image.get(), 0, 4), 65535);
}

TEST(IplImage, DeallocationFreesWhatTheFlagsName) {
  // Both calls must accept a null image and simply return.
  iplDeallocate(nullptr, IPL_IMAGE_ALL);
  iplAllocateImage(nullptr, 1, 0);

  Image image = MakeImage(IPL_DEPTH_8U, 4, 4);
  image->roi = iplCreateROI(0, 1, 1, 2, 2);
  // Frees the pixels only. The header stays usable and the ROI attached until its own flag is
  // given.
  iplDeallocate(image.get(), IPL_IMAGE_DATA);
  EXPECT_EQ(image->imageData, nullptr);
  EXPECT_NE(image->roi, nullptr);
  iplDeallocate(image.get(), IPL_IMAGE_ROI);
  EXPECT_EQ(image->roi, nullptr);
  // The leak checker of the sanitizer build sees anything IPL_IMAGE_ALL misses.
  IplImage* whole = MakeImage(IPL_DEPTH_16U, 4, 4).release();
  whole->roi = iplCreateROI(0, 0, 0, 1, 1);
  // The smart pointer gave up the image through release(), so this call is the one that frees
  // header, pixels and ROI.
  iplDeallocate(whole, IPL_IMAGE_ALL);
}

TEST(IplImage, CloneIsIndependentAndKeepsTheRoi) {
  std::mt19937 rng(7);
  Image original = RandomImage(IPL_DEPTH_16U, 9, 4, rng);
  original->roi = iplCreateROI(0, 2, 1, 5, 2);
  Image clone(iplCloneImage(original.get()));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(Pixels(clone.get()), Pixels(original.get()));
  EXPECT_EQ(clone->widthStep, original->widthStep);
  ASSERT_NE(clone->roi, nullptr);
  // The clone needs an ROI object of its own; a shared one would be freed twice and would pass
  // changes from one image to the other.
  EXPECT_NE(clone->roi, original->roi);
  EXPECT_EQ(clone->roi->xOffset, 2);
  EXPECT_EQ(clone->roi->yOffset, 1);
  EXPECT_EQ(clone->roi->width, 5);
  EXPECT_EQ(clone->roi->height, 2);

  const int before = Get(original.get(), 0, 0);
  // Flipping the lowest bit always gives a different value that still fits 16 bits, whatever the
  // random pixel was.
  Set(clone.get(), 0, 0, before ^ 1);
  clone->roi->width = 1;
  EXPECT_EQ(Get(original.get(), 0, 0), before);
  EXPECT_EQ(original->roi->width, 5);
  EXPECT_EQ(iplCloneImage(nullptr), nullptr);
}

TEST(IplImage, CopyTakesTheSourceRoi) {
  // 4 x 3 picture, value = 10 * row + column.
  Image src = FromPixels(IPL_DEPTH_8U, 4, 3, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
  // The ROI arguments after the channel are x, y, width and height, so this selects columns 1 to 3
  // of rows 1 and 2.
  src->roi = iplCreateROI(0, 1, 1, 3, 2);
  Image crop = MakeImage(IPL_DEPTH_8U, 3, 2);
  iplCopy(src.get(), crop.get());
  EXPECT_EQ(Pixels(crop.get()), (std::vector<int>{11, 12, 13, 21, 22, 23}));

  // Into a destination ROI of the same size.
  Image big = MakeImage(IPL_DEPTH_8U, 5, 5);
  big->roi = iplCreateROI(0, 2, 3, 3, 2);
  iplCopy(src.get(), big.get());
  // Source pixel (1, 1) lands on the destination ROI's corner (2, 3) and source pixel (3, 2) on
  // its far corner (4, 4). The pixel just left of the ROI must stay 0.
  EXPECT_EQ(Get(big.get(), 2, 3), 11);
  EXPECT_EQ(Get(big.get(), 4, 4), 23);
  EXPECT_EQ(Get(big.get(), 1, 3), 0);
}

TEST(IplImage, CopyRefusesMismatches) {
  // Every source pixel is 9, so even a partial copy would show in the zeroed destination.
  Image src = FromPixels(IPL_DEPTH_8U, 4, 3, std::vector<int>(12, 9));
  struct Case {
    const char* what;
    int depth, width, height;
    int roiX, roiY, roiW, roiH;  // on the source; roiW < 0: none
  } cases[] = {
      {"destination larger than the ROI", IPL_DEPTH_8U, 3, 3, 1, 1, 3, 2},
      {"destination smaller than the image", IPL_DEPTH_8U, 3, 3, 0, 0, -1, 0},
      {"other depth", IPL_DEPTH_16U, 4, 3, 0, 0, -1, 0},
      {"ROI past the right edge", IPL_DEPTH_8U, 3, 2, 2, 1, 3, 2},
      {"negative ROI offset", IPL_DEPTH_8U, 3, 2, -1, 0, 3, 2},
  };
  for (const Case& c : cases) {
    // The ROI of the previous case is freed before its pointer is overwritten, or it would leak.
    iplDeleteROI(src->roi);
    src->roi = c.roiW < 0 ? nullptr : iplCreateROI(0, c.roiX, c.roiY, c.roiW, c.roiH);
    Image dst = MakeImage(c.depth, c.width, c.height);
    iplCopy(src.get(), dst.get());
    EXPECT_EQ(Pixels(dst.get()), std::vector<int>(std::size_t(c.width) * c.height, 0)) << c.what;
  }
  iplCopy(nullptr, src.get());
  iplCopy(src.get(), nullptr);
}

TEST(IplImage, MirrorAboutEachAxisInAndOutOfPlace) {
  // 3 x 2 picture: 1 2 3 / 4 5 6.
  const std::vector<int> picture = {1, 2, 3, 4, 5, 6};
  // Axis 0 swaps the rows, axis 1 reverses each row, and -1 does both, which is a half turn.
  struct Case {
    int axis;
    std::vector<int> expected;
  } cases[] = {
      {0, {4, 5, 6, 1, 2, 3}},
      {1, {3, 2, 1, 6, 5, 4}},
      {-1, {6, 5, 4, 3, 2, 1}},
  };
  for (int depth : {IPL_DEPTH_8U, IPL_DEPTH_16U}) {
    for (const Case& c : cases) {
      // The source is built anew for each case because the in-place call below overwrites it.
      Image src = FromPixels(depth, 3, 2, picture);
      Image dst = MakeImage(depth, 3, 2);
      iplMirror(src.get(), dst.get(), c.axis);
      EXPECT_EQ(Pixels(dst.get()), c.expected) << "axis " << c.axis << " depth " << depth;
      EXPECT_EQ(Pixels(src.get()), picture);
      iplMirror(src.get(), src.get(), c.axis);
      EXPECT_EQ(Pixels(src.get()), c.expected) << "in place, axis " << c.axis << " depth " << depth;
    }
  }
}

TEST(IplImage, MirrorOfOddSizesInPlaceMatchesOutOfPlace) {
  std::mt19937 rng(11);
  // Odd sizes have a middle row or column that maps onto itself, and a size of 1 has nothing to
  // swap. An in-place mirror that swaps pairs must handle both.
  for (int w : {1, 2, 5, 8}) {
    for (int h : {1, 3, 4}) {
      for (int axis : {0, 1, -1}) {
        Image src = RandomImage(IPL_DEPTH_16U, w, h, rng);
        Image out = MakeImage(IPL_DEPTH_16U, w, h);
        iplMirror(src.get(), out.get(), axis);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            // Finds the source pixel for each output pixel: axis 0 keeps the column, axis 1 keeps
            // the row, -1 reverses both. With w = 5 and axis 1, output column 1 comes from column
            // 3.
            const int sx = axis == 0 ? x : w - 1 - x;
            const int sy = axis == 1 ? y : h - 1 - y;
            ASSERT_EQ(Get(out.get(), x, y), Get(src.get(), sx, sy)) << w << "x" << h << " axis " << axis;
          }
        }
        // Comes after the comparison above, which still needs the unmirrored source.
        iplMirror(src.get(), src.get(), axis);
        EXPECT_EQ(Pixels(src.get()), Pixels(out.get()));
      }
    }
  }
}

TEST(IplImage, MirrorRefusesMismatchesAndUnknownAxes) {
  Image src = FromPixels(IPL_DEPTH_8U, 3, 2, {1, 2, 3, 4, 5, 6});
  Image wide = MakeImage(IPL_DEPTH_8U, 4, 2);
  Image deep = MakeImage(IPL_DEPTH_16U, 3, 2);
  iplMirror(src.get(), wide.get(), 1);
  iplMirror(src.get(), deep.get(), 1);
  // 2 is none of the known axes 0, 1 and -1, so the image must come through its own in-place call
  // unchanged.
  iplMirror(src.get(), src.get(), 2);
  iplMirror(nullptr, src.get(), 1);
  EXPECT_EQ(Pixels(wide.get()), std::vector<int>(8, 0));
  EXPECT_EQ(Pixels(deep.get()), std::vector<int>(6, 0));
  EXPECT_EQ(Pixels(src.get()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

}  // namespace

namespace {

// Shrinking keeps the top-left pixels in the image's own storage, rows
// packed to the new width's 8-byte stride.
TEST(IplImage, ShrinkToTopLeftKeepsTheCornerInPlace) {
  TIplImagePtr image = CreateGrey16(13, 5, false);
  ASSERT_NE(image, nullptr);
  // 100 * row + column is unique for each pixel, so a value read from the wrong place is noticed.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 13; ++c) Row16(*image, r)[c] = uint16_t(100 * r + c);
  const uint8_t* storage = image->imageData;
  ASSERT_TRUE(ShrinkToTopLeft(*image, 7, 3));
  EXPECT_EQ(image->imageData, storage);
  EXPECT_EQ(image->width, 7);
  EXPECT_EQ(image->height, 3);
  // Seven 16-bit pixels take 14 bytes, padded to 16, and three rows make 48. The old stride was 32
  // (26 bytes padded), so row 1 has to move from byte 32 to byte 16.
  EXPECT_EQ(image->widthStep, 16);
  EXPECT_EQ(image->imageSize, 48);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(Row16(*image, r)[c], 100 * r + c) << r << "," << c;

  // Zero sizes are refused, and so is any growth. 8 x 3 and 7 x 4 would fit the first 13 x 5
  // picture, but the limit is the current 7 x 3, as the pixels beyond it are no longer kept.
  const struct {
    int width, height;
  } refused[] = {{0, 3}, {7, 0}, {8, 3}, {7, 4}};
  for (const auto& k : refused) {
    EXPECT_FALSE(ShrinkToTopLeft(*image, k.width, k.height)) << k.width << "x" << k.height;
    EXPECT_EQ(image->width, 7);
    EXPECT_EQ(image->height, 3);
  }
}

}  // namespace
