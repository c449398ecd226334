#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <filesystem>
#include <map>

#include "picture/BMPExtImage.h"
#include "picture/PictureTestHelpers.h"
#include "picture/PngImage.h"
#include "picture/PngOutput.h"
#include "support/TestPaths.h"

using namespace picturetest;

namespace {

// PNG stores integers with the high byte first. Each byte is widened before its shift, because a
// value of 0x80 or more shifted by 24 does not fit a signed int.
uint32_t Big32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct TChunk {
  std::string Type;
  std::vector<uint8_t> Data;
};

// The chunks of a PNG file, read by hand so that the writer is checked
// against the format rather than against libpng's own reading.
std::vector<TChunk> Chunks(const std::vector<uint8_t>& png) {
  std::vector<TChunk> chunks;
  // The first 8 bytes are the file signature, not a chunk.
  size_t at = 8;
  // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of CRC.
  while (at + 12 <= png.size()) {
    const uint32_t length = Big32(&png[at]);
    TChunk c{std::string(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8)),
             std::vector<uint8_t>(png.begin() + std::ptrdiff_t(at + 8),
                                  png.begin() + std::ptrdiff_t(at + 8 + length))};
    chunks.push_back(c);
    // The stored length covers the data alone. IHDR with its 13 data bytes thus takes 25 bytes,
    // and the next chunk starts at 8 + 25 = 33.
    at += 12 + length;
  }
  return chunks;
}

// Returns keyword and text pairs in file order. The two other text chunk types are refused here,
// because text stored in them would be missing from the result without notice.
std::vector<std::pair<std::string, std::string>> TextChunks(const std::vector<uint8_t>& png) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const TChunk& c : Chunks(png)) {
    EXPECT_NE(c.Type, "zTXt");
    EXPECT_NE(c.Type, "iTXt");
    if (c.Type != "tEXt") continue;
    // The first zero byte separates the keyword from the text; the text itself has no closing
    // zero.
    auto zero = std::find(c.Data.begin(), c.Data.end(), 0);
    texts.emplace_back(std::string(c.Data.begin(), zero), std::string(zero + 1, c.Data.end()));
  }
  return texts;
}

// Test PNGs in any colour type and depth, written with libpng's full API.
struct TPngSpec {
  // The tests fill this struct by position, so the order of the fields matters.
  int Width = 0, Height = 0, BitDepth = 8, ColourType = PNG_COLOR_TYPE_GRAY;
  std::vector<std::vector<uint8_t>> Rows;  // packed as PNG stores them
  std::vector<png_color> Palette;
  std::vector<uint8_t> PaletteAlpha;       // tRNS for palette pictures
};

// libpng calls this for each piece of output. The vector to append to is the pointer that
// WritePngBytes registers with png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool WritePngBytes(const TPngSpec& s, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  for (auto& r : s.Rows) rows.push_back(const_cast<png_bytep>(r.data()));
  // libpng reports an error by jumping back to this point, which then returns false. The row
  // vector is built before it, and no object with a destructor is created after it, since the jump
  // would skip that destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(s.Width), png_uint_32(s.Height), s.BitDepth, s.ColourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.Palette.empty())
    png_set_PLTE(png, info, s.Palette.data(), int(s.Palette.size()));
  if (!s.PaletteAlpha.empty())
    png_set_tRNS(png, info, s.PaletteAlpha.data(), int(s.PaletteAlpha.size()), nullptr);
  // Writes the header chunks, so the size, the palette and its alpha values must all be set before
  // this call.
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<uint8_t> PngBytes(const TPngSpec& s) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(WritePngBytes(s, out));
  return out;
}

// An empty detail matches any text, so passing "" asks only for the right exception type and
// message.
void ExpectReadError(const std::vector<uint8_t>& bytes, const std::string& detail) {
  try {
    DecodePng(bytes.data(), bytes.size());
    ADD_FAILURE() << "decoded; expected " << detail;
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Error Reading File!");
    EXPECT_NE(e.Detail().find(detail), std::string::npos) << e.Detail();
  }
}

