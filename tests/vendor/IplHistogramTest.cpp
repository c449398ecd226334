/*
 * Counting and equalisation are checked on small pictures worked out by hand and in a seeded sweep
 * against a plain recomputation. iplComputeHisto overwrites the bins of a CountTable, a test may
 * then edit those counts, and iplHistoEqualize maps pixels through the running sum of the same
 * table. The order matters, because equalising reads whatever the table holds at that moment. The
 * ROI of the source limits both steps, and a null ROI means the whole picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "IplTestImages.h"

using namespace ipl_test;

namespace {

TEST(IplHistogram, CountsOnlyTheRoiAndClearsOldCounts) {
  // 4 x 3 picture; the ROI is the 2 x 2 block at column 1, row 1: 5 7 / 7 9.
  Image image = FromPixels(IPL_DEPTH_8U, 4, 3, {1, 2, 3, 4, 9, 5, 7, 9, 9, 7, 9, 9});
  image->roi = iplCreateROI(0, 1, 1, 2, 2);
  CountTable table(256);
  // Starting from 1000 shows that counting overwrites the bins: adding to them would leave 1001 or
  // more where 0, 1 or 2 is expected.
  std::fill(table.counts.begin(), table.counts.end(), 1000);
  iplComputeHisto(image.get(), table.Luts());
  std::vector<int> expected(256, 0);
  expected[5] = 1;
  expected[7] = 2;
  expected[9] = 1;
  EXPECT_EQ(table.counts, expected);

  iplDeleteROI(image->roi);
  // The image's deleter frees the ROI as well, so the pointer must not outlive the object. With a
  // null ROI all 12 pixels count, five of them 9.
  image->roi = nullptr;
  iplComputeHisto(image.get(), table.Luts());
  EXPECT_EQ(table.counts[9], 5);
  EXPECT_EQ(std::accumulate(table.counts.begin(), table.counts.end(), 0), 12);
}

TEST(IplHistogram, ValuesBeyondTheTableAreNotCounted) {
  // A 16384-level table over 16-bit data: 16384 and above fall in no bin.
  Image image = FromPixels(IPL_DEPTH_16U, 6, 1, {0, 16383, 16384, 40000, 65535, 16383});
  // The last bin holds 16383 alone, so of the six pixels only 0 and the two 16383s are counted,
  // which gives the total of 3.
  CountTable levels14(16384);
  iplComputeHisto(image.get(), levels14.Luts());
  EXPECT_EQ(levels14.counts[0], 1);
  EXPECT_EQ(levels14.counts[16383], 2);
  EXPECT_EQ(std::accumulate(levels14.counts.begin(), levels14.counts.end(), 0), 3);

  CountTable levels16(65536);
  iplComputeHisto(image.get(), levels16.Luts());
  EXPECT_EQ(levels16.counts[65535], 1);
  EXPECT_EQ(levels16.counts[40000], 1);
  EXPECT_EQ(std::accumulate(levels16.counts.begin(), levels16.counts.end(), 0), 6);

  // A table wider than the depth: the bins past 255 stay empty.
  Image bytes = FromPixels(IPL_DEPTH_8U, 3, 1, {255, 255, 3});
  CountTable wide(1000);
  iplComputeHisto(bytes.get(), wide.Luts());
  EXPECT_EQ(wide.counts[255], 2);
  EXPECT_EQ(std::accumulate(wide.counts.begin(), wide.counts.end(), 0), 3);
}

// Bin i takes the values from keys[i] up to but not including keys[i + 1]: 0 and 99 go to bin 0;
// 100, 150 and 199 to bin 1. Bin 2 covers 200 to 249 and gets nothing, and 255 lies past the last
// key.
TEST(IplHistogram, KeysMayGroupValuesIntoBins) {
  Image image = FromPixels(IPL_DEPTH_8U, 6, 1, {0, 99, 100, 150, 199, 255});
  std::vector<int> keys = {0, 100, 200, 250};
  // The -5 is a marker: an empty bin must come back as 0, while a refused table must keep the -5.
  std::vector<int> counts(3, -5);
  IplLUT lut;
  lut.num = 3;
  lut.key = keys.data();
  lut.value = counts.data();
  IplLUT* luts[] = {&lut};
  iplComputeHisto(image.get(), luts);
  EXPECT_EQ(counts, (std::vector<int>{2, 3, 0}));

  // Decreasing keys are refused and nothing is written.
  keys = {0, 200, 100, 250};
  // Both vectors are refilled at their old size, so their buffers stay put and the pointers in lut
  // remain valid.
  counts.assign(3, -5);
  iplComputeHisto(image.get(), luts);
  EXPECT_EQ(counts, (std::vector<int>{-5, -5, -5}));
}

struct EqualiseCase {
  const char* what;
  int depth;
  int levels;
  std::vector<int> pixels;
  std::vector<std::pair<int, int>> countChanges;  // bin, new count, after counting
  std::vector<int> expected;
};

// Each value v becomes floor(top * C(v) / n + 0.5), where C(v) sums the counts up to v and n is
// their total. The top comes from the image depth, not from the table: with 16384 levels on 16-bit
// data, half the counts give 65535 / 2 = 32767.5, hence 32768.
TEST(IplHistogram, EqualisationMapsThroughTheCumulativeCounts) {
  const EqualiseCase cases[] = {
      // Half the pixels at each level: C = n/2 gives 127.5, rounded up; C = n the top.
      {"two levels, 8-bit", IPL_DEPTH_8U, 256, {100, 200, 100, 200}, {}, {128, 255, 128, 255}},
      {"two levels, 14-bit table on 16-bit data", IPL_DEPTH_16U, 16384, {1000, 3000, 3000, 1000},
       {}, {32768, 65535, 65535, 32768}},
      // Counts 6, 1, 1: 10 -> 255 * 6/8, 20 -> 255 * 7/8.
      {"three levels", IPL_DEPTH_8U, 256, {10, 10, 10, 10, 10, 10, 20, 30}, {}, {191, 191, 191, 191, 191, 191, 223, 255}},
      // The same counts clipped to 2: 10 -> 255 * 2/4, 20 -> 255 * 3/4.
      {"three levels, clipped", IPL_DEPTH_8U, 256, {10, 10, 10, 10, 10, 10, 20, 30}, {{10, 2}},
       {128, 128, 128, 128, 128, 128, 191, 255}},
      // Uncounted values above the table go to the top, bins emptied below a
      // lower limit to 0; a straight stretch has equal counts from there on.
      {"stretch with values above the table", IPL_DEPTH_16U, 16384, {5, 6, 7, 8, 16384, 65535},
       {{5, 0}, {6, 1}, {7, 1}, {8, 1}}, {0, 21845, 43690, 65535, 65535, 65535}},
      // A negative count counts as nothing.
      {"negative count", IPL_DEPTH_8U, 256, {1, 2, 3, 4}, {{2, -7}}, {85, 85, 170, 255}},
  };
  for (const EqualiseCase& c : cases) {
    Image image = FromPixels(c.depth, int(c.pixels.size()), 1, c.pixels);
    CountTable table(c.levels);
    iplComputeHisto(image.get(), table.Luts());
    // The edits must come between counting and equalising, since counting again would wipe them
    // out.
    for (auto [bin, count] : c.countChanges) table.counts[std::size_t(bin)] = count;
    iplHistoEqualize(image.get(), image.get(), table.Luts());
    EXPECT_EQ(Pixels(image.get()), c.expected) << c.what;
  }
}

// The ROI holds 20, 30, 50 and 60 once each, so they map to 255 * 1/4, 2/4, 3/4 and 4/4, rounded
// to 64, 128, 191 and 255.
TEST(IplHistogram, EqualisationStaysInsideTheRoiAndMayWriteElsewhere) {
  Image src = FromPixels(IPL_DEPTH_8U, 3, 2, {10, 20, 30, 40, 50, 60});
  src->roi = iplCreateROI(0, 1, 0, 2, 2);
  CountTable table(256);
  iplComputeHisto(src.get(), table.Luts());

  // The zero fill makes column 0, outside the ROI, show that the source's ROI also limits what is
  // written to a destination without one.
  Image dst = MakeImage(IPL_DEPTH_8U, 3, 2);
  iplHistoEqualize(src.get(), dst.get(), table.Luts());
  EXPECT_EQ(Pixels(dst.get()), (std::vector<int>{0, 64, 128, 0, 191, 255}));
  EXPECT_EQ(Pixels(src.get()), (std::vector<int>{10, 20, 30, 40, 50, 60}));

  iplHistoEqualize(src.get(), src.get(), table.Luts());
  EXPECT_EQ(Pixels(src.get()), (std::vector<int>{10, 64, 128, 40, 191, 255}));

  // Without any count the values stay as they are.
  std::fill(table.counts.begin(), table.counts.end(), 0);
  // A total of 0 would mean dividing by zero. The ROI pixels are copied unchanged instead, and
  // column 0 of the copy is still not written.
  Image copy = MakeImage(IPL_DEPTH_8U, 3, 2);
  iplHistoEqualize(src.get(), copy.get(), table.Luts());
  EXPECT_EQ(Pixels(copy.get()), (std::vector<int>{0, 64, 128, 0, 191, 255}));
}

TEST(IplHistogram, EqualisationMatchesTheDefinitionOverASeededSweep) {
  std::mt19937 rng(4242);
  const int levelChoices[] = {256, 16384, 65536, 1000};
  // Even trials pair 8-bit data with 256 or 65536 levels, odd ones 16-bit data with 16384 or 1000,
  // so tables both narrower and wider than the data occur.
  for (int trial = 0; trial < 40; ++trial) {
    const int depth = trial % 2 == 0 ? IPL_DEPTH_8U : IPL_DEPTH_16U;
    const int levels = levelChoices[trial % 4];
    const int w = std::uniform_int_distribution<int>(1, 40)(rng);
    const int h = std::uniform_int_distribution<int>(1, 20)(rng);
    // 16-bit content mostly inside a 14-bit table, some of it above.
    Image image = RandomImage(depth, w, h, rng, depth == IPL_DEPTH_8U ? 255 : 17000);
    const int rx = std::uniform_int_distribution<int>(0, w - 1)(rng);
    const int ry = std::uniform_int_distribution<int>(0, h - 1)(rng);
    // The ROI runs to the right and bottom edges and holds at least one pixel, so the check below
    // only has to compare x with rx and y with ry.
    image->roi = iplCreateROI(0, rx, ry, w - rx, h - ry);
    CountTable table(levels);
    iplComputeHisto(image.get(), table.Luts());
    // Modify like the callers do: clip high bins, empty some, add to others.
    std::uniform_int_distribution<int> change(-2, 6);
    // A used bin is cut to at most 3 and then shifted by -2 to 6, so it ends between -1 and 9 and
    // negative counts do occur. Empty bins stay 0.
    for (int& c : table.counts) c = std::min(c, 3) + (c > 0 ? change(rng) : 0);

    // Equalising works in place, so the old values have to be saved first.
    const std::vector<int> before = Pixels(image.get());
    iplHistoEqualize(image.get(), image.get(), table.Luts());
    double total = 0;
    for (int c : table.counts) total += std::max(c, 0);
    const int top = MaxOf(image.get());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int v = before[std::size_t(y) * w + x];
        int expected = v;
        if (x >= rx && y >= ry && total > 0) {
          double cumulative = 0;
          // Stopping at the last bin gives a value above the table the full total, and so the top
          // value.
          for (int b = 0; b <= std::min(v, levels - 1); ++b) cumulative += std::max(table.counts[std::size_t(b)], 0);
          expected = int(std::floor(top * cumulative / total + 0.5));
        }
        ASSERT_EQ(Get(image.get(), x, y), expected) << "trial " << trial << " at " << x << "," << y << " value " << v;
      }
    }
  }
}

TEST(IplHistogram, RefusesBadTablesAndMismatches) {
  Image src = FromPixels(IPL_DEPTH_8U, 2, 2, {1, 2, 3, 4});
  CountTable table(256);
  iplComputeHisto(src.get(), table.Luts());

  Image wide = MakeImage(IPL_DEPTH_8U, 3, 2);
  Image deep = MakeImage(IPL_DEPTH_16U, 2, 2);
  iplHistoEqualize(src.get(), wide.get(), table.Luts());
  iplHistoEqualize(src.get(), deep.get(), table.Luts());
  // Both destinations started as zeros, so zeros mean that nothing was written.
  EXPECT_EQ(Pixels(wide.get()), std::vector<int>(6, 0));
  EXPECT_EQ(Pixels(deep.get()), std::vector<int>(4, 0));

  IplLUT* none[] = {nullptr};
  IplLUT empty;
  IplLUT* emptyTable[] = {&empty};
  // These calls have no result to compare; they must return without touching the picture, which is
  // checked after the last of them.
  iplComputeHisto(src.get(), nullptr);
  iplComputeHisto(src.get(), none);
  iplComputeHisto(src.get(), emptyTable);
  iplHistoEqualize(src.get(), src.get(), nullptr);
  iplHistoEqualize(src.get(), src.get(), none);
  iplHistoEqualize(src.get(), src.get(), emptyTable);
  iplHistoEqualize(nullptr, src.get(), table.Luts());
  EXPECT_EQ(Pixels(src.get()), (std::vector<int>{1, 2, 3, 4}));

  // A ROI outside the image: no counts, no change.
  src->roi = iplCreateROI(0, 1, 1, 2, 2);
  // Columns 1 and 2 are asked of a picture 2 wide. The table held four counts from before, so a
  // sum of 0 shows that it is cleared even when the ROI is refused.
  iplComputeHisto(src.get(), table.Luts());
  EXPECT_EQ(std::accumulate(table.counts.begin(), table.counts.end(), 0), 0);
  // Without this count the total would be 0 and the pixels would stay as they are anyway. With it,
  // an accepted ROI would turn its pixels into 255.
  table.counts[1] = 1;
  iplHistoEqualize(src.get(), src.get(), table.Luts());
  EXPECT_EQ(Pixels(src.get()), (std::vector<int>{1, 2, 3, 4}));
  // The count planted in bin 1 must be gone afterwards: a null image clears the table too.
  iplComputeHisto(nullptr, table.Luts());
  EXPECT_EQ(std::accumulate(table.counts.begin(), table.counts.end(), 0), 0);
}

}  // namespace
