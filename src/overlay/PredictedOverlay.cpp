/*
 * Draws a latitude/longitude grid and map lines into an overlay bitmap for a pass with known scan
 * geometry. Each line is a row of geographic points; TOverlayPen turns every point into an overlay
 * position through the geometry and the frame, joins neighbours with short straight segments and
 * clips them pixel by pixel. TwoChannelOverlay then builds the side-by-side form from a finished
 * single-channel overlay.
 */
#include "overlay/PredictedOverlay.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "orbit/ScanGeometry.h"
#include "overlay/Overlay.h"
#include "picture/BMPExtImage.h"

namespace {

// Spacing of the points a grid line is drawn through: 0.1 degree is 11 km,
// about three words at nadir, so the line looks straight between them.
constexpr double GridSampleDeg = 0.1;
// A segment longer than this on the overlay is not drawn: its ends lie on
// either side of the scan's edge or of the pass's end, and a straight line
// between them would cut across the picture.
constexpr double LongestSegmentPixels = 40;

struct TPixelPoint {
  double Column = 0, Row = 0;
};

class TOverlayPen {
public:
  TOverlayPen(const TScanGeometry& pass, const TOverlayFrame& frame, TExtBitmap& overlay)
      : FPass(pass), FFrame(frame), FOverlay(overlay) {}

  // Empty when the geometry has no position for the point. The result may lie outside the bitmap,
  // as Mark does the clipping. With ScanRowOfRowZero 10 and RowsPerLine 1.5, scan row 110 falls on
  // overlay row 150.
  std::optional<TPixelPoint> PixelOf(const TMapPoint& point) const {
    const auto position = FPass.PositionOf(point.LatitudeDeg, point.LongitudeDeg);
    if (!position) return std::nullopt;
    return TPixelPoint{FFrame.ColumnOfWordZero + position->Word * FFrame.ColumnsPerWord,
                       (position->Row - FFrame.ScanRowOfRowZero) * FFrame.RowsPerLine};
  }

  // A polyline through points, each segment straight on the overlay.
  void DrawLine(const std::vector<TMapPoint>& points, uint8_t index) {
    std::optional<TPixelPoint> previous;
    for (size_t i = 0; i < points.size(); ++i) {
      const std::optional<TPixelPoint> current = PixelOf(points[i]);
      if (previous && current && (i == 0 || !IsMapSeam(points[i - 1], points[i])))
        DrawSegment(*previous, *current, index);
      // A point without a position empties previous, so the line breaks there and resumes at the
      // next pair of visible points.
      previous = current;
    }
  }

private:
  void DrawSegment(const TPixelPoint& a, const TPixelPoint& b, uint8_t index) {
    const double dx = b.Column - a.Column, dy = b.Row - a.Row;
    const double length = std::max(std::abs(dx), std::abs(dy));
    if (length > LongestSegmentPixels) return;
    // The longer axis sets the step count, so successive marks are at most one pixel apart on
    // either axis: from (0, 0) to (3.2, 1) takes 4 steps. At least one step keeps the division
    // below valid when both ends coincide.
    const int steps = std::max(1, int(std::ceil(length)));
    for (int s = 0; s <= steps; ++s) {
      const double t = double(s) / steps;
      Mark(int(std::lround(a.Column + t * dx)), int(std::lround(a.Row + t * dy)), index);
    }
  }

  void Mark(int column, int row, uint8_t index) {
    if (column < 0 || column >= FOverlay.Width() || row < 0 || row >= FOverlay.Height()) return;
    FOverlay.ScanLine(row)[column] = index;
  }

  // The pen keeps references, so geometry, frame and bitmap must outlive it.
  const TScanGeometry& FPass;
  const TOverlayFrame& FFrame;
  TExtBitmap& FOverlay;
};

std::vector<TMapPoint> Meridian(double longitudeDeg) {
  std::vector<TMapPoint> points;
  // Adding 0.1 many times gathers rounding error; the 1e-9 of slack keeps the end point at 90, for
  // 1801 points in all.
  for (double lat = -90; lat <= 90 + 1e-9; lat += GridSampleDeg) points.push_back({longitudeDeg, lat});
  return points;
}

std::vector<TMapPoint> Parallel(double latitudeDeg) {
  std::vector<TMapPoint> points;
  for (double lon = -180; lon <= 180 + 1e-9; lon += GridSampleDeg) points.push_back({lon, latitudeDeg});
  return points;
}

}  // namespace

void DrawPredictedOverlay(const TScanGeometry& pass, const std::vector<TMapLine>& map,
                          const TOverlayFrame& frame, TExtBitmap& overlay) {
  // Makes the bitmap 8-bit before it is sized and drops what an earlier overlay left in it.
  overlay.ResetGrey();
  overlay.SetSize(frame.Columns, frame.Rows);
  for (int y = 0; y < overlay.Height(); ++y) std::fill_n(overlay.ScanLine(y), overlay.Width(), uint8_t(0));
  TOverlayPen pen(pass, frame, overlay);
  // Stops short of 180, which is the same meridian as -180; the parallels below leave out the
  // poles, which are mere points.
  for (double lon = -180; lon < 180; lon += OverlayGridStepDeg) pen.DrawLine(Meridian(lon), OverlayGridIndex);
  for (double lat = -80; lat <= 80; lat += OverlayGridStepDeg) pen.DrawLine(Parallel(lat), OverlayGridIndex);
  for (const TMapLine& line : map) pen.DrawLine(line.Points, OverlayBoundaryIndex);
  overlay.SetModified(true);
}

// A 909 x 1000 overlay with 20 cropped rows becomes 1818 x 1020: rows 0 to 19 are zero and row 20
// holds source row 0 twice. A negative crop counts as 0.
TExtBitmap TwoChannelOverlay(const TExtBitmap& channelOverlay, int croppedRows) {
  TExtBitmap both;
  both.ResetGrey();
  const int width = channelOverlay.Width(), rows = channelOverlay.Height() + std::max(0, croppedRows);
  both.SetSize(2 * width, rows);
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = both.ScanLine(y);
    const int source = y - std::max(0, croppedRows);
    if (source < 0 || source >= channelOverlay.Height()) {
      std::fill_n(row, 2 * width, uint8_t(0));
      continue;
    }
    const uint8_t* from = channelOverlay.ScanLine(source);
    std::copy_n(from, width, row);
    std::copy_n(from, width, row + width);
  }
  return both;
}
