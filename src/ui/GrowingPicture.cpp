/*
 * Accumulates decoded rows and keeps a grey copy of them on a percentile scale. Add stores the raw
 * levels and counts them in a histogram, from which UpdateScale takes black and white. MapRows
 * then redraws either everything or just the new rows, and Image hands out the result.
 */
#include "ui/GrowingPicture.h"

#include <algorithm>

namespace {

// The scale is redrawn when black or white moves by more than this part of
// the span: small moves would redraw a long pass many times over.
constexpr int RedrawFraction = 16;

}  // namespace

void TGrowingPicture::Clear() {
  FWidth = 0;
  FRows = 0;
  FValues.clear();
  FGrey.clear();
  std::fill(FHistogram.begin(), FHistogram.end(), 0u);
  FCount = 0;
  FBlack = 0;
  FWhite = 65535;
}

void TGrowingPicture::Add(const TDecodedRows& rows) {
  if (rows.Rows <= 0 || rows.Width <= 0) return;
  // A gap or a repeated row also restarts the picture, here from the incoming rows.
  if (rows.Width != FWidth || rows.FirstRow != FRows) {
    Clear();
    FWidth = rows.Width;
  }
  const int from = FRows;
  FValues.insert(FValues.end(), rows.Values.begin(), rows.Values.end());
  FGrey.resize(FValues.size());
  FRows += rows.Rows;
  for (uint16_t v : rows.Values) ++FHistogram[v];
  FCount += rows.Values.size();
  const uint16_t black = FBlack, white = FWhite;
  UpdateScale();
  const int span = std::max(int(white) - int(black), 1);
  // From the initial span of 65535, a move of 4096 levels redraws everything and 4095 does not.
  const bool moved = from == 0 || std::abs(int(FBlack) - int(black)) * RedrawFraction > span ||
                     std::abs(int(FWhite) - int(white)) * RedrawFraction > span;
  if (moved) {
    MapRows(0);
  } else {
    // Later moves are measured from the scale on show, so slow drift adds up until it triggers a
    // redraw.
    FBlack = black;  // the rows shown keep their scale
    FWhite = white;
    MapRows(from);
  }
}

void TGrowingPicture::UpdateScale() {
  // With 200 values, black is the 3rd lowest level and white the 198th.
  const uint64_t low = FCount / 100, high = FCount - FCount / 100;
  uint64_t seen = 0;
  int black = -1, white = 65535;
  for (int v = 0; v < 65536; ++v) {
    seen += FHistogram[size_t(v)];
    if (black < 0 && seen > low) black = v;
    if (seen >= high) {
      white = v;
      break;
    }
  }
  FBlack = uint16_t(std::max(black, 0));
  FWhite = uint16_t(std::max(white, int(FBlack) + 1));
}

void TGrowingPicture::MapRows(int from) {
  const int span = int(FWhite) - int(FBlack);
  for (size_t i = size_t(from) * size_t(FWidth); i < FValues.size(); ++i) {
    const int v = (int(FValues[i]) - int(FBlack)) * 255 / span;
    FGrey[i] = uint8_t(std::clamp(v, 0, 255));
  }
}

QImage TGrowingPicture::Image() const {
  if (FRows == 0) return {};
  // Rows are unpadded, hence the explicit stride; the copy outlives changes to FGrey.
  return QImage(FGrey.data(), FWidth, FRows, FWidth, QImage::Format_Grayscale8).copy();
}
