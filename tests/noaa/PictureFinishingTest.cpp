/*
 * These tests drive the finishing steps of the channel pictures on small inputs made by hand, so
 * that each expected number can be worked out on paper. Clean rows are found as fractions of the
 * record height, and the crop turns such fractions into rows of the working picture while it
 * revises the channel A content and the switch row. Black points, sharpening and smoothing are
 * checked on 16-bit pictures, the sharpening against a plain reference convolution. No state
 * passes from one test to another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "noaa/Histogram16.h"
#include "noaa/PictureFinishing.h"
#include "noaa/SignalNOAAapt.h"
#include "formats/StatisticsLog.h"

using namespace noaa;

namespace {

// Calibrated records whose channel B space view is steady and bright, except
// on the rows `noisy` marks.
template <class Noisy>
std::vector<TNoaaLineStats> SpaceBRecords(int rows, Noisy noisy) {
  std::vector<TNoaaLineStats> r(static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    // Noisy rows have a spread as large as their mean, clean ones 50 against 15000, so the two
    // kinds are far apart.
    r[y].SpaceBMean = noisy(y) ? 3000 : 15000;
    r[y].SpaceBStdDev = noisy(y) ? 3000 : 50;
  }
  return r;
}

TEST(FindCleanRows, ScansFromBothEndsButNoFurtherThanTheOuterFifths) {
  // The results are fractions of the last row index, not of the row count: row 30 of 1000 is 30 /
  // 999, and the last row is exactly 1.
  const TCleanRows clean = FindCleanRows(SpaceBRecords(1000, [](int) { return false; }));
  EXPECT_FLOAT_EQ(clean.First, 0.0f);
  EXPECT_FLOAT_EQ(clean.Last, 1.0f);

  const TCleanRows noisyStart = FindCleanRows(SpaceBRecords(1000, [](int y) { return y < 250; }));
  EXPECT_FLOAT_EQ(noisyStart.First, 200.0f / 999.0f);  // the scan stops at H div 5

  // Both noisy ends are shorter than a fifth of the height, so each scan meets a clean row before
  // its limit, at 30 and at 960.
  const TCleanRows both = FindCleanRows(SpaceBRecords(1000, [](int y) { return y < 30 || y > 960; }));
  EXPECT_FLOAT_EQ(both.First, 30.0f / 999.0f);
  EXPECT_FLOAT_EQ(both.Last, 960.0f / 999.0f);

  // A noise-free reference (spread 0) and a zero reference level are defined.
  auto perfect = SpaceBRecords(500, [](int y) { return y < 10; });
  // The mean tells the clean rows from the ten noisy ones, which keep their spread.
  for (auto& x : perfect)
    if (x.SpaceBMean == 15000) x.SpaceBStdDev = 0;
  EXPECT_FLOAT_EQ(FindCleanRows(perfect).First, 10.0f / 499.0f);
  std::vector<TNoaaLineStats> dark(500);
  EXPECT_FLOAT_EQ(FindCleanRows(dark).Last, 1.0f);
}

TEST(CropNoisyRows, ScalesToTheWorkingHeightAndRevisesTheSwitch) {
  TCleanRows clean{180.0f / 999.0f, 900.0f / 999.0f};
  TStatisticsLines log;
  TChannelAContent content = caSensor2Then3;
  // Row 150 lies above the first clean row 180, so the crop removes all of sensor 2. Content and
  // switch row are changed in place, and -1 stands for no switch.
  int switchRow = 150;
  TCropRows crop = CropNoisyRows(true, clean, 1000, 1000, content, switchRow, &log);
  EXPECT_EQ(crop.First, 180);
  EXPECT_EQ(crop.Last, 900);
  EXPECT_EQ(content, caAllSensor3);
  EXPECT_EQ(switchRow, -1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "NOAA: Noise crop:  first clean = 180  last = 900  (height=999)");

  // A switch below the last clean row: only the first sensor remains.
  content = caSensor3Then2;
  switchRow = 950;
  // The null log keeps this call out of `log`, so the next line logged there has index 1.
  CropNoisyRows(true, clean, 1000, 1000, content, switchRow, nullptr);
  EXPECT_EQ(content, caAllSensor3);
  EXPECT_EQ(switchRow, -1);

  // Interpolated 3:2: the rows scale, the logged height stays that of the records.
  content = caSensor2Then3;
  // Row 800 lies between the scaled limits 270 and 1350, so both sensors remain and the content is
  // kept.
  switchRow = 800;
  crop = CropNoisyRows(true, clean, 1500, 1000, content, switchRow, &log);
  EXPECT_EQ(crop.First, 270);
  EXPECT_EQ(crop.Last, 1350);  // 1499 x 900 / 999 = 1350.35
  EXPECT_EQ(content, caSensor2Then3);
  EXPECT_EQ(log.Lines()[1], "NOAA: Noise crop:  first clean = 270  last = 1350  (height=999)");

  // With cropping off both rows come back as 0 and nothing is logged; a Last of 0 then does not
  // mean a picture of one row.
  crop = CropNoisyRows(false, clean, 1000, 1000, content, switchRow, &log);
  EXPECT_EQ(crop.First, 0);
  EXPECT_EQ(crop.Last, 0);
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(FindBlackPoints, HalfAPercentFromTheBottomOfEachImageStretch) {
  const TAptGeometry g = AptGeometryAt(2080, 1039);
  auto picture = CreateGrey16(2080, 200, true);
  for (int y = 0; y < 200; ++y) {
    uint16_t* row = Row16(*picture, y);
    // Each column has a level of its own, so the histogram of a stretch climbs by one column's
    // samples per level.
    for (int x = 0; x < 2080; ++x) row[x] = uint16_t(5000 + x);
    row[g.ImageAStart] = 100;  // 1 of 904 samples per row: below 0.5 %
    // Over the 121 rows measured these nine columns give 1089 samples, past the limit of 546 at
    // once, so B's black point is the 7 itself.
    for (int x = g.ImageBStart; x < g.ImageBStart + 9; ++x) row[x] = 7;  // 9 of 903: 1 %
  }
  THistogram16 histogram;
  const TBlackPoints black = FindBlackPoints(*picture, g, histogram);
  // Channel A: columns 87 .. 989 of rows 40 .. 160, 121 x 903 samples, limit
  // 546. Each column adds 121: the 100s, then 5088, 5089, 5090 reach 484,
  // 5091 passes the limit.
  EXPECT_EQ(black.A, 5091);
  EXPECT_EQ(black.B, 7);
}

// Slow reference of the library convolution: edge pixels repeated, the
// weighted sum shifted right arithmetically, saturated to 16 bits.
std::vector<uint16_t> Convolved(const IplImage& in, int cols, int rows, int ax, int ay,
                                const std::vector<int>& w, int shift) {
  // The result is packed without row padding, index y * width + x, whereas the picture must be
  // read through Row16.
  std::vector<uint16_t> out(size_t(in.width) * in.height);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      int64_t sum = 0;
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          const int sx = std::clamp(x + c - ax, 0, in.width - 1);
          const int sy = std::clamp(y + r - ay, 0, in.height - 1);
          // The weights are applied unflipped. Each kernel in the table reads the same backwards,
          // so a convolution that flips its kernel gives the same sums.
          sum += int64_t(w[size_t(r * cols + c)]) * Row16(in, sy)[sx];
        }
      out[size_t(y) * in.width + x] = uint16_t(std::clamp<int64_t>(sum >> shift, 0, 65535));
    }
  return out;
}

TEST(SharpenPicture, KernelsOfTheTableOverARandomPicture) {
  struct Case {
    bool large;
    TSharpen sharpen;
    int cols, rows, ax, ay, shift;
    std::vector<int> weights;
  };
  // Weights run row by row, with the anchor (ax, ay) on the middle one. In the first case they add
  // up to 64 and the shift is 6, so a flat area keeps its level.
  const std::vector<Case> cases = {
      {false, shSharpen, 5, 3, 2, 1, 6, {0, 0, -6, 0, 0, 4, -16, 100, -16, 4, 0, 0, -6, 0, 0}},
      {false, shSharpenMore, 5, 3, 2, 1, 6, {-1, -2, -4, -2, -1, 0, -18, 120, -18, 0, -1, -2, -4, -2, -1}},
      {true, shNone, 7, 1, 3, 0, 6, {4, -2, -2, 64, -2, -2, 4}},
      {true, shSharpen, 7, 3, 3, 1, 6,
       {0, 0, -2, -7, -2, 0, 0, 4, -4, -6, 96, -6, -4, 4, 0, 0, -2, -7, -2, 0, 0}},
      {true, shSharpenMore, 7, 5, 3, 2, 5,
       {0, 0, 0, 2, 0, 0, 0, 0, 0, -1, -7, -1, 0, 0, -3, -5, -7, 76, -7, -5, -3,
        0, 0, -1, -7, -1, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
  };
  std::mt19937 random(11);
  // Up to 16383 the largest possible result is 80 x 16383 / 32 = 40957, from the last kernel:
  // within 16 bits, but beyond a signed word.
  std::uniform_int_distribution<int> value(0, 16383);
  for (const Case& c : cases) {
    auto picture = CreateGrey16(37, 23, true);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) Row16(*picture, y)[x] = uint16_t(value(random));
    // The reference must be computed first, because SharpenPicture overwrites its input.
    const auto expected = Convolved(*picture, c.cols, c.rows, c.ax, c.ay, c.weights, c.shift);
    SharpenPicture(*picture, c.large, c.sharpen);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x)
        ASSERT_EQ(Row16(*picture, y)[x], expected[size_t(y) * 37 + x])
            << c.large << " " << int(c.sharpen) << " at " << x << "," << y;
  }
  // 2080 words without sharpening: untouched.
  auto picture = CreateGrey16(9, 9, true);
  // Either 5 x 3 kernel would change this pixel, to 100 x 1000 / 64 = 1562 or 120 x 1000 / 64 =
  // 1875.
  Row16(*picture, 4)[4] = 1000;
  SharpenPicture(*picture, false, shNone);
  EXPECT_EQ(Row16(*picture, 4)[4], 1000);
  EXPECT_EQ(Row16(*picture, 4)[5], 0);
}

TEST(MakeSmoothedCopy, CrossKernelOverEightAndTheOriginalKept) {
  auto picture = CreateGrey16(5, 5, true);
  // A single bright pixel reads the weights out: 800 x 4 / 8 = 400 at the centre, 800 x 1 / 8 =
  // 100 beside and above it, nothing on the diagonal.
  Row16(*picture, 2)[2] = 800;
  const TIplImagePtr smooth = MakeSmoothedCopy(*picture);
  EXPECT_EQ(Row16(*smooth, 2)[2], 400);
  EXPECT_EQ(Row16(*smooth, 2)[3], 100);
  EXPECT_EQ(Row16(*smooth, 1)[2], 100);
  EXPECT_EQ(Row16(*smooth, 1)[1], 0);
  EXPECT_EQ(Row16(*picture, 2)[2], 800);
}

}  // namespace
