#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "noaa/ChannelSplit.h"
#include "noaa/Histogram16.h"
#include "picture/BMPExtImage.h"

using namespace noaa;

namespace {

TEST(GammaTable, EndsAndMiddles) {
  std::vector<uint8_t> t;
  MakeGammaTable(1.0f, t);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[65535], 255);
  EXPECT_EQ(t[32768], 128);
  MakeGammaTable(2.2f, t);
  EXPECT_EQ(t[32768], 186);
  EXPECT_EQ(t[1], 2);  // round(255 x (1 / 65535)^(1 / 2.2)) = 1.65
  EXPECT_EQ(t[65535], 255);
  MakeGammaTable(0.0f, t);  // not a gamma: taken as 1
  EXPECT_EQ(t[32768], 128);
}

// The stretch as defined, written out value by value: cut points from the
// window's histogram, then v -> round(65535 x C(v) / total) over the
// modified counts (round half up, as the library does).
std::vector<uint16_t> ReferenceStretch(const std::vector<uint16_t>& region,
                                       const std::vector<uint16_t>& window, int lowerLimit,
                                       bool equalise) {
  std::vector<int64_t> bins(65536, 0);
  for (uint16_t v : window) ++bins[v];
  int64_t total = 0;
  for (int v = 1; v < 65536; ++v) total += bins[v];
  const int64_t low = (equalise ? 1 : 2) * total / 1000;
  const int64_t high = std::llround(double(total) * 0.998);  // no exact ties in these cases
  int64_t sum = 0;
  int v = 1;
  while (true) {
    sum += bins[v];
    if (sum >= low) break;
    ++v;
  }
  int L = v + 1;
  v = L;
  while (true) {
    sum += bins[v];
    if (sum >= high || v == 65535) break;
    ++v;
  }
  int H = v + 1;
  if (H == L + 1) {
    L = 0;
  } else {
    L = std::max(L, lowerLimit);
    if (H <= L) H = L + 100;
  }
  for (int b = 0; b < 65536; ++b)
    if (b < L || b > H) bins[b] = 0;
  if (!equalise) {
    for (int b = L; b <= H; ++b) bins[b] = 1;
  } else {
    int64_t s = 0;
    for (int b = L; b <= H; ++b) s += bins[b];
    const int64_t avg = std::max<int64_t>(s / (H + 1 - L), 1);
    for (int b = L; b <= H; ++b) bins[b] = std::min(bins[b], 3 * avg);
  }
  int64_t all = 0;
  for (int64_t b : bins) all += b;
  std::vector<uint16_t> map(65536);
  int64_t c = 0;
  for (int b = 0; b < 65536; ++b) {
    c += bins[b];
    map[b] = uint16_t((c * 65535 + all / 2) / all);
  }
  std::vector<uint16_t> out;
  for (uint16_t x : region) out.push_back(map[x]);
  return out;
}

std::vector<uint16_t> Values(const IplImage& image, const TRegion& r) {
  std::vector<uint16_t> v;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) v.push_back(Row16(image, y)[x]);
  return v;
}

TEST(ContrastStretch, MatchesTheDefinitionOverRandomPictures) {
  std::mt19937 random(5);
  THistogram16 histogram;
  int seen = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const bool equalise = trial % 2 == 1;
    const int lowerLimit = (trial / 2) % 3 == 0 ? 0 : 3000 + 1000 * (trial % 5);
    // A skewed picture with some zeros (not counted in the total).
    std::gamma_distribution<double> shape(2.0 + trial % 4, 900.0 + 100 * trial);
    auto picture = CreateGrey16(61, 47, true);
    for (int y = 0; y < 47; ++y)
      for (int x = 0; x < 61; ++x)
        Row16(*picture, y)[x] = x % 17 == 0 ? 0 : uint16_t(std::min(16383.0, shape(random)));
    const TRegion region{3, 0, 55, 47}, window{6, 2, 50, 40};
    const auto expected =
        ReferenceStretch(Values(*picture, region), Values(*picture, window), lowerLimit, equalise);
    ContrastStretch(*picture, region, window, lowerLimit, equalise, histogram);
    ASSERT_EQ(Values(*picture, region), expected) << "trial " << trial;
    seen += std::count(expected.begin(), expected.end(), 65535) > 0;
  }
  EXPECT_GT(seen, 12);  // the top cut is exercised
}