// Replaces the IHDR size and fixes its CRC, leaving the rest of the file.
std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    // Width and height are the first two IHDR fields: after 8 bytes of signature, 4 of length and
    // 4 of type they start at 16 and 20.
    png[16 + i] = uint8_t(width >> (24 - 8 * i));
    png[20 + i] = uint8_t(height >> (24 - 8 * i));
  }
  // The CRC covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12, and is stored
  // right behind them at 29. With the old CRC a file could be refused for its checksum instead of
  // its size.
  const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
  return png;
}

TEST(PngOutput, WritesGreyRowsTopFirstWithTheTextChunks) {
  // 3 x 2, the size where a bottom-up, 4-byte-padded row store shows any
  // mistake in the row order or the row start.
  TExtBitmap picture;
  picture.SetSize(3, 2);
  const uint8_t pixels[2][3] = {{1, 2, 3}, {200, 201, 202}};
  for (int y = 0; y < 2; ++y) std::memcpy(picture.ScanLine(y), pixels[y], 3);
  const std::vector<uint8_t> png = EncodeGreyPng(picture, "pass0612.wav");

  const std::vector<TChunk> chunks = Chunks(png);
  ASSERT_FALSE(chunks.empty());
  ASSERT_EQ(chunks[0].Type, "IHDR");
  // In the IHDR data the width is at offset 0, the height at 4, the bit depth at 8, the colour
  // type at 9 and the interlace method at 12.
  EXPECT_EQ(Big32(&chunks[0].Data[0]), 3u);
  EXPECT_EQ(Big32(&chunks[0].Data[4]), 2u);
  EXPECT_EQ(chunks[0].Data[8], 8);   // bit depth
  EXPECT_EQ(chunks[0].Data[9], 0);   // colour type grey
  EXPECT_EQ(chunks[0].Data[12], 0);  // not interlaced
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Software", PngSoftwareText}, {"Source", "pass0612.wav"}};
  EXPECT_EQ(TextChunks(png), expected);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check and
  // leaves the rest of the text open.
  EXPECT_EQ(std::string(PngSoftwareText).rfind("Quillmoor's PngOutput, ", 0), 0u);
  // zlib records its level class in the stream header: 1 for levels 2 .. 5.
  for (const TChunk& c : chunks)
    if (c.Type == "IDAT") {
      // The class is in the top two bits of the second stream byte; 0x5E, for example, gives 0x5E
      // >> 6 = 1. Only the first IDAT chunk begins the stream, hence the break.
      EXPECT_EQ(c.Data[1] >> 6, 1) << "not written at compression level 4";
      break;
    }

  const auto image = DecodePng(png.data(), png.size());
  ASSERT_EQ(image->Height, 2);
  EXPECT_EQ(image->BytesPerPixel, 1);
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(std::vector<uint8_t>(image->Row(y), image->Row(y) + 3),
              std::vector<uint8_t>(pixels[y], pixels[y] + 3));
}

// A false-colour picture (24-bit, blue, green, red in memory) as an RGB PNG:
// the colours read back as they were, red first.
TEST(PngOutput, WritesColourPicturesAsRgb) {
  TExtBitmap picture;
  picture.SetSize(3, 2);
  picture.SetPixelFormat(pf24bit);
  const uint8_t bgr[2][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {200, 100, 50, 0, 0, 255, 9, 99, 199}};
  for (int y = 0; y < 2; ++y) std::memcpy(picture.ScanLine(y), bgr[y], 9);
  const std::vector<uint8_t> png = EncodeColourPng(picture, "");
  const std::vector<TChunk> chunks = Chunks(png);
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks[0].Data[9], 2);  // colour type RGB
  const auto image = DecodePng(png.data(), png.size());
  ASSERT_EQ(image->BytesPerPixel, 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(image->Row(y)[3 * x + c], bgr[y][3 * x + 2 - c]) << x << "," << y << "," << c;
  EXPECT_THROW(EncodeColourPng(PatternPicture(4, 4, pf8bit), ""), EPictureError);
}

