// Where DrawCaption puts each line of the caption, with a fake canvas of
// fixed character widths.

#include <gtest/gtest.h>

#include "FakeCanvas.h"

namespace {

// LinePlaces tells the final draws from the shadow by colour alone, so this colour must differ
// from CaptionShadowColour. If they were equal, each line would yield 17 places instead of one.
TCaptionFont Font() {
  TCaptionFont font;
  font.Name = "DejaVu Sans";
  font.Colour = MakeColour(0, 255, 255);
  return font;
}

// The position of each line's final draw, in the font's colour.
std::vector<std::pair<int, int>> LinePlaces(const TFakeCanvas& canvas, TColour colour) {
  std::vector<std::pair<int, int>> places;
  for (const TTextDrawn& d : canvas.drawn)
    if (d.Colour == colour) places.emplace_back(d.X, d.Y);
  return places;
}

}  // namespace

TEST(Caption, LinesSplitAtEveryKindOfLineBreak) {
  // A "\r\n" pair counts as one break, not two. A break at the end opens no further line, two
  // breaks in a row keep the blank line between them, and empty text gives no lines.
  EXPECT_EQ(CaptionLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(CaptionLines("one\r\ntwo\r\n"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(CaptionLines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(CaptionLines("").empty());
}

TEST(Caption, EachPlacePutsTheLinesWhereTheRulesSay) {
  // A 300 x 200 canvas; lines "x" * 10 (100 px) and "x" * 4 (40 px), 20 px high.
  const std::string text = std::string(10, 'x') + "\r\n" + std::string(4, 'x');
  struct TCase {
    int32_t place;
    std::vector<std::pair<int, int>> expected;
  };
  // The left and right margin is 30, a tenth of the width. Centred lines ignore it: (300 - 2 -
  // 100) / 2 = 99 and (300 - 2 - 40) / 2 = 129. At the bottom the whole block is placed, so two
  // lines of 20 start at 200 - 2 - 40 = 158 and the second is at 178.
  const std::vector<TCase> cases = {
      {cpTopLeft, {{30, 1}, {30, 21}}},
      {cpTopCentre, {{99, 1}, {129, 21}}},
      {cpTopRight, {{300 - 2 - 100 - 30, 1}, {300 - 2 - 40 - 30, 21}}},
      {cpBottomLeft, {{30, 200 - 2 - 40}, {30, 200 - 2 - 20}}},
      {cpBottomCentre, {{99, 158}, {129, 178}}},
      {cpBottomRight, {{168, 158}, {228, 178}}},
  };
  for (const TCase& c : cases) {
    TFakeCanvas canvas;
    DrawCaption(canvas, 300, 200, Font(), text, c.place);
    // The places come in drawing order, so this also checks that the lines are drawn from top to
    // bottom.
    EXPECT_EQ(LinePlaces(canvas, Font().Colour), c.expected) << "place " << c.place;
  }
}

TEST(Caption, OneLineAtBottomCentreOfA300PixelPicture) {
  TFakeCanvas canvas;
  DrawCaption(canvas, 300, 120, Font(), std::string(10, 'x'), cpBottomCentre);
  EXPECT_EQ(LinePlaces(canvas, Font().Colour),
            (std::vector<std::pair<int, int>>{{99, 120 - 2 - TFakeCanvas::LineHeight}}));
}

TEST(Caption, ThreeLinesAtTopLeftStartAtRowOne) {
  TFakeCanvas canvas;
  DrawCaption(canvas, 640, 480, Font(), "NOAA 14\r\n2026 Dec 22\r\n10:14", cpTopLeft);
  // The margin follows the width, 64 of 640, and the rows step by the line height of 20.
  EXPECT_EQ(LinePlaces(canvas, Font().Colour),
            (std::vector<std::pair<int, int>>{{64, 1}, {64, 21}, {64, 41}}));
}

TEST(Caption, EveryLineHasSixteenShadowDrawsAroundItThenOneInColour) {
  TFakeCanvas canvas;
  // Starting opaque lets the Transparent flag of each draw show that DrawCaption switched the
  // brush itself.
  canvas.transparent = false;
  DrawCaption(canvas, 300, 200, Font(), "ab\ncd", cpTopLeft);
  ASSERT_EQ(canvas.drawn.size(), 2u * 17u);
  for (int line = 0; line < 2; ++line) {
    const int x = 30, y = 1 + 20 * line;
    std::vector<std::pair<int, int>> shadow;
    for (int k = 0; k < 16; ++k) {
      const TTextDrawn& d = canvas.drawn[size_t(line * 17 + k)];
      EXPECT_EQ(d.Colour, CaptionShadowColour);
      EXPECT_TRUE(d.Transparent);
      shadow.emplace_back(d.X - x, d.Y - y);
    }
    // The offsets run from -1 to 2 both ways, 4 x 4 = 16 draws, so the shadow reaches further
    // right and down than left and up. The column offset is the outer loop, and the comparison
    // depends on that order.
    std::vector<std::pair<int, int>> around;
    for (int i = -1; i <= 2; ++i)
      for (int j = -1; j <= 2; ++j) around.emplace_back(i, j);
    EXPECT_EQ(shadow, around);
    // The coloured draw has to be the last of the 17, because the shadow also covers offset (0, 0)
    // and would otherwise hide the text.
    const TTextDrawn& last = canvas.drawn[size_t(line * 17 + 16)];
    EXPECT_EQ(last.Colour, Font().Colour);
    EXPECT_EQ(std::make_pair(last.X, last.Y), std::make_pair(x, y));
    EXPECT_EQ(last.Text, line == 0 ? "ab" : "cd");
  }
  EXPECT_FALSE(canvas.transparent) << "the brush style is restored";
  EXPECT_EQ(canvas.fonts, (std::vector<std::string>{"DejaVu Sans"}));
}

TEST(Caption, NothingIsDrawnWithoutTextPlaceOrRoom) {
  struct TCase {
    const char* what;
    int width, height;
    std::string text;
    int32_t place;
  };
  // A place number outside the known ones is treated like cpHide and does not fall back to some
  // corner.
  const std::vector<TCase> cases = {
      {"empty text", 300, 200, "", cpTopLeft},
      {"hidden", 300, 200, "caption", cpHide},
      {"unknown place", 300, 200, "caption", 7},
      {"no width", 0, 200, "caption", cpTopLeft},
      {"no height", 300, 0, "caption", cpTopLeft},
      {"only line breaks", 300, 200, "\r\n\r\n", cpTopLeft},  // lines of no width
  };
  for (const TCase& c : cases) {
    TFakeCanvas canvas;
    DrawCaption(canvas, c.width, c.height, Font(), c.text, c.place);
    EXPECT_TRUE(canvas.drawn.empty()) << c.what;
    EXPECT_FALSE(canvas.transparent) << c.what;
  }
}
