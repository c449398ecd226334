/*
 * Checks the in-memory picture class: its starting state, resizing, changes of pixel format and
 * palette, the exchange with IPL images, the half-turn and the quorum conversion. Most tests build
 * a picture with a known pixel formula, keep a copy of it, apply one operation and compare the
 * bytes through ScanLine or SamePixels. Refused calls go through ExpectInvalidOperation, which
 * compares the whole message text. Tests of how an operation affects the modified flag clear it
 * first, because building the picture may already have set it.
 */
#include <gtest/gtest.h>

#include <random>

#include "picture/BMPExtImage.h"
#include "picture/PictureTestHelpers.h"
#include "vendor/ipl/ipl.h"

using namespace picturetest;

namespace {

// IPL_IMAGE_ALL releases the header and the pixel data together. unique_ptr skips the deleter for
// a null pointer, so a null result of MakeIPL can be held as well.
struct TIplDeleter {
  void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using TIplPtr = std::unique_ptr<IplImage, TIplDeleter>;

// ADD_FAILURE does not stop the test, so the checks after a missing error still run. An exception
// of another type is not caught here and fails the whole test.
template <typename F>
void ExpectInvalidOperation(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error; expected " << message;
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(ExtBitmap, StartsEmptyEightBitWithTheGreyRamp) {
  TExtBitmap picture;
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(picture.PixelFormat(), pf8bit);
  EXPECT_TRUE(picture.HasGreyPalette());
  EXPECT_EQ(picture.PaletteEntry(200), (TPaletteEntry{200, 200, 200}));
  EXPECT_FALSE(picture.Modified());
}

TEST(ExtBitmap, ResizingKeepsTheSharedCornerAndClearsNewPixels) {
  for (TPixelFormat format : {pf8bit, pf24bit}) {
    const TExtBitmap original = PatternPicture(5, 4, format);
    TExtBitmap picture = original;
    // Narrower and taller in one call: columns 0 to 2 of rows 0 to 3 must survive, while rows 4
    // and 5 must read as zero.
    picture.SetSize(3, 6);
    const int bpp = picture.BytesPerPixel();
    for (int y = 0; y < 6; ++y)
      for (int b = 0; b < 3 * bpp; ++b)
        EXPECT_EQ(picture.ScanLine(y)[b], y < 4 ? original.ScanLine(y)[b] : 0) << y << "," << b;
    // Dropping the last row, as the picture path does with an odd row count.
    picture = original;
    // PatternPicture computes a pixel from x and y and not from the height, so the first three
    // rows of the 5 x 4 picture equal a fresh 5 x 3 one.
    picture.SetHeight(3);
    EXPECT_TRUE(SamePixels(picture, PatternPicture(5, 3, format)));
  }
  TExtBitmap picture;
  ExpectInvalidOperation([&] { picture.SetSize(-1, 2); }, "Invalid picture size -1 x 2");
  // The refused resize left the picture without rows, so the highest index in the message is 0 - 1
  // = -1.
  ExpectInvalidOperation([&] { picture.ScanLine(0); }, "Scan line index 0 out of range 0 .. -1");
}

TEST(ExtBitmap, PixelFormatConversionGoesThroughThePaletteAndBackToGrey) {
  TExtBitmap picture;
  picture.SetSize(2, 1);
  picture.SetPalette(std::vector<TPaletteEntry>{{10, 20, 30}, {200, 100, 0}});
  picture.ScanLine(0)[0] = 0;
  picture.ScanLine(0)[1] = 1;
  // Each index is replaced by the colour it selects, and the palette goes away with the 8-bit
  // format.
  picture.SetPixelFormat(pf24bit);
  EXPECT_EQ(picture.PaletteCount(), 0);
  const uint8_t* row = picture.ScanLine(0);
  EXPECT_EQ((std::vector<int>{row[0], row[1], row[2], row[3], row[4], row[5]}),
            (std::vector<int>{30, 20, 10, 0, 100, 200}));  // blue, green, red
  // The way back stores the mean of the three channels and installs the grey ramp; the two-entry
  // palette does not return. The second pixel becomes (200 + 100 + 0) / 3 = 100.
  picture.SetPixelFormat(pf8bit);
  EXPECT_TRUE(picture.HasGreyPalette());
  EXPECT_EQ(picture.ScanLine(0)[0], 20);  // (10 + 20 + 30) / 3
  EXPECT_EQ(picture.ScanLine(0)[1], 100);
}

TEST(ExtBitmap, SetGreyPaletteOnlyChangesOtherPalettes) {
  TExtBitmap picture;
  picture.SetModified(false);
  picture.SetGreyPalette();
  EXPECT_FALSE(picture.Modified()) << "an existing grey ramp was reinstalled";
  for (int count : {256, 224, 1}) {
    std::vector<TPaletteEntry> palette = DistinctPalette(count);
    // A palette of full length that is black except for entry 5. Its entry 0 equals that of a grey
    // ramp, so neither the length nor the first entry is enough to recognise one.
    if (count == 256) palette = std::vector<TPaletteEntry>(256), palette[5] = {1, 2, 3};
    picture.SetPalette(palette);
    picture.SetModified(false);
    picture.SetGreyPalette();
    EXPECT_TRUE(picture.Modified()) << count;
    EXPECT_TRUE(picture.HasGreyPalette()) << count;
  }
  // A 24-bit picture has no palette to replace, so the call must change neither the format nor the
  // flag.
  TExtBitmap colour = PatternPicture(2, 2, pf24bit);
  colour.SetModified(false);
  colour.SetGreyPalette();
  EXPECT_FALSE(colour.Modified());
  EXPECT_EQ(colour.PixelFormat(), pf24bit);
}

TEST(ExtBitmap, ResetGreyGivesAnEmptyGreyPicture) {
  TExtBitmap picture = PatternPicture(4, 4, pf24bit);
  picture.ResetGrey();
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(picture.Width(), 0);
  EXPECT_EQ(picture.PixelFormat(), pf8bit);
  EXPECT_TRUE(picture.HasGreyPalette());
}

TEST(ExtBitmap, MakeIplAndLoadFromIplCarryThePixels) {
  // Width 13 leaves padding in every 8-byte-aligned image row.
  const TExtBitmap picture = PatternPicture(13, 5, pf8bit);
  TIplPtr image(picture.MakeIPL());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 13);
  EXPECT_EQ(image->height, 5);
  // Rows start widthStep bytes apart, so pixel (x, y) is at y * widthStep + x. Stepping by the
  // width would run into the padding from row 1 on.
  EXPECT_GE(image->widthStep, 13);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x)
      EXPECT_EQ(image->imageData[y * image->widthStep + x], picture.ScanLine(y)[x]);

