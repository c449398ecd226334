#pragma once

// The program's own overlay for a pass whose orbit is known: coastlines and
// borders (index 15) and a latitude/longitude grid every 10 degrees (index 13)
// drawn into an overlay bitmap of the tracker's form, so that the overlay
// path draws, shifts and captions it as it does the tracker's.

#include <vector>

#include "overlay/MapLines.h"

class TExtBitmap;
class TScanGeometry;

// How the overlay's rows and columns stand to the scan's lines and words.
struct TOverlayFrame {
  int Rows = 0;                 // of the overlay bitmap
  int Columns = 0;
  double ScanRowOfRowZero = 0;  // the scan line that overlay row 0 shows
  double RowsPerLine = 1;       // overlay rows per scan line (1.5 for the large image)
  double ColumnOfWordZero = 0;  // the overlay column of scan word 0
  double ColumnsPerWord = 1;    // 1.5 for 3120-word lines
};

constexpr double OverlayGridStepDeg = 10;

// The overlay of a NOAA main picture (both channels side by side, its rows
// those of the working picture, uncropped) from a channel pictures' overlay:
// the same lines over either half, moved down by the rows the channel
// pictures' crop left out. The tracker's overlay is instead stretched over
// the whole width, as specified, which suits neither channel.
TExtBitmap TwoChannelOverlay(const TExtBitmap& channelOverlay, int croppedRows);

// Replaces overlay by an 8-bit bitmap of the frame's size: 0 everywhere but
// on the grid lines (13) and the map's lines (15, drawn over the grid).
void DrawPredictedOverlay(const TScanGeometry& pass, const std::vector<TMapLine>& map,
                          const TOverlayFrame& frame, TExtBitmap& overlay);
