#include <gtest/gtest.h>

#include <cstdlib>

#include "picture/BMPExtImage.h"
#include "picture/JpegFiles.h"
#include "picture/PictureTestHelpers.h"
#include "support/TestPaths.h"

using namespace picturetest;

namespace {

// A smooth picture, which JPEG keeps within a few levels.
TExtBitmap Gradient(int width, int height, TPixelFormat format) {
  TExtBitmap picture;
  picture.SetPixelFormat(format);
  picture.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < picture.BytesPerPixel(); ++c)
        picture.ScanLine(y)[x * picture.BytesPerPixel() + c] =
            uint8_t(40 + x + y + 30 * c);  // colour channels differ by 30
  return picture;
}

// Components of the frame header (SOF0 / SOF2) of a JPEG file.
int FrameComponents(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return jpeg[i + 9];
  return 0;
}

int MaxDifference(const TExtBitmap& a, const TExtBitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      worst = std::max(worst, std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]));
  return worst;
}

void ExpectReadError(const std::vector<uint8_t>& bytes, const std::string& detail) {
  TExtBitmap picture = PatternPicture(2, 2, pf8bit);
  try {
    DecodeJpegToGrey(bytes.data(), bytes.size(), picture);
    ADD_FAILURE() << "decoded; expected " << detail;
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Error Reading JPEG File!");
    EXPECT_NE(e.Detail().find(detail), std::string::npos) << e.Detail();
  }
  EXPECT_EQ(picture.Width(), 2) << "a refused file changed the picture";
}

TEST(Jpeg, GreyPicturesRoundTripAsGreyscaleJpegs) {
  const TExtBitmap picture = Gradient(61, 37, pf8bit);  // sizes off the 8 x 8 block grid
  const std::vector<uint8_t> jpeg = EncodeJpeg(picture, 95);
  EXPECT_EQ(FrameComponents(jpeg), 1);
  TExtBitmap back;
  DecodeJpegToGrey(jpeg.data(), jpeg.size(), back);
  ASSERT_EQ(back.Width(), 61);
  ASSERT_EQ(back.Height(), 37);
  EXPECT_TRUE(back.HasGreyPalette());
  // Quality 95 on a ramp of slope 1: quantisation moves few levels.
  EXPECT_LE(MaxDifference(back, picture), 3);
}

TEST(Jpeg, ColourPicturesAreStoredInColourAndReadAsTheirNearestGrey) {
  const TExtBitmap colour = Gradient(32, 16, pf24bit);
  const std::vector<uint8_t> jpeg = EncodeJpeg(colour, 95);
  EXPECT_EQ(FrameComponents(jpeg), 3);
  TExtBitmap back;
  DecodeJpegToGrey(jpeg.data(), jpeg.size(), back);
  TExtBitmap expected = colour;
  expected.SetPixelFormat(pf8bit);  // nearest grey of each colour
  // Colour subsampling and YCbCr rounding add to the quantisation error.
  EXPECT_LE(MaxDifference(back, expected), 4);

  // An 8-bit picture with a colour palette is stored in colour too.
  TExtBitmap indexed = PatternPicture(8, 8, pf8bit);
  indexed.SetPalette(DistinctPalette(256));
  EXPECT_EQ(FrameComponents(EncodeJpeg(indexed, 75)), 3);
}

TEST(Jpeg, LowerQualityGivesSmallerFiles) {
  const TExtBitmap picture = PatternPicture(128, 64, pf8bit);
  EXPECT_LT(EncodeJpeg(picture, 40).size(), EncodeJpeg(picture, 75).size());
  EXPECT_LT(EncodeJpeg(picture, 75).size(), EncodeJpeg(picture, 95).size());
}

TEST(Jpeg, EmptyPicturesAreNotEncoded) {
  try {
    EncodeJpeg(TExtBitmap(), 75);
    ADD_FAILURE() << "an empty picture was encoded";
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Error Writing JPEG File!");
  }
}

TEST(Jpeg, TruncatedCorruptAndOversizedDataIsRefused) {
  const std::vector<uint8_t> jpeg = EncodeJpeg(PatternPicture(64, 48, pf8bit), 80);
  // Every cut: inside the headers libjpeg fails; inside the scan it warns of
  // the early end, which the reader turns into an error.
  for (size_t n = 0; n + 2 <= jpeg.size(); n += 7) {
    SCOPED_TRACE(n);
    ExpectReadError(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(n)), "");
  }
  ExpectReadError({}, "");
  std::vector<uint8_t> notJpeg = jpeg;
  notJpeg[1] = 0x00;
  ExpectReadError(notJpeg, "JPEG");

  // The frame header's height and width (big-endian, after the marker,
  // length and precision) raised to 60000 x 60000.
  std::vector<uint8_t> large = jpeg;
  for (size_t i = 2; i + 9 < large.size(); ++i)
    if (large[i] == 0xFF && large[i + 1] == 0xC0) {
      large[i + 5] = large[i + 7] = 0xEA;
      large[i + 6] = large[i + 8] = 0x60;
      break;
    }
  ExpectReadError(large, "beyond the limit");
  std::vector<uint8_t> wide = large;
  for (size_t i = 2; i + 9 < wide.size(); ++i)
    if (wide[i] == 0xFF && wide[i + 1] == 0xC0) {
      wide[i + 5] = 0x03, wide[i + 6] = 0xE8;  // 1000 rows of 60000: 60 million pixels
      break;
    }
  ExpectReadError(wide, "more than the file can hold");
}

TEST(Jpeg, FilesLoadAndMissingFilesAreNamed) {
  testsupport::TempDir dir;
  const std::string name = (dir / "p.jpg").string();
  WriteBytes(name, EncodeJpeg(Gradient(20, 10, pf8bit), 90));
  TExtBitmap picture;
  LoadJpegFile(name, picture);
  EXPECT_EQ(picture.Width(), 20);
  const std::string missing = (dir / "none.jpg").string();
  try {
    LoadJpegFile(missing, picture);
    ADD_FAILURE() << "a missing file loaded";
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Error Opening File " + missing + "!");
  }
}

}  // namespace
