// ComposeOverlay: which picture pixels the overlay's line pixels mark, with
// offsets, the northbound turn, the line switches, both pixel formats and
// the rescale to the picture's width.

#include <gtest/gtest.h>

#include <set>

#include "FakeCanvas.h"
#include "picture/BMPExtImage.h"
#include "formats/StatisticsLog.h"

namespace {

using TPoint = std::pair<int, int>;  // column, row

// One byte per pixel, so filling width bytes sets a whole row to the level. A height of 0 gives a
// picture without rows, which one test uses as failing input.
TExtBitmap GreyPicture(int width, int height, uint8_t level) {
  TExtBitmap picture;
  picture.ResetGrey();
  picture.SetSize(width, height);
  for (int y = 0; y < height; ++y) std::fill_n(picture.ScanLine(y), width, level);
  return picture;
}

// The bytes of an overlay are line indices, not shades, and 0 is the background. Points are given
// as column, row and are not range-checked, so they must lie inside the bitmap.
TExtBitmap Overlay(int width, int height, const std::vector<std::pair<TPoint, uint8_t>>& lines) {
  TExtBitmap overlay = GreyPicture(width, height, 0);
  for (const auto& [point, index] : lines) overlay.ScanLine(point.second)[point.first] = index;
  return overlay;
}

// The pixels where composite differs from picture.
std::set<TPoint> Changed(const TExtBitmap& picture, const TExtBitmap& composite) {
  std::set<TPoint> changed;
  // The picture's pixel size and dimensions serve for both bitmaps, so the composite must have the
  // same format and be at least as large. A 24-bit pixel counts as changed when one of its three
  // bytes differs.
  const int bpp = picture.BytesPerPixel();
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (!std::equal(picture.ScanLine(y) + x * bpp, picture.ScanLine(y) + (x + 1) * bpp,
                      composite.ScanLine(y) + x * bpp))
        changed.insert({x, y});
  return changed;
}

// Both kinds of line are switched on here; a test switches one off by resetting its colour. The
// vertical offset comes first, as in the Offsets member.
TOverlayDrawing Lines(int32_t vertical = 0, int32_t horizontal = 0, bool northbound = false) {
  TOverlayDrawing drawing;
  drawing.Grid = MakeColour(204, 0, 0);
  drawing.Boundary = MakeColour(255, 255, 0);
  drawing.Offsets = {vertical, horizontal};
  drawing.Northbound = northbound;
  return drawing;
}

}  // namespace

// The 8-bit composite ignores the line colours: grid and boundary pixels both take the shade that
// stands out from the picture level below them.
TEST(ComposeOverlay, AnEightBitLinePixelTakesTheContrastingShade) {
  // 160 and darker become white, 161 and brighter black.
  for (const auto& [level, marked] : std::vector<std::pair<uint8_t, uint8_t>>{
           {0, 255}, {160, 255}, {161, 0}, {255, 0}}) {
    const TExtBitmap picture = GreyPicture(4, 4, level);
    // Both pixels stay clear of row 3, because the last overlay row is not drawn.
    TExtBitmap overlay = Overlay(4, 4, {{{1, 2}, OverlayGridIndex}, {{2, 1}, OverlayBoundaryIndex}});
    TExtBitmap composite;
    ASSERT_TRUE(ComposeOverlay(picture, overlay, composite, Lines(), nullptr, nullptr));
    EXPECT_EQ(Changed(picture, composite), (std::set<TPoint>{{1, 2}, {2, 1}})) << int(level);
    EXPECT_EQ(composite.ScanLine(2)[1], marked) << int(level);
    EXPECT_EQ(composite.ScanLine(1)[2], marked) << int(level);
  }
}

