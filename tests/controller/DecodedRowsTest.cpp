// The rows of the raw picture as the window shows them during a decode.

#include <gtest/gtest.h>

#include "controller/DecodedRows.h"
#include "vendor/ipl/IplGrey16.h"

namespace {

// A raw picture of 3 rows, 6 samples each: row y holds 100 * y + x.
TIplImagePtr Raw() {
  TIplImagePtr raw = CreateGrey16(6, 3, true);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) Row16(*raw, y)[x] = uint16_t(100 * y + x);
  return raw;
}

TEST(DecodedRows, RowsBroughtToThePictureWidth) {
  const TIplImagePtr raw = Raw();
  struct TCase {
    const char* name;
    int32_t first, end, lineLength, width;
    int32_t firstRow, rows;
    std::vector<uint16_t> values;
  } cases[] = {
      {"same width", 1, 2, 6, 6, 1, 1, {100, 101, 102, 103, 104, 105}},
      {"halved: pairs averaged", 0, 2, 6, 3, 0, 2, {0, 2, 4, 100, 102, 104}},
      {"a third, from the decoded length only", 2, 3, 3, 1, 2, 1, {201}},
      {"doubled: samples repeated", 0, 1, 3, 6, 0, 1, {0, 0, 1, 1, 2, 2}},
      {"rows beyond the picture left out", 2, 9, 6, 2, 2, 1, {201, 204}},
      {"empty range", 2, 2, 6, 6, 0, 0, {}},
      {"no width", 0, 3, 6, 0, 0, 0, {}},
  };
  for (const auto& c : cases) {
    const TDecodedRows rows = DecodedRowsOf(*raw, c.first, c.end, c.lineLength, c.width);
    EXPECT_EQ(rows.Rows, c.rows) << c.name;
    EXPECT_EQ(rows.Values, c.values) << c.name;
    if (c.rows > 0) {
      EXPECT_EQ(rows.FirstRow, c.firstRow) << c.name;
      EXPECT_EQ(rows.Width, c.width) << c.name;
    }
  }
}

}  // namespace