TEST(PngOutput, AnEmptySourceWritesOnlyTheSoftwareChunkAndPixelsIgnoreThePalette) {
  TExtBitmap picture = PatternPicture(17, 9, pf8bit);
  // Entry 0 of this palette is (0, 255, 0). If the writer looked colours up, pixel value 0 would
  // come out as a level such as 255 / 3 = 85 and the comparison below would fail.
  picture.SetPalette(DistinctPalette(256));
  const std::vector<uint8_t> png = EncodeGreyPng(picture, "");
  const std::vector<std::pair<std::string, std::string>> expected{{"Software", PngSoftwareText}};
  EXPECT_EQ(TextChunks(png), expected);
  TPngGraphic graphic;
  testsupport::TempDir dir;
  WriteBytes((dir / "p.png").string(), png);
  graphic.LoadFromFile((dir / "p.png").string());
  TExtBitmap back;
  back.SetSize(17, 9);
  graphic.Draw(back, 0, 0);
  EXPECT_TRUE(SamePixels(back, PatternPicture(17, 9, pf8bit)));
}

TEST(PngOutput, RefusesWhatItCannotWriteAndLeavesNoPartialFile) {
  testsupport::TempDir dir;
  const std::string name = (dir / "out.png").string();
  try {
    SavePng(name, "x", PatternPicture(2, 2, pf24bit));
    ADD_FAILURE() << "a 24-bit picture was saved";
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Can only save an 8-bit bitmap to a PNG file");
  }
  try {
    SavePng((dir / "no-such-folder" / "out.png").string(), "x", PatternPicture(2, 2, pf8bit));
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const EPictureError& e) {
    EXPECT_EQ(e.Detail(), "No such file or directory");
  }

  // libpng refuses an empty picture after the file was opened: the previous
  // file under the name stays whole and no temporary file is left.
  WriteBytes(name, {1, 2, 3});
  try {
    SavePng(name, "x", TExtBitmap());
    ADD_FAILURE() << "an empty picture was saved";
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Error Writing PNG File!");
    EXPECT_EQ(e.FileName(), name);
    EXPECT_FALSE(e.Detail().empty());
  }
  EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  SavePng(name, "x", PatternPicture(5, 4, pf8bit));
  EXPECT_EQ(TextChunks(ReadBytes(name)).size(), 2u);
}

TEST(PngImage, ReadTransformationsGiveBytesPerPixelAndInvertedAlpha) {
  {  // 1-bit grey: one byte per pixel, the two levels expanded to 0 and 255
    // The leftmost pixel is the highest bit. Ten pixels use all of the first byte and the top two
    // bits of the second, 0 and 1; the other six bits are padding.
    TPngSpec s{10, 1, 1, PNG_COLOR_TYPE_GRAY, {{0b10110000, 0b01000000}}, {}, {}};
    const std::vector<uint8_t> png = PngBytes(s);
    const auto image = DecodePng(png.data(), png.size());
    EXPECT_EQ(image->BytesPerPixel, 1);
    EXPECT_EQ(image->BitDepth, 8);
    const std::vector<uint8_t> expected{255, 0, 255, 255, 0, 0, 0, 0, 0, 255};
    EXPECT_EQ(std::vector<uint8_t>(image->Row(0), image->Row(0) + 10), expected);
  }
  {  // palette with transparency: RGBA, alpha 0 opaque
    TPngSpec s{2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}}, {}, {}};
    s.Palette = {{10, 20, 30}, {40, 50, 60}};
    // The reader turns alpha round, so that 0 means opaque: 255 becomes 0 and 64 becomes 255 - 64
    // = 191.
    s.PaletteAlpha = {255, 64};
    const std::vector<uint8_t> png = PngBytes(s);
    const auto image = DecodePng(png.data(), png.size());
    EXPECT_EQ(image->BytesPerPixel, 4);
    EXPECT_EQ(std::vector<uint8_t>(image->Row(0), image->Row(0) + 8),
              (std::vector<uint8_t>{10, 20, 30, 0, 40, 50, 60, 191}));
  }
  {  // 16-bit grey: two bytes per pixel, low byte first
    // PNG stores the high byte first, so this pixel is 0x1234. The reader swaps the bytes but
    // keeps all 16 bits.
    TPngSpec s{1, 1, 16, PNG_COLOR_TYPE_GRAY, {{0x12, 0x34}}, {}, {}};
    const std::vector<uint8_t> png = PngBytes(s);
    const auto image = DecodePng(png.data(), png.size());
    EXPECT_EQ(image->BytesPerPixel, 2);
    EXPECT_EQ(image->BitDepth, 16);
    EXPECT_EQ(image->Row(0)[0], 0x34);
    EXPECT_EQ(image->Row(0)[1], 0x12);
  }
}

