#include <gtest/gtest.h>

#include <sstream>

#include "picture/BMPExtImage.h"
#include "picture/BmpFormat.h"
#include "picture/PictureTestHelpers.h"
#include "support/TestPaths.h"

using namespace picturetest;

namespace {

TExtBitmap Decode(const std::vector<uint8_t>& bytes, bool atStart = true) {
  TExtBitmap picture;
  DecodeBmp(bytes.data(), bytes.size(), atStart, picture);
  return picture;
}

// Expects the decoder to refuse the bytes with a message containing reason.
void ExpectRefused(const std::vector<uint8_t>& bytes, const std::string& reason) {
  TExtBitmap picture = PatternPicture(3, 2, pf8bit);
  const TExtBitmap before = picture;
  try {
    DecodeBmp(bytes.data(), bytes.size(), true, picture);
    ADD_FAILURE() << "accepted; expected refusal for: " << reason;
  } catch (const EPictureError& e) {
    EXPECT_NE(std::string(e.what()).find("Bitmap image is not valid"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
  }
  EXPECT_TRUE(SamePixels(picture, before)) << "a refused file changed the picture";
}

// A 256-entry 8-bit file of 5 x 3 whose stored row r holds bytes 10r + x.
TBmpSpec FullTable8Bit() {
  TBmpSpec s;
  s.Width = 5;
  s.Height = 3;
  s.Table = DistinctPalette(256);
  for (int r = 0; r < 3; ++r) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 5; ++x) row.push_back(uint8_t(10 * r + x));
    s.StoredRows.push_back(row);
  }
  return s;
}

TEST(BmpFormat, WrittenFilesReadBackIdenticallyForEveryPaddingCase) {
  // Widths 1 .. 5 cover every row padding for both depths; the 224-entry
  // palette checks that a short table is written and read as such.
  for (TPixelFormat format : {pf8bit, pf24bit}) {
    for (int width = 1; width <= 5; ++width) {
      TExtBitmap picture = PatternPicture(width, 3, format, width);
      if (format == pf8bit) picture.SetPalette(DistinctPalette(224));
      const std::vector<uint8_t> bytes = picture.SaveToMemory();
      const int bpp = format == pf8bit ? 1 : 3;
      const size_t stride = size_t((width * bpp + 3) / 4 * 4);
      const size_t table = format == pf8bit ? 224 * 4 : 0;
      EXPECT_EQ(bytes.size(), 54 + table + stride * 3) << width;
      TExtBitmap back = Decode(bytes);
      EXPECT_TRUE(SamePixels(back, picture)) << "format " << format << " width " << width;
      EXPECT_EQ(back.PaletteCount(), format == pf8bit ? 224 : 0);
      if (format == pf8bit) {
        EXPECT_EQ(back.PaletteEntry(223), DistinctPalette(224)[223]);
      }
    }
  }
}

TEST(BmpFormat, RowsAreBottomUpUnlessTheHeightIsNegative) {
  TBmpSpec s = FullTable8Bit();
  TExtBitmap bottomUp = Decode(BuildBmp(s));
  EXPECT_EQ(bottomUp.ScanLine(0)[0], 20);  // last stored row is the top row
  EXPECT_EQ(bottomUp.ScanLine(2)[4], 4);
  s.Height = -3;
  TExtBitmap topDown = Decode(BuildBmp(s));
  EXPECT_EQ(topDown.Height(), 3);
  EXPECT_EQ(topDown.ScanLine(0)[0], 0);
  EXPECT_EQ(topDown.ScanLine(2)[4], 24);
  // The writer stores bottom-up: the first stored row is the picture's last.
  TExtBitmap picture = PatternPicture(2, 2, pf8bit);
  const std::vector<uint8_t> bytes = picture.SaveToMemory();
  const size_t offBits = bytes[10] | (bytes[11] << 8);
  EXPECT_EQ(bytes[offBits], picture.ScanLine(1)[0]);
  EXPECT_EQ(bytes[offBits + 4], picture.ScanLine(0)[0]);
}

TEST(BmpFormat, DeclaredTwoHundredAndTwentyFourColoursLoadWithTheirEntriesAndIntactPixels) {
  // The writer behind these files puts a full 256-entry table after a header
  // declaring N colours used and important, with the pixel offset of N entries.
  for (uint32_t n : {200u, 224u}) {
    TBmpSpec s = FullTable8Bit();
    s.ColorsUsed = s.ColorsImportant = n;
    s.OffBits = 54 + n * 4;
    TExtBitmap picture = Decode(BuildBmp(s));
    EXPECT_EQ(picture.PaletteCount(), int(n));
    EXPECT_EQ(picture.PaletteEntry(int(n) - 1), DistinctPalette(256)[n - 1]);
    EXPECT_EQ(picture.ScanLine(2)[0], 0) << n;
    EXPECT_EQ(picture.ScanLine(0)[4], 24) << n;
    // The same with a correct offset loads the same.
    s.OffBits = -1;
    EXPECT_TRUE(SamePixels(Decode(BuildBmp(s)), picture));
  }
}

TEST(BmpFormat, OtherDeclaredCountsFollowTheHeaderAsWritten) {
  // 224 used but 200 important: an ordinary file whose table the offset ends.
  TBmpSpec s = FullTable8Bit();
  s.ColorsUsed = 224;
  s.ColorsImportant = 200;
  s.Table = DistinctPalette(224);
  TExtBitmap picture = Decode(BuildBmp(s));
  EXPECT_EQ(picture.PaletteCount(), 224);
  EXPECT_EQ(picture.ScanLine(0)[4], 24);
  // Not at the start of a stream, even a 224/224 file is read as its header says.
  s.ColorsImportant = 224;
  TExtBitmap later = Decode(BuildBmp(s), false);
  EXPECT_EQ(later.PaletteCount(), 224);
  EXPECT_EQ(later.ScanLine(0)[4], 24);
}

TEST(BmpFormat, AStreamAfterItsStartIsReadFromItsPosition) {
  TBmpSpec s = FullTable8Bit();
  s.ColorsUsed = s.ColorsImportant = 224;
  s.Table = DistinctPalette(224);  // a correct 224-entry file: the quirk must not apply
  std::vector<uint8_t> bytes = BuildBmp(s);
  std::string text(7, 'x');
  text.append(bytes.begin(), bytes.end());
  std::istringstream stream(text);
  stream.seekg(7);
  TExtBitmap picture;
  picture.LoadFromStream(stream);
  EXPECT_EQ(picture.PaletteCount(), 224);
  EXPECT_EQ(picture.ScanLine(0)[4], 24);
  EXPECT_EQ(picture.PaletteEntry(223), DistinctPalette(224)[223]);
}

TEST(BmpFormat, ShortTablesAndOtherDepthsDecode) {
  {  // 1 bit, 2 entries, width 10 so a row spans two bytes
    TBmpSpec s;
    s.Width = 10;
    s.Height = 1;
    s.BitCount = 1;
    s.ColorsUsed = 2;
    s.Table = DistinctPalette(2);
    s.StoredRows = {{0b10110000, 0b01000000}};
    TExtBitmap p = Decode(BuildBmp(s));
    ASSERT_EQ(p.PixelFormat(), pf8bit);
    const std::vector<uint8_t> expected{1, 0, 1, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<uint8_t>(p.ScanLine(0), p.ScanLine(0) + 10), expected);
    EXPECT_EQ(p.PaletteCount(), 2);
  }
  {  // 4 bits with a 16-entry default table (colours used 0)
    TBmpSpec s;
    s.Width = 3;
    s.Height = 1;
    s.BitCount = 4;
    s.Table = DistinctPalette(16);
    s.StoredRows = {{0xA3, 0xF0}};
    TExtBitmap p = Decode(BuildBmp(s));
    EXPECT_EQ(p.ScanLine(0)[0], 0xA);
    EXPECT_EQ(p.ScanLine(0)[1], 0x3);
    EXPECT_EQ(p.ScanLine(0)[2], 0xF);
    EXPECT_EQ(p.PaletteCount(), 16);
  }
  {  // 32 bits: blue, green, red, unused
    TBmpSpec s;
    s.Width = 1;
    s.Height = 1;
    s.BitCount = 32;
    s.StoredRows = {{10, 20, 30, 99}};
    TExtBitmap p = Decode(BuildBmp(s));
    ASSERT_EQ(p.PixelFormat(), pf24bit);
    EXPECT_EQ(p.ScanLine(0)[0], 10);
    EXPECT_EQ(p.ScanLine(0)[2], 30);
  }
  {  // 16 bits 5-6-5 through bit-field masks: full red, half green, no blue
    TBmpSpec s;
    s.Width = 1;
    s.Height = 1;
    s.BitCount = 16;
    s.Compression = 3;
    s.Masks = {0xF800, 0x07E0, 0x001F};
    const uint16_t pixel = uint16_t((31 << 11) | (32 << 5));
    s.StoredRows = {{uint8_t(pixel), uint8_t(pixel >> 8)}};
    TExtBitmap p = Decode(BuildBmp(s));
    EXPECT_EQ(p.ScanLine(0)[2], 255);
    EXPECT_EQ(p.ScanLine(0)[1], 130);  // 32 / 63 of 255, rounded
    EXPECT_EQ(p.ScanLine(0)[0], 0);
  }
}

TEST(BmpFormat, MalformedFilesAreRefusedWithTheReason) {
  struct TCase {
    const char* Name;
    void (*Break)(TBmpSpec&, std::vector<uint8_t>&);
    const char* Reason;
  };
  const TCase cases[] = {
      {"bad signature", [](TBmpSpec&, std::vector<uint8_t>& b) { b[0] = 'X'; }, "\"BM\""},
      {"header only", [](TBmpSpec&, std::vector<uint8_t>& b) { b.resize(20); }, "too short"},
      {"info header size", [](TBmpSpec&, std::vector<uint8_t>& b) { b[14] = 20; }, "unknown kind"},
      {"run-length", [](TBmpSpec&, std::vector<uint8_t>& b) { b[30] = 1; }, "run-length"},
      {"embedded png", [](TBmpSpec&, std::vector<uint8_t>& b) { b[30] = 5; }, "JPEG or PNG"},
      {"2 bits", [](TBmpSpec&, std::vector<uint8_t>& b) { b[28] = 2; }, "bits per pixel"},
      {"negative width", [](TBmpSpec&, std::vector<uint8_t>& b) { b[21] = 0x80; }, "negative"},
      {"pixels cut off", [](TBmpSpec&, std::vector<uint8_t>& b) { b.erase(b.end() - 5, b.end()); },
       "truncated"},
      {"offset past the end", [](TBmpSpec&, std::vector<uint8_t>& b) { b[12] = 0x40; },
       "truncated"},
      {"offset inside headers", [](TBmpSpec&, std::vector<uint8_t>& b) { b[10] = 30, b[11] = 0; },
       "inside its headers"},
      {"table cut off", [](TBmpSpec&, std::vector<uint8_t>& b) { b.resize(54 + 10); },
       "truncated"},
      {"100 million pixels and more",
       [](TBmpSpec&, std::vector<uint8_t>& b) {
         b[18] = 0x10, b[19] = 0x27, b[20] = 0, b[21] = 0;  // 10000 wide
         b[22] = 0x11, b[23] = 0x27, b[24] = 0, b[25] = 0;  // 10001 high
       },
       "beyond the limit"},
      {"huge height", [](TBmpSpec&, std::vector<uint8_t>& b) { b[25] = 0x7F; },
       "beyond the limit"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBmpSpec s = FullTable8Bit();
    std::vector<uint8_t> bytes = BuildBmp(s);
    c.Break(s, bytes);
    ExpectRefused(bytes, c.Reason);
  }
  // Non-contiguous masks cannot be turned into colour levels.
  TBmpSpec masks;
  masks.Width = masks.Height = 1;
  masks.BitCount = 16;
  masks.Compression = 3;
  masks.Masks = {0xF00F, 0x00F0, 0x0F00};
  masks.StoredRows = {{0, 0}};
  ExpectRefused(BuildBmp(masks), "not contiguous");
}

TEST(BmpFormat, EveryTruncationOfAValidFileIsRefusedOrLoadedWithinItsData) {
  // A file cut at any length must give an error or a picture, never a read
  // past the data (the sanitizer build checks the latter).
  const std::vector<uint8_t> full = BuildBmp(FullTable8Bit());
  int refused = 0;
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
    TExtBitmap picture;
    try {
      DecodeBmp(cut.data(), cut.size(), true, picture);
    } catch (const EPictureError&) {
      ++refused;
    }
  }
  // Only the missing padding of the last row may be absent (3 bytes).
  EXPECT_EQ(refused, int(full.size()) - 3);
}

TEST(BmpFormat, EmptyPicturesRoundTrip) {
  TExtBitmap empty;
  TExtBitmap back = PatternPicture(2, 2, pf8bit);
  const std::vector<uint8_t> bytes = empty.SaveToMemory();
  DecodeBmp(bytes.data(), bytes.size(), true, back);
  EXPECT_TRUE(back.Empty());
  EXPECT_EQ(back.PixelFormat(), pf8bit);
}

TEST(BmpFormat, FilesLoadAndSave) {
  testsupport::TempDir dir;
  const std::string name = (dir / "p.bmp").string();
  TExtBitmap picture = PatternPicture(7, 4, pf24bit);
  picture.SaveToFile(name);
  TExtBitmap back;
  back.LoadFromFile(name);
  EXPECT_TRUE(SamePixels(back, picture));
  try {
    back.LoadFromFile((dir / "missing.bmp").string());
    ADD_FAILURE() << "a missing file loaded";
  } catch (const EPictureError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.bmp"), std::string::npos);
    EXPECT_EQ(e.FileName(), (dir / "missing.bmp").string());
  }
}

}  // namespace
