#pragma once

// A caption canvas that draws nothing and records every call: each
// character is 10 pixels wide and every line 20 pixels high.

#include <memory>
#include <string>
#include <vector>

#include "overlay/Overlay.h"

struct TTextDrawn {
  int X = 0;
  int Y = 0;
  std::string Text;
  TColour Colour = 0;
  bool Transparent = false;
};

class TFakeCanvas : public TCaptionCanvas {
public:
  static constexpr int CharWidth = 10;
  static constexpr int LineHeight = 20;

  std::vector<TTextDrawn> drawn;
  std::vector<std::string> fonts;  // name of each SetFont
  bool transparent = false;

  void SetFont(const TCaptionFont& font) override { fonts.push_back(font.Name); }
  int TextWidth(const std::string& text) override { return CharWidth * int(text.size()); }
  int TextHeight(const std::string& text) override { return text.empty() ? 0 : LineHeight; }
  bool SetBrushTransparent(bool t) override {
    const bool previous = transparent;
    transparent = t;
    return previous;
  }
  void TextOut(int x, int y, const std::string& text, TColour colour) override {
    drawn.push_back({x, y, text, colour, transparent});
  }
};

// Hands out canvases that record into one shared list, noting the size of
// the picture each was opened on.
class TFakeCanvasProvider : public TCaptionCanvasProvider {
public:
  std::vector<TTextDrawn> drawn;
  std::vector<std::pair<int, int>> pictures;  // width, height

  std::unique_ptr<TCaptionCanvas> CanvasFor(TExtBitmap& picture) override;
};
