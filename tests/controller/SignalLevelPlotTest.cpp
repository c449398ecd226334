/*
 * Checks how a histogram of 32768 signal levels is reduced to the columns of a plot, and where the
 * recommended level and the caption come out. Sum has to run first: it adds up neighbouring levels
 * for each column and finds the largest sum. Top then scales a column by that largest sum and
 * gives its distance from the top edge, 0 for the tallest column and the full height for an empty
 * one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controller/SignalLevelPlot.h"

namespace {
constexpr int W = 329;
constexpr int H = 177;
}  // namespace

TEST(SignalLevelPlot, EightyTwoLevelsAColumnInTheDesignedPlot) {
  // 26859 / 329 is about 81.6 and comes out as 82. Width 0 and a width beyond the number of levels
  // still give 1.
  EXPECT_EQ(BinsPerColumn(W), 82);
  EXPECT_EQ(BinsPerColumn(1), 26859);
  EXPECT_EQ(BinsPerColumn(0), 1);
  EXPECT_EQ(BinsPerColumn(40000), 1);
}

TEST(SignalLevelPlot, AllZeroHistogramIsAFlatLineAlongTheBottom) {
  const std::vector<int32_t> histogram(32768, 0);
  TSignalLevelColumns columns;
  columns.Sum(histogram.data(), W);
  ASSERT_EQ(columns.Columns().size(), size_t(W));
  // Largest is 1, not 0, so that Top can divide by it.
  EXPECT_EQ(columns.Largest(), 1);
  for (int i = 0; i < W; ++i) EXPECT_EQ(columns.Top(i, H), H);
}

TEST(SignalLevelPlot, ColumnsSumTheirLevelsAndStopBelowLevel26978) {
  std::vector<int32_t> histogram(32768, 0);
  histogram[0] = 5;
  histogram[81] = 5;       // column 0 ends here
  histogram[82] = 4;       // column 1
  histogram[26977] = 20;   // the last level shown, column 328
  histogram[26978] = 1000; // beyond the plot
  histogram[32767] = 1000;
  TSignalLevelColumns columns;
  columns.Sum(histogram.data(), W);
  EXPECT_EQ(columns.Columns()[0], 10);
  EXPECT_EQ(columns.Columns()[1], 4);
  EXPECT_EQ(columns.Columns()[328], 20);
  EXPECT_EQ(columns.Largest(), 20);
  EXPECT_EQ(columns.Top(328, H), 0);
  // 10 * 177 / 20 is 88 after truncation, so the top is 89. The counts of 1000 beyond the plot do
  // not affect the scale.
  EXPECT_EQ(columns.Top(0, H), H - 10 * H / 20);
  EXPECT_EQ(columns.Top(1, H), H - 4 * H / 20);  // integer division: 177 - 35
  EXPECT_EQ(columns.Top(2, H), H);
}

TEST(SignalLevelPlot, HugeCountsDoNotOverflowTheHeight) {
  std::vector<int32_t> histogram(32768, 0);
  // Column 0 sums to 1999999926, which fits 32 bits, but its product with the height of 177 does
  // not.
  for (int level = 0; level < 82; ++level) histogram[size_t(level)] = 2'000'000'000 / 82;
  for (int level = 82; level < 164; ++level) histogram[size_t(level)] = 1'000'000'000 / 82;
  TSignalLevelColumns columns;
  columns.Sum(histogram.data(), W);
  EXPECT_EQ(columns.Top(0, H), 0);
  EXPECT_EQ(columns.Top(1, H), H - H / 2);
}

TEST(SignalLevelPlot, NoHistogramNoColumns) {
  TSignalLevelColumns columns;
  columns.Sum(nullptr, W);
  EXPECT_TRUE(columns.Columns().empty());
  EXPECT_EQ(columns.Top(0, H), H);
}

TEST(SignalLevelPlot, RecommendedLevelByFormat) {
  const struct {
    TDecodeParameters format;
    int x;
    const char* label;
    const char* measured;
  } cases[] = {
      {dpMeteor, 247, "Meteor\nResurs", "Meteor"},  // 246.75
      {dpResurs, 247, "Meteor\nResurs", "Meteor"},
      {dpNOAAapt, 233, "NOAA", "NOAA"},             // 232.6
      {dpOkean, 82, "Okean\nSICH", "Okean"},        // 82.25
      {dpSich, 82, "Okean\nSICH", "Okean"},
      {dpOkeanO, 82, "Okean\nSICH", "Okean"},
      {dpMeteosat, 233, "Aim", "Aim"},
      {dpWEFAX, 233, "Aim", "Aim"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecommendedLevelX(c.format, W), c.x) << int(c.format);
    EXPECT_EQ(RecommendedLevel(c.format).Label, c.label) << int(c.format);
    EXPECT_EQ(RecommendedLevel(c.format).Measured, c.measured) << int(c.format);
  }
}

// An empty name drops the separator and the ".wav" too.
TEST(SignalLevelPlot, CaptionNamesTheRecording) {
  EXPECT_EQ(SignalLevelCaption(""), "Orbitview - Signal Level details");
  EXPECT_EQ(SignalLevelCaption("pass 12"), "Orbitview - Signal Level details - pass 12.wav");
}