TEST(ComposeOverlay, OffsetsAndTheNorthboundTurnMoveTheLines) {
  // Overlay 6 x 20 with a single grid pixel at (c, r); picture 6 x 8.
  struct TCase {
    const char* what;
    TPoint overlayPixel;
    int32_t vertical, horizontal;
    bool northbound;
    std::set<TPoint> expected;
  };
  // Southbound, an overlay pixel lands on its column less the horizontal offset and its row less
  // the vertical one. Northbound, that place is then turned by 180 degrees: (4, 5) with offsets 2
  // and 1 goes to (3, 3) and from there to (5 - 3, 7 - 3) = (2, 4). A pixel pushed past an edge is
  // dropped and does not wrap into the next row.
  const std::vector<TCase> cases = {
      {"no offsets", {2, 3}, 0, 0, false, {{2, 3}}},
      {"vertical -10: overlay row 0 on picture row 10 (off this picture)", {2, 0}, -10, 0, false, {}},
      {"vertical -3: overlay row 0 on picture row 3", {2, 0}, -3, 0, false, {{2, 3}}},
      {"vertical +5: overlay row 5 on picture row 0", {1, 5}, 5, 0, false, {{1, 0}}},
      {"horizontal 4: overlay column 4 on picture column 0", {4, 1}, 0, 4, false, {{0, 1}}},
      {"horizontal -2: overlay column 0 on picture column 2", {0, 1}, 0, -2, false, {{2, 1}}},
      {"northbound: (0, 0) on the bottom-right pixel", {0, 0}, 0, 0, true, {{5, 7}}},
      {"northbound with offsets", {4, 5}, 2, 1, true, {{5 - 3, 7 - 3}}},
      {"row beyond the picture", {2, 12}, 0, 0, false, {}},
      {"column moved off the picture", {5, 2}, 0, -1, false, {}},
      {"the overlay's last row is never drawn", {2, 19}, 14, 0, false, {}},
      {"the row before it is", {2, 18}, 14, 0, false, {{2, 4}}},
  };
  for (const TCase& c : cases) {
    // At level 100 a marked pixel turns white, so each drawn pixel shows up as a change.
    const TExtBitmap picture = GreyPicture(6, 8, 100);
    TExtBitmap overlay = Overlay(6, 20, {{c.overlayPixel, OverlayGridIndex}});
    TExtBitmap composite;
    ASSERT_TRUE(ComposeOverlay(picture, overlay, composite,
                               Lines(c.vertical, c.horizontal, c.northbound), nullptr, nullptr))
        << c.what;
    EXPECT_EQ(Changed(picture, composite), c.expected) << c.what;
  }
}

TEST(ComposeOverlay, VerticalOffsetMinusTenLeavesTheFirstTenRowsBare) {
  // Every overlay row carries a grid pixel in column 1.
  const TExtBitmap picture = GreyPicture(3, 30, 50);
  std::vector<std::pair<TPoint, uint8_t>> lines;
  for (int r = 0; r < 40; ++r) lines.push_back({{1, r}, OverlayGridIndex});
  TExtBitmap overlay = Overlay(3, 40, lines);
  TExtBitmap composite;
  ASSERT_TRUE(ComposeOverlay(picture, overlay, composite, Lines(-10), nullptr, nullptr));
  std::set<TPoint> expected;
  // Picture row y shows overlay row y + vertical, so rows 10 to 29 take overlay rows 0 to 19 and
  // nothing falls on the rows above.
  for (int y = 10; y < 30; ++y) expected.insert({1, y});
  EXPECT_EQ(Changed(picture, composite), expected);
}

TEST(ComposeOverlay, SwitchedOffLinesAreLeftAlone) {
  // The values 14 and 255 are neither line index, so they must stay undrawn whatever the switches
  // say. They lie above the overlay's last row, so that rule cannot be what hides them.
  const std::vector<std::pair<TPoint, uint8_t>> lines = {
      {{0, 0}, OverlayGridIndex}, {{1, 1}, OverlayBoundaryIndex}, {{2, 2}, 14}, {{3, 3}, 255}};
  struct TCase {
    bool grid, boundary;
    std::set<TPoint> expected;
  };
  for (const TCase& c : std::vector<TCase>{{true, true, {{0, 0}, {1, 1}}},
                                           {false, true, {{1, 1}}},
                                           {true, false, {{0, 0}}},
                                           {false, false, {}}}) {
    const TExtBitmap picture = GreyPicture(4, 5, 10);
    TExtBitmap overlay = Overlay(4, 5, lines);
    TOverlayDrawing drawing = Lines();
    // An empty colour switches that kind of line off, although its pixels are still in the
    // overlay.
    if (!c.grid) drawing.Grid.reset();
    if (!c.boundary) drawing.Boundary.reset();
    TExtBitmap composite;
    ASSERT_TRUE(ComposeOverlay(picture, overlay, composite, drawing, nullptr, nullptr));
    EXPECT_EQ(Changed(picture, composite), c.expected) << c.grid << c.boundary;
  }
}

