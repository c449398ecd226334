#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decoder/Grey16Image.h"
#include "decoder/LevelCorrection.h"
#include "decoder/ReferenceLevels.h"
#include "decoder/StretchStats.h"

namespace {

TEST(StretchStats, MeanStdDevAndBlockMaximum) {
  const uint16_t row[] = {10, 20, 30, 40, 1000, 1002, 7, 9};
  const TStretchStats s = MeasureStretch(row, 8, 0, 4);
  EXPECT_EQ(s.Mean, 25);
  EXPECT_EQ(s.StdDev, 11);  // sqrt((225 + 25 + 25 + 225) / 4) = 11.18
  // 1000 and 1002 mean 1001; 7 and 9 mean 8 (ties to even never arise here).
  EXPECT_EQ(StretchMean(row, 8, 4, 2), 1001);
  EXPECT_EQ(BlockMaximum(row, 8, 0, 8, 2), 1001);
  EXPECT_EQ(BlockMaximum(row, 8, 0, 7, 4), 25);  // one whole block of 4
  EXPECT_EQ(BlockMaximum(row, 8, 0, 3, 4), 0);   // no whole block
  // Stretches are clipped to the row; none inside gives zeros.
  EXPECT_EQ(StretchMean(row, 8, 6, 100), 8);
  EXPECT_EQ(StretchMean(row, 8, -2, 3), 10);  // only column 0 is inside
  EXPECT_EQ(MeasureStretch(row, 8, 8, 5).Mean, 0);
  EXPECT_EQ(MeasureStretch(row, 8, 3, 0).StdDev, 0);
  // Rounding of the mean is to the nearest, ties to even.
  const uint16_t tie[] = {1, 2, 3, 4};
  EXPECT_EQ(StretchMean(tie, 4, 0, 2), 2);  // 1.5 -> 2
  EXPECT_EQ(StretchMean(tie, 4, 1, 2), 2);  // 2.5 -> 2
}

TEST(Gain, RisesAreSmoothedFallsTakeEffectAtOnce) {
  float g = NextGain(2.0f, 4.0);
  EXPECT_FLOAT_EQ(g, 2.2f);
  g = NextGain(g, 4.0);
  EXPECT_FLOAT_EQ(g, 2.38f);
  g = NextGain(g, 1.0);
  EXPECT_FLOAT_EQ(g, 1.0f);
  // The first row starts from 1000.
  EXPECT_FLOAT_EQ(NextGain(1000.0f, 3000.0), 1200.0f);
  // An undefined quotient, or one beyond single precision, keeps the gain.
  EXPECT_FLOAT_EQ(NextGain(5.0f, NAN), 5.0f);
  EXPECT_FLOAT_EQ(NextGain(5.0f, INFINITY), 5.0f);
  EXPECT_FLOAT_EQ(NextGain(5.0f, 1e40), 5.0f);
  EXPECT_FLOAT_EQ(NextGain(5.0f, -2.0), -2.0f);
}

TEST(Gain, RowValuesAreScaledAndClamped) {
  uint16_t row[] = {100, 1100, 20100, 50, 8291};
  ApplyRowGain(row, 5, 100.0f, 2.0f);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 2000);
  EXPECT_EQ(row[2], 16383);  // pushed to 40000
  EXPECT_EQ(row[3], 0);      // pushed below 0
  EXPECT_EQ(row[4], 16382);
  uint16_t half[] = {3, 5};
  ApplyRowGain(half, 2, 0.0f, 0.5f);  // 1.5 and 2.5 round to even
  EXPECT_EQ(half[0], 2);
  EXPECT_EQ(half[1], 2);
}

// Row references of a picture whose bottom `noisy` rows have a black level
// ten times the clean one.
TRowReferences RowsWithNoisyEnd(int rows, int noisy, int32_t cleanBlack, int32_t noisyBlack,
                                int32_t sd, int32_t white) {
  TRowReferences refs;
  for (int r = 0; r < rows; ++r) {
    const bool isNoisy = r >= rows - noisy;
    refs.BlackMean.push_back(isNoisy ? noisyBlack : cleanBlack);
    refs.BlackSd.push_back(isNoisy ? sd : 0);
    refs.WhiteMean.push_back(white);
  }
  return refs;
}

