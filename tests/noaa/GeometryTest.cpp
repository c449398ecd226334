/*
 * Checks how the parts of a NOAA APT line are located and how a picture is moved to line them up.
 * ColumnProfile averages a picture into one value per column, FindSyncB looks for the channel B
 * sync pattern in that profile, and AptGeometryAt turns a sync position into the starts and ends
 * of the space, telemetry and image stretches. ShiftPicture is tested on its own, with the picture
 * treated as one continuous run of samples.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "AptTestPicture.h"
#include "noaa/AptGeometry.h"
#include "formats/StatisticsLog.h"

using namespace noaa;
using namespace noaatest;

namespace {

// Everything follows from the sync position. Telemetry A starts at 1039 - 39 - 6 + 2 = 996 and
// telemetry B half a line later, at 2036. Image A runs from 40 + 41 + 6 = 87 to 996 - 6 = 990.
TEST(AptGeometry, NominalPositionsForBothLineWidths) {
  const TAptGeometry g = AptGeometryAt(2080, 1039);
  EXPECT_EQ(g.SyncWidth, 39);
  EXPECT_EQ(g.SpaceWidth, 41);
  EXPECT_EQ(g.MarginA, 6);
  EXPECT_EQ(g.MarginB, 2);
  EXPECT_EQ(g.TelemetryAStart, 996);
  EXPECT_EQ(g.SpaceBStart, 1080);
  EXPECT_EQ(g.TelemetryBStart, 2036);
  EXPECT_EQ(g.SpaceAStart, 40);
  EXPECT_EQ(g.ImageAStart, 87);
  EXPECT_EQ(g.ImageAEnd, 990);
  EXPECT_EQ(g.ImageBStart, 1127);
  EXPECT_EQ(g.ImageBEnd, 2030);

  // 3120 words: 58.5 and 61.5 round to even.
  const TAptGeometry large = AptGeometryAt(3120, 1559);
  EXPECT_EQ(large.SyncWidth, 58);
  EXPECT_EQ(large.SpaceWidth, 62);
  EXPECT_EQ(large.MarginA, 9);
  EXPECT_EQ(large.MarginB, 3);
  EXPECT_EQ(large.TelemetryAStart, 1559 - 58 - 9 + 3);
  EXPECT_EQ(large.TelemetryBStart, large.TelemetryAStart + 1560);
}

TEST(AptGeometry, StretchesStayInsideTheRowForEveryPosition) {
  for (int words : {2080, 3120}) {
    // For 2080 words this runs from 936 - 39 = 897 to 1143. Unclamped, space A would start at -102
    // at the low end and telemetry B would overrun the row at the high end.
    for (int p = (9 * words) / 20 - SyncWidthOf(words); p < (11 * words) / 20; ++p) {
      const TAptGeometry g = AptGeometryAt(words, p);
      for (int start : {g.SpaceAStart, g.SpaceBStart}) {
        EXPECT_GE(start, 0);
        EXPECT_LE(start + g.SpaceWidth, words) << p;
      }
      for (int start : {g.TelemetryAStart, g.TelemetryBStart}) {
        EXPECT_GE(start, 0);
        EXPECT_LE(start + g.SyncWidth, words) << p;
      }
      EXPECT_LE(g.ImageAStart, g.ImageAEnd);
      EXPECT_LE(g.ImageBEnd, words);
      EXPECT_GE(g.ImageAStart, 0);
    }
  }
  // Inside the safe range the nominal positions are kept unchanged.
  EXPECT_EQ(AptGeometryAt(2080, 1044).TelemetryBStart, 1044 - 39 - 6 + 2 + 1040);
  // 999 is the lowest position that needs no clamping, as space A starts exactly at column 0. 1044
  // is the highest, as telemetry B then ends at 2041 + 39 = 2080.
  EXPECT_EQ(AptGeometryAt(2080, 999).SpaceAStart, 0);
  // P = 1050: the telemetry B stretch would end 6 samples past the row.
  EXPECT_EQ(AptGeometryAt(2080, 1050).TelemetryBStart, 2080 - 39);
}

// A profile with the template's own pattern (white +2 words high, black -3
// words low) occupying columns s .. s + 38, on a flat grey line.
std::vector<int32_t> ProfileWithSyncAt(int s, int words = 2080) {
  // The caller must keep s + 39 within words, because the loop writes without a bounds check.
  std::vector<int32_t> profile(size_t(words), 8000);
  // Forward from s: (black black white white white) x 7, black black, white white.
  for (int i = 0; i < 39; ++i) {
    const int j = 38 - i;  // template index, laid backwards
    // The last four columns are the short tail: j of 3 and 2 are black, 1 and 0 white. Before
    // them, j = 38 gives 34 % 5 = 4, black, and j = 36 gives 2, the first white.
    const bool white = j < 4 ? j < 2 : (j - 4) % 5 < 3;
    profile[size_t(s + i)] = white ? 14000 : 2000;
  }
  return profile;
}

TEST(FindSyncB, SyncOccupyingColumnsSGivesPositionSMinusOne) {
  for (int s : {950, 1000, 1040, 1061, 1100}) {
    const auto profile = ProfileWithSyncAt(s);
    const TAptGeometry g = FindSyncB(profile, ProfileRange(profile));
    // The reported position is the column just before the pattern, so a sync starting at 1040
    // gives 1039, the position used in the nominal geometry test.
    EXPECT_EQ(g.SyncPosition, s - 1) << s;
  }
}

TEST(FindSyncB, TheStandardLineIsFoundTwoWordsIntoSpaceB) {
  TAptScene scene;
  scene.Rows = 200;
  const auto picture = BuildRawPicture(scene);
  std::vector<int32_t> profile;
  ColumnProfile(*picture, profile);
  EXPECT_EQ(FindSyncB(profile, ProfileRange(profile)).SyncPosition, NominalSyncPosition);
}

TEST(FindSyncB, FlatOrWeakProfilesHaveNoSync) {
  const std::vector<int32_t> flat(2080, 5000);
  // -1 is the position that stands for no sync.
  EXPECT_EQ(FindSyncB(flat, ProfileRange(flat)).SyncPosition, -1);
  EXPECT_FALSE(FindSyncB(flat, 0).Found());

  // A real pattern, but the profile's range elsewhere dwarfs its score.
  auto profile = ProfileWithSyncAt(1040);
  EXPECT_TRUE(FindSyncB(profile, ProfileRange(profile)).Found());
  // The same profile passes with its own range of 14000 - 2000 = 12000. A range of 400000 raises
  // the bar so far that the unchanged score no longer counts.
  EXPECT_FALSE(FindSyncB(profile, 4 * 100000).Found());
}

TEST(ColumnProfile, MeanOfEachColumnTruncated) {
  auto picture = CreateGrey16(4, 3, true);
  // Column 2 averages 11 / 3 = 3.67 and gives 3. Column 3 sums to 196604, beyond 16 bits, and its
  // mean of 65534.67 gives 65534.
  const uint16_t rows[3][4] = {{1, 2, 3, 65535}, {1, 2, 4, 65535}, {2, 2, 4, 65534}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) Row16(*picture, y)[x] = rows[y][x];
  std::vector<int32_t> profile;
  ColumnProfile(*picture, profile);
  EXPECT_EQ(profile, (std::vector<int32_t>{1, 2, 3, 65534}));
  EXPECT_EQ(ProfileRange(profile), 65533);
}

// The picture read as one stream of samples, row after row.
std::vector<uint16_t> Stream(const IplImage& picture) {
  // Only width samples are taken from each row, so any row padding stays out of the stream.
  std::vector<uint16_t> s;
  for (int y = 0; y < picture.height; ++y)
    s.insert(s.end(), Row16(picture, y), Row16(picture, y) + picture.width);
  return s;
}

TEST(ShiftPicture, MovesTheWholeStreamAndLogsTheMove) {
  struct Case {
    int shift;
    const char* line;  // empty: nothing moves
  };
  // 200 pixels still moves and 201 does not. A refused shift leaves both the picture and the log
  // untouched.
  const Case cases[] = {{60, "NOAA: Moving internal image 60 pixels right."},
                        {-60, "NOAA: Moving internal image 60 pixels left."},
                        {200, "NOAA: Moving internal image 200 pixels right."},
                        {1, "NOAA: Moving internal image 1 pixels right."},
                        {0, ""},
                        {-260, ""},
                        {201, ""}};
  for (const Case& c : cases) {
    auto picture = CreateGrey16(2080, 5, true);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 2080; ++x) Row16(*picture, y)[x] = uint16_t(1 + y * 2080 + x);
    // The samples run from 1 to 10400, all different and none zero, so a zero afterwards can only
    // be a vacated place.
    const std::vector<uint16_t> before = Stream(*picture);
    TStatisticsLines log;
    ShiftPicture(*picture, c.shift, &log);
    const std::vector<uint16_t> after = Stream(*picture);
    const bool moves = *c.line != 0;
    ASSERT_EQ(log.Lines().size(), moves ? 1u : 0u) << c.shift;
    if (moves) {
      EXPECT_EQ(log.Lines()[0], c.line);
    }
    const int s = moves ? c.shift : 0;
    for (size_t i = 0; i < after.size(); ++i) {
      // Signed arithmetic lets the source fall before the start. With a shift of 60, samples 0 to
      // 59 become zero, and the first sample of row 1 comes from column 2020 of row 0.
      const int64_t from = int64_t(i) - s;
      const uint16_t expected = from >= 0 && from < int64_t(before.size()) ? before[size_t(from)] : 0;
      ASSERT_EQ(after[i], expected) << "shift " << c.shift << " at " << i;
    }
  }
}

}  // namespace