TEST(ComposeOverlay, ATwentyFourBitPictureTakesTheLineColours) {
  TExtBitmap picture = GreyPicture(5, 5, 90);
  picture.SetPixelFormat(pf24bit);
  // The overlay is one row taller than the picture, since its last row is not drawn and the
  // boundary pixel sits in picture row 4.
  TExtBitmap overlay = Overlay(5, 6, {{{1, 1}, OverlayGridIndex}, {{3, 4}, OverlayBoundaryIndex}});
  TExtBitmap composite;
  // The composite keeps the format it is given, and a 24-bit picture needs a 24-bit composite;
  // with an 8-bit one the call returns false.
  composite.SetPixelFormat(pf24bit);
  TOverlayDrawing drawing = Lines();
  // Three different values per colour make swapped channels visible.
  drawing.Grid = MakeColour(204, 1, 2);
  drawing.Boundary = MakeColour(255, 254, 3);
  ASSERT_TRUE(ComposeOverlay(picture, overlay, composite, drawing, nullptr, nullptr));
  EXPECT_EQ(Changed(picture, composite), (std::set<TPoint>{{1, 1}, {3, 4}}));
  const uint8_t* grid = composite.ScanLine(1) + 3;  // blue, green, red
  EXPECT_EQ((std::vector<int>{grid[0], grid[1], grid[2]}), (std::vector<int>{2, 1, 204}));
  // Column 3 starts at byte 9, three bytes to a pixel.
  const uint8_t* boundary = composite.ScanLine(4) + 9;
  EXPECT_EQ((std::vector<int>{boundary[0], boundary[1], boundary[2]}),
            (std::vector<int>{3, 254, 255}));
}

TEST(ComposeOverlay, AnOverlayOfAnotherWidthIsRescaledOnceAndLogged) {
  // 4 columns stretched to 8: overlay column c covers picture columns 2c, 2c + 1.
  const TExtBitmap picture = GreyPicture(8, 3, 0);
  // The boundary pixel is in row 2, the last of the four overlay rows that is drawn. Rescaling
  // changes the width alone, so the rows stay where they are.
  TExtBitmap overlay = Overlay(4, 4, {{{1, 0}, OverlayGridIndex}, {{3, 2}, OverlayBoundaryIndex}});
  TStatisticsLines log;
  TExtBitmap composite;
  ASSERT_TRUE(ComposeOverlay(picture, overlay, composite, Lines(), &log, nullptr));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Rescaling overlay from 4 pixels to 8 pixels wide"}));
  EXPECT_EQ(Changed(picture, composite), (std::set<TPoint>{{2, 0}, {3, 0}, {6, 2}, {7, 2}}));
  EXPECT_EQ(overlay.Width(), 8) << "the overlay itself is replaced by the stretched copy";
  EXPECT_EQ(overlay.Height(), 4);
  EXPECT_EQ(overlay.PixelFormat(), pf8bit);

  // Shrinking back picks every other column: the indices survive intact.
  const TExtBitmap narrow = GreyPicture(4, 3, 0);
  // The overlay is still 8 wide from the first call, so this one rescales it again and logs a
  // second line. Blended values would no longer equal a line index, and the lines would be lost.
  ASSERT_TRUE(ComposeOverlay(narrow, overlay, composite, Lines(), &log, nullptr));
  EXPECT_EQ(Changed(narrow, composite), (std::set<TPoint>{{1, 0}, {3, 2}}));
  ASSERT_TRUE(ComposeOverlay(narrow, overlay, composite, Lines(), &log, nullptr));
  EXPECT_EQ(log.Lines().size(), 2u) << "an overlay already at the width is not rescaled again";
}

TEST(ComposeOverlay, MismatchedFormatsOrAColourOverlayGiveAPlainCopy) {
  TExtBitmap grey = GreyPicture(4, 4, 100);
  // The colour picture is made from the grey one, so its copy in an 8-bit composite can be
  // compared with grey directly.
  TExtBitmap colour = grey;
  colour.SetPixelFormat(pf24bit);
  TExtBitmap greyOverlay = Overlay(4, 4, {{{1, 1}, OverlayGridIndex}});
  TExtBitmap colourOverlay = greyOverlay;
  colourOverlay.SetPixelFormat(pf24bit);
  TFakeCanvasProvider canvases;
  TOverlayDrawing drawing = Lines();
  drawing.Caption = "caption";
  // The caption has a visible place, so the empty drawing record below is due to the failed
  // composite and not to a hidden caption.
  drawing.Place = cpTopLeft;

  TExtBitmap composite;  // 8-bit
  EXPECT_FALSE(ComposeOverlay(colour, greyOverlay, composite, drawing, nullptr, &canvases));
  EXPECT_EQ(composite.PixelFormat(), pf8bit);
  EXPECT_TRUE(Changed(grey, composite).empty()) << "a plain copy in the composite's format";

  EXPECT_FALSE(ComposeOverlay(grey, colourOverlay, composite, drawing, nullptr, &canvases));
  EXPECT_TRUE(Changed(grey, composite).empty());
  EXPECT_TRUE(canvases.drawn.empty()) << "no caption on a failed composite";

  const TExtBitmap empty = GreyPicture(4, 0, 0);
  EXPECT_FALSE(ComposeOverlay(empty, greyOverlay, composite, drawing, nullptr, &canvases));
}

