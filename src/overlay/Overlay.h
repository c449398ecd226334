#pragma once

// Drawing the tracker's overlay over a finished picture: the grid and
// boundary pixels of the overlay bitmap are marked on a copy of the picture
// (the composite) and the caption is written in one of six places.
//
// Text needs the platform's fonts, so the caption is drawn through a small
// canvas interface: the program implements it with Qt, tests with a fake
// that records what is drawn where.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/OverlayOptions.h"

class TExtBitmap;
class TStatisticsLog;

// Overlay bitmap indices that mark a line; every other index is no line.
constexpr uint8_t OverlayGridIndex = 13;
constexpr uint8_t OverlayBoundaryIndex = 15;

// The caption's shadow colour (red, green and blue 51).
constexpr TColour CaptionShadowColour = 3355443;

// Text drawing on one picture.
class TCaptionCanvas {
public:
  virtual ~TCaptionCanvas() = default;
  virtual void SetFont(const TCaptionFont& font) = 0;
  // In pixels, with the current font.
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;
  // Whether text is drawn without filling its background; returns the
  // previous setting.
  virtual bool SetBrushTransparent(bool transparent) = 0;
  // (x, y): the top-left corner of the text; colour as the settings store it.
  virtual void TextOut(int x, int y, const std::string& text, TColour colour) = 0;
};

// Opens a canvas on a picture (8-bit grey or 24-bit); what is drawn reaches
// the picture's pixels at the latest when the canvas is destroyed.
class TCaptionCanvasProvider {
public:
  virtual ~TCaptionCanvasProvider() = default;
  virtual std::unique_ptr<TCaptionCanvas> CanvasFor(TExtBitmap& picture) = 0;
};

// The caption's lines: split at CR LF, LF or CR; a final line break ends the
// last line rather than starting an empty one.
std::vector<std::string> CaptionLines(const std::string& text);

// Writes the caption at place (TCaptionPlace) on a canvas of width x height
// pixels: every line first 16 times in the shadow colour around its place,
// then once in the font's colour. Nothing for an empty text, place 0
// ("Hide") or an empty canvas.
void DrawCaption(TCaptionCanvas& canvas, int width, int height, const TCaptionFont& font,
                 const std::string& text, int32_t place);

// Replaces the overlay by a copy stretched (nearest pixel) to width columns,
// keeping its height and its indices.
void RescaleOverlay(TExtBitmap& overlay, int width);

// What ComposeOverlay draws besides the picture.
struct TOverlayDrawing {
  TCaptionFont Font;
  int32_t Place = cpHide;           // TCaptionPlace
  std::string Caption;
  std::optional<TColour> Grid;      // none: index 13 pixels are left alone
  std::optional<TColour> Boundary;  // none: index 15 pixels are left alone
  bool Northbound = false;          // the overlay is turned by 180 degrees like the picture
  TOverlayOffsets Offsets;
};

// Makes composite a copy of picture (in the composite's own pixel format)
// with the overlay's lines and the caption. An 8-bit composite marks a line pixel 255 where the picture is 160
// or darker and 0 elsewhere (the contrasting shade); a 24-bit composite takes
// the line's colour. An overlay of another width is first rescaled to the
// picture's width in place (logged to log when given). An empty overlay
// gives the caption alone. False when the picture is empty (composite
// untouched), or when the formats of picture and composite differ or the
// overlay is not 8-bit (composite a plain copy, without caption). canvases may be null: then
// no caption is drawn.
bool ComposeOverlay(const TExtBitmap& picture, TExtBitmap& overlay, TExtBitmap& composite,
                    const TOverlayDrawing& drawing, TStatisticsLog* log,
                    TCaptionCanvasProvider* canvases);
