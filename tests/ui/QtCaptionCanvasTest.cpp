// Captions drawn with Qt land on the picture's own pixels, inside the box
// the caption rules give, in the text colour with the grey shadow around it.

#include <gtest/gtest.h>

#include "picture/BMPExtImage.h"
#include "ui/QtCaptionCanvas.h"

namespace {

TCaptionFont CaptionFont() {
  TCaptionFont font;
  font.Name = "DejaVu Sans";
  font.Size = 16;
  font.Colour = MakeColour(0, 255, 255);
  return font;
}

struct TBox {
  // The edges start inverted so that the first Add sets all four: Add(5, 7) gives 5, 7, 5, 7.
  // Without any Add, right stays below left. All edges are inclusive.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  void Add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

}  // namespace

TEST(QtCaptionCanvas, AGreyCaptionLandsInItsBoxInTextAndShadowGrey) {
  TExtBitmap picture;
  picture.ResetGrey();
  picture.SetSize(300, 100);  // black
  TQtCaptionCanvasProvider provider;
  int width = 0, lineHeight = 0;
  {
    // The inner block destroys the canvas before the pixels are read, as canvas.reset() does in
    // the colour test.
    auto canvas = provider.CanvasFor(picture);
    ASSERT_TRUE(canvas);
    canvas->SetFont(CaptionFont());
    width = canvas->TextWidth("Orbitview 0612");
    lineHeight = canvas->TextHeight("Cy");
    ASSERT_GT(width, 50) << "no font: install fonts-dejavu-core";
    ASSERT_GT(lineHeight, 10);
    DrawCaption(*canvas, 300, 100, CaptionFont(), "Orbitview 0612", cpBottomCentre);
  }
  // The expected text corner, 2 pixels being kept free: a text 120 wide and 20 high starts at (298
  // - 120) / 2 = 89 and 98 - 20 = 78.
  const int x = (300 - 2 - width) / 2, y = 100 - 2 - lineHeight;
  TBox box;
  int text = 0, shadow = 0;
  for (int row = 0; row < 100; ++row)
    for (int col = 0; col < 300; ++col) {
      const uint8_t v = picture.ScanLine(row)[col];
      if (v == 0) continue;
      // Any non-black pixel widens the box, smoothed glyph edges included, while the two counts
      // take exact greys only.
      box.Add(col, row);
      text += v == NearestGrey(0, 255, 255);
      shadow += v == 51;
    }
  EXPECT_GT(text, 20);
  EXPECT_GT(shadow, 20);
  // The shadow reaches one pixel left and above and two right and below.
  EXPECT_GE(box.left, x - 1);
  EXPECT_LE(box.right, x + width + 2);
  EXPECT_GE(box.top, y - 1);
  EXPECT_LE(box.bottom, y + lineHeight + 2);
  // The opposite limits: the caption must also fill its box. With x = 89 and a width of 120, left
  // may be 88 to 93 and right 202 to 211.
  EXPECT_LT(box.left, x + 5);
  EXPECT_GT(box.right, x + width - 8);
}

TEST(QtCaptionCanvas, AColourCaptionTakesTheFontColour) {
  TExtBitmap picture;
  picture.ResetGrey();
  picture.SetSize(200, 60);
  picture.SetPixelFormat(pf24bit);
  TQtCaptionCanvasProvider provider;
  auto canvas = provider.CanvasFor(picture);
  ASSERT_TRUE(canvas);
  DrawCaption(*canvas, 200, 60, CaptionFont(), "NOAA", cpTopLeft);
  canvas.reset();
  int cyan = 0, outside = 0;
  for (int row = 0; row < 60; ++row)
    for (int col = 0; col < 200; ++col) {
      const uint8_t* p = picture.ScanLine(row) + 3 * col;  // blue, green, red
      cyan += p[0] == 255 && p[1] == 255 && p[2] == 0;
      // 200 / 10 - 1 = 19, so columns 0 to 18 must stay black. Column 19 is left to the shadow,
      // one pixel left of text starting at 20.
      outside += (p[0] || p[1] || p[2]) && col < 200 / 10 - 1;
    }
  EXPECT_GT(cyan, 20);
  EXPECT_EQ(outside, 0) << "place 1 starts at a tenth of the width";
}

TEST(QtCaptionCanvas, NoCanvasOnAnEmptyPicture) {
  TExtBitmap picture;
  TQtCaptionCanvasProvider provider;
  EXPECT_FALSE(provider.CanvasFor(picture));
}