TEST(ComposeOverlay, AnEmptyOverlayGivesTheCaptionAlone) {
  const TExtBitmap picture = GreyPicture(300, 100, 20);
  // An overlay without a size means no lines to draw and is not an error, unlike a colour overlay.
  TExtBitmap overlay;
  TFakeCanvasProvider canvases;
  TOverlayDrawing drawing = Lines();
  drawing.Caption = "Pass 0612";
  drawing.Place = cpBottomCentre;
  TExtBitmap composite;
  ASSERT_TRUE(ComposeOverlay(picture, overlay, composite, drawing, nullptr, &canvases));
  EXPECT_EQ(canvases.pictures, (std::vector<std::pair<int, int>>{{300, 100}}));
  ASSERT_EQ(canvases.drawn.size(), 17u);
  // The last drawing call is at (104, 78): centred in the width and held 2 pixels off the bottom.
  EXPECT_EQ(canvases.drawn.back().X, (300 - 2 - 90) / 2);
  EXPECT_EQ(canvases.drawn.back().Y, 100 - 2 - 20);
  EXPECT_TRUE(Changed(picture, composite).empty()) << "the fake canvas draws no pixels";

  // With the caption hidden the composite is the plain copy.
  canvases.drawn.clear();
  // The record of drawing calls was cleared first, as it would still hold those of the call
  // before. Hiding the caption is still a success.
  drawing.Place = cpHide;
  ASSERT_TRUE(ComposeOverlay(picture, overlay, composite, drawing, nullptr, &canvases));
  EXPECT_TRUE(canvases.drawn.empty());
}

TEST(OverlayOffsets, ResetPutsTheMinuteRowsOnTheMarkers) {
  struct TCase {
    int32_t marker, firstClean;
    TOverlayOffsets expected;
  };
  // The vertical offset is 122 less the marker, brought into 1 to 120 by taking off 120, plus the
  // first clean row. Marker 50 gives 72, marker 0 gives 122 and so 2, marker 2 stays at 120, and a
  // first clean row of 17 turns 72 into 89. The horizontal offset is 4 throughout.
  for (const TCase& c : std::vector<TCase>{{50, 0, {72, 4}},
                                           {0, 0, {2, 4}},
                                           {1, 0, {1, 4}},
                                           {2, 0, {120, 4}},
                                           {119, 0, {3, 4}},
                                           {50, 17, {89, 4}}}) {
    EXPECT_EQ(ResetOverlayOffsets(c.marker, c.firstClean), c.expected)
        << c.marker << " " << c.firstClean;
  }
}

TEST(OverlayOffsets, StepsChangeSignForANorthboundPass) {
  struct TCase {
    TOverlayStep step;
    TOverlayOffsets south, north;  // from (100, 10)
  };
  // Offsets are subtracted from overlay positions, so a step left adds one to the horizontal
  // offset. The northbound turn reverses both directions on the picture, hence the opposite signs.
  // A minute is 120 rows, and the result may go below zero: 100 - 120 = -20.
  for (const TCase& c : std::vector<TCase>{{osLeft, {100, 11}, {100, 9}},
                                           {osRight, {100, 9}, {100, 11}},
                                           {osUp, {101, 10}, {99, 10}},
                                           {osDown, {99, 10}, {101, 10}},
                                           {osMinuteUp, {220, 10}, {-20, 10}},
                                           {osMinuteDown, {-20, 10}, {220, 10}}}) {
    EXPECT_EQ(StepOverlay({100, 10}, c.step, false), c.south) << int(c.step);
    EXPECT_EQ(StepOverlay({100, 10}, c.step, true), c.north) << int(c.step);
  }
}
