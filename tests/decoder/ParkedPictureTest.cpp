#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "decoder/ParkedPicture.h"
#include "noaa/SignalNOAAapt.h"
#include "support/TestPaths.h"

namespace {

// Distinct values at every pixel, rows of odd width (padded to 8 bytes).
TIplImagePtr CodedPicture(int width, int height) {
  TIplImagePtr picture = CreateGrey16(width, height, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Row16(*picture, y)[x] = uint16_t((x * 7 + y * 131) % 16384);
  return picture;
}

bool SamePixels(const IplImage& a, const IplImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(Row16(a, y), Row16(b, y), size_t(a.width) * 2) != 0) return false;
  return true;
}

// Rows enough for MinBytes, and a last band shorter than the others.
constexpr int Width = 5513;
const int Rows = int(TParkedPicture::MinBytes / (Grey16WidthStep(Width))) + 100;

TEST(ParkedPicture, ComesBackAsItWasWithNothingLeftInTheFolder) {
  testsupport::TempDir dir;
  const TIplImagePtr original = CodedPicture(Width, Rows);
  TIplImagePtr picture = CloneImage(*original);
  TParkedPicture parked;
  std::string reason = "x";
  ASSERT_TRUE(parked.Park(picture, dir.path().string(), reason)) << reason;
  EXPECT_TRUE(reason.empty());
  EXPECT_EQ(picture, nullptr);
  EXPECT_TRUE(parked.Parked());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  const TIplImagePtr back = parked.Restore(reason);
  ASSERT_NE(back, nullptr) << reason;
  EXPECT_TRUE(SamePixels(*back, *original));
  EXPECT_EQ(back->widthStep, original->widthStep);
  EXPECT_FALSE(parked.Parked());
  EXPECT_EQ(parked.Restore(reason), nullptr);
}

// Converted in bands, a row-by-row conversion gives what it gives on the
// whole picture.
TEST(ParkedPicture, BandsConvertAsTheWholePicture) {
  testsupport::TempDir dir;
  const TIplImagePtr original = CodedPicture(Width, Rows);
  ASSERT_NE(Rows % TParkedPicture::BandRows, 0);
  for (bool large : {false, true}) {
    TParkedPicture parked;
    std::string reason;
    ASSERT_TRUE(parked.Copy(*original, dir.path().string(), reason)) << reason;
    const TIplImagePtr banded = parked.RestoreInBands(
        [large](const IplImage& band) { return ResampleNoaaLines(band, large); }, reason);
    ASSERT_NE(banded, nullptr) << reason;
    EXPECT_EQ(banded->width, large ? 3120 : 2080);
    EXPECT_TRUE(SamePixels(*banded, *ResampleNoaaLines(*original, large)));
  }
  // A conversion that fails on a band says so.
  TParkedPicture parked;
  std::string reason;
  ASSERT_TRUE(parked.Copy(*original, dir.path().string(), reason));
  EXPECT_EQ(parked.RestoreInBands([](const IplImage&) { return TIplImagePtr(); }, reason), nullptr);
  EXPECT_EQ(reason, "the raw picture could not be converted");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A short picture, or a folder that cannot hold the file, keeps it in memory.
TEST(ParkedPicture, ShortPicturesAndUnusableFoldersStayInMemory) {
  testsupport::TempDir dir;
  const struct {
    int rows;
    const char* folder;
    bool reason;
  } cases[] = {{Rows / 2, "", false}, {Rows, "missing", true}};
  for (const auto& c : cases) {
    TIplImagePtr picture = CodedPicture(Width, c.rows);
    TParkedPicture parked;
    std::string reason;
    EXPECT_FALSE(parked.Park(picture, (dir / c.folder).string(), reason)) << c.rows;
    EXPECT_NE(picture, nullptr);
    EXPECT_FALSE(parked.Parked());
    EXPECT_EQ(!reason.empty(), c.reason) << reason;
  }
}

}  // namespace
