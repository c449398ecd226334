/*
 * Merges an overlay bitmap's lines and a caption into a copy of a picture. ComposeOverlay copies
 * the picture, brings the overlay to the picture's width, marks line pixels through one
 * TLineMarker per line kind and writes the caption last, so it lies over the lines. Rescaling
 * changes the caller's overlay, so a later call with a picture of the same width finds it ready.
 * The caption is split, measured and placed by DrawCaption on whatever canvas the provider opens.
 */
#include "overlay/Overlay.h"

#include <algorithm>
#include <cstdio>

#include "picture/BMPExtImage.h"
#include "formats/StatisticsLog.h"

// Blank lines in the middle are kept and take up height: "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> CaptionLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

void DrawCaption(TCaptionCanvas& canvas, int width, int height, const TCaptionFont& font,
                 const std::string& text, int32_t place) {
  if (text.empty() || place < cpTopLeft || place > cpBottomRight || width <= 0 || height <= 0)
    return;
  const std::vector<std::string> lines = CaptionLines(text);
  // The font comes first because the measurements below depend on it.
  canvas.SetFont(font);
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, canvas.TextWidth(line));
  // One height serves every line, so an empty line still takes a full row of text.
  const int lineHeight = canvas.TextHeight("Cy");
  const int total = int(lines.size()) * lineHeight;
  if (widest == 0 || total == 0) return;

  const bool previousTransparent = canvas.SetBrushTransparent(true);
  const bool bottom = place >= cpBottomLeft;
  // The margins leave room for the shadow, which reaches one pixel up and two down. With height
  // 100 and two lines of 15, y is 68, the text ends at row 97 and the shadow at row 99.
  int y = bottom ? height - 2 - total : 1;
  for (const std::string& line : lines) {
    const int w = canvas.TextWidth(line);
    int x = 0;
    switch (place) {
      case cpTopLeft:
      case cpBottomLeft: x = width / 10; break;
      case cpTopCentre:
      case cpBottomCentre: x = (width - 2 - w) / 2; break;
      default: x = width - 2 - w - width / 10; break;
    }
    // The offsets include (0, 0), so the coloured text has to be drawn after the shadow or it
    // would be covered.
    for (int i = -1; i <= 2; ++i)
      for (int j = -1; j <= 2; ++j) canvas.TextOut(x + i, y + j, line, CaptionShadowColour);
    canvas.TextOut(x, y, line, font.Colour);
    y += lineHeight;
  }
  canvas.SetBrushTransparent(previousTransparent);
}

void RescaleOverlay(TExtBitmap& overlay, int width) {
  if (overlay.PixelFormat() != pf8bit || width <= 0 || overlay.Empty()) return;
  const int sourceWidth = overlay.Width();
  // Copying takes over format and palette; going through size 0 drops the old pixels, so the next
  // SetSize has none to carry over.
  TExtBitmap stretched = overlay;
  stretched.SetSize(0, 0);
  stretched.SetSize(width, overlay.Height());
  std::vector<int> column(static_cast<size_t>(width));
  // Picks a source column for each target column: from 4 to 6 columns gives 0, 0, 1, 2, 2, 3.
  // Nothing is averaged, because a mix of 15 and 0 would be an index that marks no line.
  for (int k = 0; k < width; ++k) column[size_t(k)] = int(int64_t(k) * sourceWidth / width);
  for (int y = 0; y < overlay.Height(); ++y) {
    const uint8_t* source = overlay.ScanLine(y);
    uint8_t* target = stretched.ScanLine(y);
    for (int k = 0; k < width; ++k) target[k] = source[column[size_t(k)]];
  }
  overlay = std::move(stretched);
}