TEST(NoiseCrop, CountsNoisyRowsFromTheBottomAsAnEvenNumber) {
  const struct {
    TDecodeParameters format;
    int rows, noisy;
    int32_t expected;
  } cases[] = {
      {dpMeteor, 100, 5, 4}, {dpMeteor, 100, 6, 6},  {dpResurs, 100, 0, 0},
      {dpOkean, 100, 5, 4},  {dpMeteor, 80, 10, 0},   // 80 rows are too few
      {dpMeteor, 100, 60, 40},                        // only 40 rows are examined
      {dpSich, 200, 5, 4},   {dpSich, 200, 4, 2},     // SICH keeps one more row
      {dpSich, 200, 1, 0},   {dpSich, 120, 10, 0},    // SICH examines rows - 120
      {dpNOAAapt, 100, 10, 0}, {dpWEFAX, 100, 10, 0},  // no row references
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.format) << " rows " << c.rows << " noisy " << c.noisy);
    // Black 100 against P = 100 gives a = 1 (plus 4.5 * 100 / 10000 for
    // SICH); black 1000 gives a = 10.
    const TRowReferences refs = RowsWithNoisyEnd(c.rows, c.noisy, 100, 1000, 0, 10000);
    EXPECT_EQ(NoisyRowsAtEnd(c.format, c.rows, refs, 100.0f, 10000), c.expected);
  }
}

TEST(NoiseCrop, WithoutBlackLevelTheNoiseAloneDecides) {
  // P = 0: a = 0, and b = 30 sd / maxVideo (integer) must exceed 5.
  const TRowReferences noisy = RowsWithNoisyEnd(100, 7, 100, 100, 2000, 10000);  // b = 6
  EXPECT_EQ(NoisyRowsAtEnd(dpMeteor, 100, noisy, 0.0f, 10000), 6);
  const TRowReferences quiet = RowsWithNoisyEnd(100, 7, 100, 100, 1999, 10000);  // b = 5
  EXPECT_EQ(NoisyRowsAtEnd(dpMeteor, 100, quiet, 0.0f, 10000), 0);
  // SICH adds 4.5 black / white: 4.5 * 2000 / 1000 = 9 on the noisy rows.
  const TRowReferences sich = RowsWithNoisyEnd(200, 5, 100, 2000, 0, 1000);
  EXPECT_EQ(NoisyRowsAtEnd(dpSich, 200, sich, 0.0f, 10000), 4);
  // A SICH row without white is blank and counts as noisy.
  TRowReferences blank = RowsWithNoisyEnd(200, 0, 100, 100, 0, 10000);
  for (int r = 195; r < 200; ++r) blank.WhiteMean[size_t(r)] = 0;
  EXPECT_EQ(NoisyRowsAtEnd(dpSich, 200, blank, 100.0f, 10000), 4);
}

TAverageLineMeasures Measures(float max) {
  TAverageLineMeasures m;
  m.Width = 100;
  m.Max = max;
  return m;
}

TEST(BlackLevel, PerFormatRulesAndTheQuarterLimit) {
  const std::vector<float> avg(100, 500.0f);
  TReferenceStretches ref;
  ref.J = 4;
  ref.M = 6;
  ref.N = 7000;
  ref.O = 900;
  TRowReferences rows;
  rows.BlackSum = 3 * 310;
  rows.BlackCount = 3;
  const TAverageLineMeasures m = Measures(20000);
  EXPECT_EQ(BlackLevel(dpMeteosat, false, avg.data(), m, ref, rows), 0.0f);
  EXPECT_EQ(BlackLevel(dpMeteosat, true, avg.data(), m, ref, rows), 1000.0f);  // N / 7
  EXPECT_EQ(BlackLevel(dpWEFAX, true, avg.data(), m, ref, rows), 350.0f);      // N / 20
  EXPECT_EQ(BlackLevel(dpNOAAapt, true, avg.data(), m, ref, rows), 900.0f);    // O
  EXPECT_EQ(BlackLevel(dpOkean, true, avg.data(), m, ref, rows), 900.0f);
  EXPECT_EQ(BlackLevel(dpMeteor, true, avg.data(), m, ref, rows), 310.0f);  // mean of steady rows
  EXPECT_EQ(BlackLevel(dpOkeanO, true, avg.data(), m, ref, rows), 500.0f);  // average line J .. M
  TRowReferences none;
  EXPECT_EQ(BlackLevel(dpSich, true, avg.data(), m, ref, none), 500.0f);
  // Above a quarter of the average line's maximum the level is discarded.
  EXPECT_EQ(BlackLevel(dpNOAAapt, true, avg.data(), Measures(3599), ref, rows), 0.0f);
  EXPECT_EQ(BlackLevel(dpNOAAapt, true, avg.data(), Measures(3600), ref, rows), 900.0f);
}

TIplImagePtr NoisyPicture(int width, int rows, uint32_t seed) {
  TIplImagePtr picture = CreateGrey16(width, rows, false);
  uint32_t state = seed;
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      Row16(*picture, r)[x] = uint16_t(2000 + (state >> 18));  // 2000 .. 18383, sd about 4700
    }
  return picture;
}

