#pragma once

// The geometry of a processed APT line of W words (2080, or 3120 for the
// large image), found from the position of the channel B sync, and the
// alignment of the working picture on that sync.

#include <cstdint>
#include <string>
#include <vector>

struct IplImage;
class TStatisticsLog;

namespace noaa {

// Column positions in the working picture, 0-based; the image stretches run
// from start up to, not including, end. Derived from P, the column just
// before the channel B sync (1039 for a nominal 2080-word line).
struct TAptGeometry {
  int Words = 0;           // W
  int SyncPosition = -1;   // P; -1 when no sync was found (the rest is then unset)
  int SyncWidth = 0;       // round(39 W / 2080)
  int SpaceWidth = 0;      // round(41 W / 2080)
  int MarginA = 0;         // (6 W) div 2080
  int MarginB = 0;         // (2 W) div 2080
  int TelemetryAStart = 0;
  int SpaceBStart = 0;
  int TelemetryBStart = 0;
  int SpaceAStart = 0;
  int ImageAStart = 0;
  int ImageAEnd = 0;
  int ImageBStart = 0;
  int ImageBEnd = 0;

  bool Found() const { return SyncPosition >= 0; }
};

int SyncWidthOf(int words);
int SpaceWidthOf(int words);

// The nominal geometry for P. A P near the ends of the range accepted by
// the alignment would put measured stretches outside the row: each space and
// telemetry stretch is then moved back inside the row keeping its length,
// and the image stretches are cut at the row's ends (see the .cpp).
TAptGeometry AptGeometryAt(int words, int syncPosition);

// Per column, the mean over all rows (integer division) of the picture.
// profile receives picture.width values.
void ColumnProfile(const IplImage& picture, std::vector<int32_t>& profile);
// Largest minus smallest profile value.
int32_t ProfileRange(const std::vector<int32_t>& profile);

// Correlates the profile with the channel B sync template (seven pulses at
// 832 per second) over columns 9W/20 .. 11W/20 - 1; returns the geometry, or
// one with SyncPosition -1 when no candidate scores above 0 or the best
// score is weak against the profile's range.
TAptGeometry FindSyncB(const std::vector<int32_t>& profile, int32_t range);

// True when P lies within 10 columns of W div 2.
bool SyncAligned(const TAptGeometry& geometry);

// Moves the whole picture as one continuous stream of samples by shift
// columns (positive: right), the tail of each row becoming the head of the
// next; zeros enter at the start (right) or end (left). Nothing for 0 or a
// shift of more than 200; logs the move when a log is given.
void ShiftPicture(IplImage& picture, int shift, TStatisticsLog* log);

}  // namespace noaa