  // The target differs in size and format, so the load has to replace both.
  TExtBitmap back = PatternPicture(2, 9, pf24bit);
  back.LoadFromIPL(image.get());
  EXPECT_TRUE(SamePixels(back, picture));
  // A null image leaves the picture as it was.
  back.LoadFromIPL(nullptr);
  EXPECT_TRUE(SamePixels(back, picture));

  TExtBitmap empty;
  EXPECT_EQ(empty.MakeIPL(), nullptr);
  // A height without a width still holds no pixels, so it gives null like a picture never sized.
  empty.SetSize(0, 4);
  EXPECT_EQ(empty.MakeIPL(), nullptr);
  const TExtBitmap colour = PatternPicture(2, 2, pf24bit);
  ExpectInvalidOperation([&] { TIplPtr(colour.MakeIPL()); },
                         "Error: MakeIPL called without 8-bit pixels.");
}

TEST(ExtBitmap, Rotate180MatchesTheLibraryMirrorAboutBothAxes) {
  // The fixed seed repeats the same sizes in each run, so a failing size can be reproduced.
  std::mt19937 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    const int w = 1 + int(random() % 40), h = 1 + int(random() % 30);
    TExtBitmap picture = PatternPicture(w, h, pf8bit, trial);
    TIplPtr source(picture.MakeIPL());
    // The clone only provides a target of the same size and layout; the mirror call overwrites its
    // pixels.
    TIplPtr mirrored(iplCloneImage(source.get()));
    iplMirror(source.get(), mirrored.get(), -1);
    TExtBitmap expected;
    expected.LoadFromIPL(mirrored.get());
    picture.SetModified(false);
    picture.Rotate180();
    EXPECT_TRUE(SamePixels(picture, expected)) << w << " x " << h;
    EXPECT_TRUE(picture.Modified());
  }
  // A check that does not rest on the library: pixel (0, 0) of a 3 x 3 picture must end at (2, 2).
  TExtBitmap three = PatternPicture(3, 3, pf8bit);
  const uint8_t corner = three.ScanLine(0)[0];
  three.Rotate180();
  EXPECT_EQ(three.ScanLine(2)[2], corner);
  TExtBitmap colour = PatternPicture(3, 3, pf24bit);
  ExpectInvalidOperation([&] { colour.Rotate180(); },
                         "Error: Rotate180 called without 8-bit pixels.");
}

TEST(ExtBitmap, QuorumPicturesAreShiftedByHalfALinePlusThirtySixPixelsThenTurned) {
  TExtBitmap picture;
  picture.SetSize(2080, 3);
  // Levels repeat only every 251 columns and rows are offset by 50, so a shift that is off by a
  // few columns or a swapped row shows up.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2080; ++x) picture.ScanLine(y)[x] = uint8_t((x + 50 * y) % 251);
  const TExtBitmap original = picture;
  ConvertQuorumPicture(picture);
  // Before the turn pixel i of row y is source pixel (i + 1076) mod 2080; the
  // turn puts it at column 2079 - i of row 2 - y.
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 2080; i += 97)
      EXPECT_EQ(picture.ScanLine(2 - y)[2079 - i], original.ScanLine(y)[(i + 1076) % 2080]);
  EXPECT_EQ(picture.ScanLine(2)[2079], original.ScanLine(0)[1076]);

  // Narrower pictures scale the shift: 100 columns give 100 * 36 / 2080 + 50 = 51.
  TExtBitmap narrow = PatternPicture(100, 1, pf8bit);
  const TExtBitmap narrowOriginal = narrow;
  ConvertQuorumPicture(narrow);
  // The shift brings source column 51 to column 0 and the turn moves it on to column 99; with a
  // single row the row index stays 0.
  EXPECT_EQ(narrow.ScanLine(0)[99], narrowOriginal.ScanLine(0)[51]);

  // Where Rotate180 throws for 24-bit pixels, the conversion returns quietly and changes nothing.
  // The loop variable is a copy because the elements of a braced list are const.
  for (TExtBitmap untouched : {PatternPicture(8, 2, pf24bit), TExtBitmap()}) {
    const TExtBitmap before = untouched;
    ConvertQuorumPicture(untouched);
    EXPECT_TRUE(SamePixels(untouched, before));
  }
}

}  // namespace