TEST(PngImage, DrawingBlendsOverTheCanvasAtNaturalSize) {
  // Opaque red, fully transparent, and a quarter-opaque blue pixel.
  TPngSpec s{3, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1, 2}}, {}, {}};
  s.Palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  s.PaletteAlpha = {255, 0, 64};
  testsupport::TempDir dir;
  WriteBytes((dir / "a.png").string(), PngBytes(s));
  TPngGraphic graphic;
  graphic.LoadFromFile((dir / "a.png").string());
  EXPECT_EQ(graphic.GetWidth(), 3);

  TExtBitmap canvas;
  canvas.SetPixelFormat(pf24bit);
  canvas.SetSize(5, 2);
  for (int y = 0; y < 2; ++y)
    for (int b = 0; b < 15; ++b) canvas.ScanLine(y)[b] = 100;  // grey background
  // The three pixels land in columns 1 to 3 of row 1, so column 4 keeps the background too.
  graphic.Draw(canvas, 1, 1);
  const uint8_t* row = canvas.ScanLine(1);
  // Column 0 untouched, then red, the background, and 191/255 background + 64/255 blue.
  EXPECT_EQ((std::vector<int>(row, row + 15)),
            (std::vector<int>{100, 100, 100, 0, 0, 255, 100, 100, 100, (191 * 100 + 64 * 255) / 255,
                              74, 74, 100, 100, 100}));
  // Byte 5 is the red byte of column 1; the opaque red pixel would make it 255 if it were drawn
  // one row too high.
  EXPECT_EQ(canvas.ScanLine(0)[5], 100) << "drawn outside its rows";

  // Onto a grey picture: nearest grey levels, clipped at the edge.
  TExtBitmap grey;
  // Two columns for a picture of three: the blue pixel falls outside and must be dropped. The
  // second pixel is transparent, so its 90 stays.
  grey.SetSize(2, 1);
  grey.ScanLine(0)[0] = grey.ScanLine(0)[1] = 90;
  graphic.Draw(grey, 0, 0);
  EXPECT_EQ(grey.ScanLine(0)[0], 85);  // (255 + 0 + 0) / 3
  EXPECT_EQ(grey.ScanLine(0)[1], 90);

  TPngGraphic shared;
  // Assign hands over the same decoded image and does not make a second one, so the two compare
  // equal.
  shared.Assign(graphic);
  EXPECT_EQ(shared.Image(), graphic.Image());
  TPngGraphic none;
  // Drawing a graphic that has no image must be harmless.
  none.Draw(grey, 0, 0);
  EXPECT_TRUE(none.GetEmpty());
}