TEST(ReferenceLevels, OkeanWithoutSteadyRowsFallsBackToThreeSyncLevels) {
  TIplImagePtr picture = NoisyPicture(2756, 100, 5);
  std::vector<float> avg(2756, 4000.0f);
  for (int i = 0; i < 459; ++i) avg[size_t(i)] = 1000.0f;  // the sync level s
  const TAverageLineMeasures m = MeasureAverageLine(avg.data(), 2756, dpOkean, 11025, 50, 1200);
  EXPECT_FLOAT_EQ(m.SyncLevel, 1000.0f);
  TStatisticsLines log;
  const TReferenceStretches ref = LocateReferences(*picture, avg.data(), m, dpOkean, 11025, &log);
  // No wedge: the three lines, and the estimated position 462/500 of the line.
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[0], "Error: Okean/Resurs specified but wedge not found.");
  EXPECT_EQ(log.Lines()[1], "  Using estimated wedge position, may indicate");
  EXPECT_EQ(log.Lines()[2], "  wrong sampling frequency or poor signal.");
  EXPECT_EQ(ref.J, (513 + 2756 * 462 / 500 + 9 + 2756) % 2756);
  EXPECT_EQ(ref.L, 161);
  EXPECT_EQ(ref.H, ref.J);
  // No row is below either standard-deviation limit.
  EXPECT_EQ(ref.N, 3000);
  EXPECT_EQ(ref.O, 100000);
  // AutoBlack then discards O, the average line's maximum being below 400000.
  EXPECT_EQ(BlackLevel(dpOkean, true, avg.data(), m, ref, TRowReferences{}), 0.0f);
}

TEST(ReferenceLevels, MeteorWedgeNotFoundUsesItsNominalPosition) {
  TIplImagePtr picture = NoisyPicture(5512, 70, 9);
  std::vector<float> avg(5512, 4000.0f);  // nothing below the sync level s = 4000
  const TAverageLineMeasures m = MeasureAverageLine(avg.data(), 5512, dpMeteor, 11025, 12, 256);
  TStatisticsLines log;
  const TReferenceStretches ref = LocateReferences(*picture, avg.data(), m, dpMeteor, 11025, &log);
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[0], "Error: Meteor specified but wedge not found.");
  EXPECT_EQ(ref.H, 5512 * 49 / 500);
  EXPECT_EQ(ref.L, 302);
  // The black stretch stays inside the line.
  EXPECT_GE(ref.J, 0);
  EXPECT_LT(ref.M, 5512);
}

TEST(ReferenceLevels, NoaaWithoutChannelBSyncStillGivesUsableLevels) {
  TIplImagePtr picture = NoisyPicture(5512, 70, 11);
  // Flat but for one pair of columns that keeps the mean at exactly 4000,
  // so that no column can score above 0.
  std::vector<float> avg(5512, 4000.0f);
  avg[300] = 9000.0f;
  avg[301] = -1000.0f;
  const TAverageLineMeasures m = MeasureAverageLine(avg.data(), 5512, dpNOAAapt, 11025, 7, 1040);
  EXPECT_EQ(FindNoaaSyncB(avg.data(), 5512, m.Mean, 11025), -1);
  TStatisticsLines log;
  const TReferenceStretches ref = LocateReferences(*picture, avg.data(), m, dpNOAAapt, 11025, &log);
  EXPECT_EQ(ref.N, 9000);  // the brightest column of the average line
  EXPECT_EQ(ref.O, 4000);
  EXPECT_GT(ref.N, ref.O);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], NoaaSyncBNotFound);
}

TEST(ReferenceLevels, NoaaChannelBSyncIsFoundAtItsEnd) {
  // The 39-word pattern laid backwards from column c: words 2, 3 (mod 5)
  // low. Put it so that its first word sits at column 2800.
  std::vector<float> avg(5512, 5000.0f);
  const int c = 2800;
  for (int k = 0; k < 103; ++k) {
    const int word = k * 4160 / 11025;
    avg[size_t(c - k)] = (word % 5 == 2 || word % 5 == 3) ? 1000.0f : 9000.0f;
  }
  float mean = 0;
  for (float v : avg) mean += v / 5512;
  EXPECT_EQ(FindNoaaSyncB(avg.data(), 5512, mean, 11025), c);
}

TEST(ReferenceLevels, AdvanceWhiteStretchMovesAtLeastOnce) {
  std::vector<float> avg(100, 0.0f);
  avg[40] = 10.0f;
  EXPECT_EQ(AdvanceWhiteStretch(30, 20, avg.data(), 100, 5.0f), 40);
  EXPECT_EQ(AdvanceWhiteStretch(40, 20, avg.data(), 100, 5.0f), 79);  // stops at W - L - 1
  EXPECT_EQ(AdvanceWhiteStretch(39, 20, avg.data(), 100, 5.0f), 40);
  EXPECT_EQ(AdvanceWhiteStretch(90, 20, avg.data(), 100, 5.0f), 79);  // kept inside
}

}  // namespace