namespace {

void DrawCaptionOn(TExtBitmap& composite, const TOverlayDrawing& drawing,
                   TCaptionCanvasProvider* canvases) {
  if (!canvases || drawing.Caption.empty() || drawing.Place == cpHide) return;
  // The canvas is destroyed on return, so the text is in the composite's pixels by then.
  std::unique_ptr<TCaptionCanvas> canvas = canvases->CanvasFor(composite);
  if (canvas)
    DrawCaption(*canvas, composite.Width(), composite.Height(), drawing.Font, drawing.Caption,
                drawing.Place);
}

// Marks one line pixel of the composite.
class TLineMarker {
public:
  // Without a colour the bytes are those of colour 0, so callers ask Wanted before Mark.
  TLineMarker(const TExtBitmap& composite, std::optional<TColour> colour)
      : FEightBit(composite.PixelFormat() == pf8bit), FWanted(colour.has_value()) {
    const TColour c = colour.value_or(0);
    FBgr[0] = BlueOf(c), FBgr[1] = GreenOf(c), FBgr[2] = RedOf(c);
  }
  bool Wanted() const { return FWanted; }
  void Mark(uint8_t* row, int column) const {
    if (FEightBit) {
      // Depends on the pixel's present value, so a pixel must be marked once: 100 becomes 255, and
      // a second mark would make it 0. ComposeOverlay visits each target pixel at most once.
      row[column] = row[column] <= 160 ? 255 : 0;
    } else {
      uint8_t* pixel = row + 3 * column;
      pixel[0] = FBgr[0], pixel[1] = FBgr[1], pixel[2] = FBgr[2];
    }
  }

private:
  bool FEightBit;
  bool FWanted;
  uint8_t FBgr[3] = {};
};

}  // namespace

bool ComposeOverlay(const TExtBitmap& picture, TExtBitmap& overlay, TExtBitmap& composite,
                    const TOverlayDrawing& drawing, TStatisticsLog* log,
                    TCaptionCanvasProvider* canvases) {
  if (picture.Height() == 0) return false;
  // The composite keeps its own pixel format, as drawing into it would.
  const TPixelFormat format = composite.PixelFormat();
  composite = picture;
  const bool sameFormat = picture.PixelFormat() == format;
  // The assignment above also took over the picture's format, so the remembered one is put back
  // here.
  if (!sameFormat) composite.SetPixelFormat(format);
  if (overlay.Empty()) {
    DrawCaptionOn(composite, drawing, canvases);
    return true;
  }
  if (!sameFormat || overlay.PixelFormat() != pf8bit) return false;

  const int width = picture.Width();
  const int height = picture.Height();
  if (overlay.Width() != width) {
    if (log) {
      char line[96];
      std::snprintf(line, sizeof line, "Rescaling overlay from %d pixels to %d pixels wide",
                    overlay.Width(), width);
      log->Add(line);
    }
    RescaleOverlay(overlay, width);
  }

  const TLineMarker grid(composite, drawing.Grid);
  const TLineMarker boundary(composite, drawing.Boundary);
  // Held in 64 bits so that adding a row or negating an offset cannot overflow.
  const int64_t vertical = drawing.Offsets.Vertical;
  const int64_t horizontal = drawing.Offsets.Horizontal;
  // The overlay's last row is never drawn.
  const int64_t usableRows = int64_t(overlay.Height()) - 1;
  for (int y = 0; y < height; ++y) {
    const int64_t r = vertical + y;
    // Picture rows without an overlay row stay plain; ScanLine would throw for a row out of range.
    if (r < 0 || r >= usableRows) continue;
    const uint8_t* source = overlay.ScanLine(int(r));
    uint8_t* target = composite.ScanLine(drawing.Northbound ? height - 1 - y : y);
    // Only the columns k with 0 <= horizontal + k < overlay width can carry a line.
    const int64_t first = std::max<int64_t>(0, -horizontal);
    // With both 100 wide and horizontal 4, k runs from 0 to 95 and the last four columns get no
    // line; with horizontal -3 it starts at 3.
    const int64_t last = std::min<int64_t>(width, int64_t(overlay.Width()) - horizontal);
    for (int64_t k = first; k < last; ++k) {
      const uint8_t index = source[horizontal + k];
      const TLineMarker* marker = index == OverlayGridIndex       ? &grid
                                  : index == OverlayBoundaryIndex ? &boundary
                                                                  : nullptr;
      if (marker && marker->Wanted())
        marker->Mark(target, drawing.Northbound ? width - 1 - int(k) : int(k));
    }
  }
  DrawCaptionOn(composite, drawing, canvases);
  return true;
}