TEST(ContrastStretch, OneValueWindowStretchesFromZero) {
  auto picture = CreateGrey16(40, 30, true);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) Row16(*picture, y)[x] = 1000;
  THistogram16 histogram;
  ContrastStretch(*picture, {0, 0, 40, 30}, {0, 0, 40, 30}, 500, false, histogram);
  // 1200 values of 1000: L = 1001, H2 = 1002 = L + 1, so L becomes 0 and
  // bins 0 .. 1002 are one each: 1000 -> 65535 x 1001 / 1003.
  EXPECT_EQ(Row16(*picture, 7)[7], (1001 * 65535 + 501) / 1003);
}

// A straight stretch at a gamma of 1.
TNoaaOptions StraightStretch() {
  TNoaaOptions options;
  options.EqualiseHistogram = false;
  options.Gamma = 1.0f;
  return options;
}

TEST(SplitChannels, HalvesGammaRowsAndNorthboundTurn) {
  // A picture whose every sample encodes its position; a straight stretch
  // keeps the order, so positions can be followed into the pictures.
  const int w = 40, rows = 12;
  for (bool north : {false, true}) {
    auto picture = CreateGrey16(w, rows, true);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < w; ++x) Row16(*picture, y)[x] = uint16_t(1 + y * 100 + x);
    // The first and last samples of the kept rows stand out.
    Row16(*picture, 3)[0] = 60000;
    Row16(*picture, 3)[20] = 60000;
    TSplitRows o;
    o.First = 3;
    o.Last = 9;
    TNoaaOptions options = StraightStretch();
    options.Northbound = north;
    TExtBitmap a, b;
    a.SetPixelFormat(pf24bit);  // made 8-bit grey by the split
    THistogram16 histogram;
    SplitChannels(*picture, o, options, histogram, a, b);
    ASSERT_EQ(a.PixelFormat(), pf8bit);
    EXPECT_TRUE(a.HasGreyPalette());
    EXPECT_EQ(a.Width(), 20);
    EXPECT_EQ(a.Height(), 7);
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(b.Height(), 7);
    // The top-left sample of the output rows ends at the bottom-right pixel
    // when northbound.
    const int row = north ? 6 : 0, col = north ? 19 : 0;
    EXPECT_EQ(a.ScanLine(row)[col], 255) << north;
    EXPECT_EQ(b.ScanLine(row)[col], 255) << north;
    // Brightness rises along the source rows, so along the output rows in
    // the direction the turn gives.
    const uint8_t* mid = a.ScanLine(3);
    if (north) {
      EXPECT_GT(mid[2], mid[15]);
    } else {
      EXPECT_LT(mid[2], mid[15]);
    }
  }
}

TEST(SplitChannels, AllRowsWithoutCropAndTheSwitchSplitsChannelA) {
  const int w = 200, rows = 100;
  auto picture = CreateGrey16(w, rows, true);
  // Channel A dark above the switch (row 50), bright below; each part gets
  // its own stretch, so both span the whole output range.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x)
      Row16(*picture, y)[x] = uint16_t((y <= 50 ? 1000 : 9000) + (x % 100) * 10);
  TSplitRows o;
  o.SwitchRow = 50;
  TExtBitmap a, b;
  THistogram16 histogram;
  SplitChannels(*picture, o, StraightStretch(), histogram, a, b);
  EXPECT_EQ(a.Height(), rows);
  const auto rowMax = [&](int y) { return *std::max_element(a.ScanLine(y), a.ScanLine(y) + 100); };
  const auto rowMin = [&](int y) { return *std::min_element(a.ScanLine(y), a.ScanLine(y) + 100); };
  EXPECT_EQ(rowMax(20), 255);
  EXPECT_EQ(rowMax(80), 255);
  EXPECT_LT(rowMin(20), 40);
  EXPECT_LT(rowMin(80), 40);
}

}  // namespace