TEST(PngImage, TruncatedCorruptAndOversizedFilesAreRefused) {
  TExtBitmap picture = PatternPicture(40, 30, pf8bit);
  const std::vector<uint8_t> png = EncodeGreyPng(picture, "x");
  // Each proper beginning of the file is tried, from no bytes at all to a file that lacks only its
  // last byte, so the end of the file must be read and checked too.
  for (size_t n = 0; n < png.size(); ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> cut(png.begin(), png.begin() + std::ptrdiff_t(n));
    ExpectReadError(cut, "");
  }
  std::vector<uint8_t> flipped = png;
  flipped[png.size() / 2] ^= 0x10;  // inside the image data: a CRC or zlib error
  ExpectReadError(flipped, "");
  std::vector<uint8_t> notPng = png;
  notPng[1] = 'Q';
  ExpectReadError(notPng, "not a PNG file");
  // A text chunk claiming nearly 2 GiB: refused before libpng allocates it.
  std::vector<uint8_t> forged = png;
  // 8 signature bytes plus the 25 of the IHDR chunk.
  const size_t text = 33;  // the first chunk after the signature and IHDR
  ASSERT_EQ(std::string(forged.begin() + text + 4, forged.begin() + text + 8), "tEXt");
  // Sets the top byte of the length, making it at least 0x7A000000, about 2.05 thousand million.
  // That is still below the 2^31 that PNG allows, so only a comparison with the file size can
  // refuse it.
  forged[text] = 0x7A;
  ExpectReadError(forged, "a chunk ends beyond it");
  // Two separate checks: 200 million pixels exceed the fixed limit, whereas 25 million pass it but
  // cannot come from the compressed data of a 40 x 30 picture.
  ExpectReadError(WithDeclaredSize(png, 20000, 10000), "beyond the limit");
  ExpectReadError(WithDeclaredSize(png, 5000, 5000), "more than the file can hold");
}

TEST(PngImage, FileErrorsNameTheFile) {
  testsupport::TempDir dir;
  const std::string missing = (dir / "gone.png").string();
  TPngGraphic graphic;
  try {
    graphic.LoadFromFile(missing);
    ADD_FAILURE() << "a missing file loaded";
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Error Opening File " + missing + "!");
  }
  const std::string junk = (dir / "junk.png").string();
  // Four bytes are fewer than the 8 of the signature. The file opens, so the error is one of
  // reading: the message is general and the name is found in FileName().
  WriteBytes(junk, {1, 2, 3, 4});
  try {
    graphic.LoadFromFile(junk);
    ADD_FAILURE() << "junk loaded";
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()), "Error Reading File!");
    EXPECT_EQ(e.FileName(), junk);
  }
  // Neither failed load may leave a partly read image in the graphic.
  EXPECT_TRUE(graphic.GetEmpty());
}

}  // namespace

// Any shape up to 100 million pixels, and a strip as wide as the main
// picture as tall as twelve hours of lines make it, get past the size
// limit (to the check of what the data holds); larger sizes are refused.
TEST(PngImage, SizeLimitTakesEveryPictureTheProgramWrites) {
  const std::vector<uint8_t> png = EncodeGreyPng(PatternPicture(40, 30, pf8bit), "x");
  struct TCase {
    uint32_t width, height;
    const char* detail;
  } cases[] = {
      {10000, 10000, "more than the file can hold"},
      {2080, 172800, "more than the file can hold"},
      {2080, 172801, "beyond the limit of 100000000 pixels (or 2080 wide and 172800 rows)"},
      {2081, 48077, "beyond the limit"},
      {65535, 65535, "beyond the limit"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    ExpectReadError(WithDeclaredSize(png, c.width, c.height), c.detail);
  }
}

// A main picture taller than JPEG takes, and of more than 100 million
// pixels, reads back whole.
TEST(PngImage, TallMainPictureReadsBack) {
  TExtBitmap picture = PatternPicture(2080, 65502, pf8bit);
  const std::vector<uint8_t> png = EncodeGreyPng(picture, "x");
  const auto image = DecodePng(png.data(), png.size());
  ASSERT_EQ(image->Width, 2080);
  ASSERT_EQ(image->Height, 65502);
  for (int y : {0, 48077, 65501})
    EXPECT_TRUE(std::equal(picture.ScanLine(y), picture.ScanLine(y) + 2080, image->Row(y))) << y;
}
