#include "noaa/AptGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "noaa/NoaaImage.h"
#include "noaa/NoaaRounding.h"
#include "formats/StatisticsLog.h"

namespace noaa {
namespace {

constexpr int NominalWords = 2080;
// Shifts beyond this are taken as a failed sync search rather than moved.
constexpr int MaxShift = 200;
// P may lie this far from the middle of the line and count as aligned.
constexpr int AlignmentTolerance = 10;

// Weight of word i (0 .. 38) of the channel B sync, counted from the sync's
// last word backwards: +2 +2 -3 -3, then seven times +2 +2 +2 -3 -3 (white
// words +2, black words -3).
int SyncPatternWeight(int i) {
  if (i < 4) return i < 2 ? 2 : -3;
  return (i - 4) % 5 < 3 ? 2 : -3;
}

// A stretch of count columns moved inside 0 .. words - 1.
int InsideRow(int start, int count, int words) {
  return std::clamp(start, 0, std::max(0, words - count));
}

}  // namespace

int SyncWidthOf(int words) { return RoundToInt(39.0 * words / NominalWords); }
int SpaceWidthOf(int words) { return RoundToInt(41.0 * words / NominalWords); }

TAptGeometry AptGeometryAt(int words, int p) {
  TAptGeometry g;
  g.Words = words;
  g.SyncPosition = p;
  g.SyncWidth = SyncWidthOf(words);
  g.SpaceWidth = SpaceWidthOf(words);
  g.MarginA = (6 * words) / NominalWords;
  g.MarginB = (2 * words) / NominalWords;
  const int half = words / 2;
  const int telemetryA = p - g.SyncWidth - g.MarginA + g.MarginB;
  const int spaceB = p + g.SyncWidth + g.MarginB;
  const int telemetryB = telemetryA + half;
  const int spaceA = spaceB - half;
  // The nominal positions hold for W/2 - SyncWidth - b <= P <= W/2 + a - b;
  // the alignment accepts P up to 10 columns from the middle, and a second
  // search may land further out. The measured stretches are then moved back
  // inside the row with their full length, so every statistic still covers
  // SyncWidth or SpaceWidth samples of the row; the image stretches, used
  // only for histograms, are cut at the row ends.
  g.TelemetryAStart = InsideRow(telemetryA, g.SyncWidth, words);
  g.SpaceBStart = InsideRow(spaceB, g.SpaceWidth, words);
  g.TelemetryBStart = InsideRow(telemetryB, g.SyncWidth, words);
  g.SpaceAStart = InsideRow(spaceA, g.SpaceWidth, words);
  g.ImageAStart = std::clamp(spaceA + g.SpaceWidth + g.MarginA, 0, words);
  g.ImageAEnd = std::clamp(telemetryA - g.MarginA, g.ImageAStart, words);
  g.ImageBStart = std::clamp(spaceB + g.SpaceWidth + g.MarginA, 0, words);
  g.ImageBEnd = std::clamp(telemetryB - g.MarginA, g.ImageBStart, words);
  return g;
}

void ColumnProfile(const IplImage& picture, std::vector<int32_t>& profile) {
  const int w = picture.width;
  const int h = picture.height;
  std::vector<int64_t> sums(size_t(w), 0);
  for (int y = 0; y < h; ++y) {
    const uint16_t* row = Row16(picture, y);
    int64_t* s = sums.data();
    for (int x = 0; x < w; ++x) s[x] += row[x];
  }
  profile.resize(size_t(w));
  for (int x = 0; x < w; ++x) profile[x] = int32_t(sums[x] / h);
}

int32_t ProfileRange(const std::vector<int32_t>& profile) {
  if (profile.empty()) return 0;
  const auto [lo, hi] = std::minmax_element(profile.begin(), profile.end());
  return *hi - *lo;
}

TAptGeometry FindSyncB(const std::vector<int32_t>& profile, int32_t range) {
  const int w = int(profile.size());
  TAptGeometry none;
  none.Words = w;
  const int n = SyncWidthOf(w);
  const int half = w / 2;
  if (w < 40 || half + n > w) return none;

  int64_t levelSum = 0;
  for (int i = 0; i < n; ++i) levelSum += profile[half + i];
  const int64_t threshold = (5 * levelSum) / (6 * int64_t(n));

  std::vector<int> weights(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) weights[i] = SyncPatternWeight(int((int64_t(i) * NominalWords) / w));

  int64_t bestScore = 0;
  int bestColumn = -1;
  const int first = std::max((9 * w) / 20, n - 1);
  const int last = (11 * w) / 20;
  for (int c = first; c < last; ++c) {
    // The template laid backwards from column c.
    int64_t score = 0;
    for (int i = 0; i < n; ++i) score += (profile[c - i] - threshold) * weights[i];
    if (score > bestScore) {
      bestScore = score;
      bestColumn = c;
    }
  }
  if (bestColumn < 0 || range / 4 > bestScore / n) return none;
  return AptGeometryAt(w, bestColumn - n);
}

bool SyncAligned(const TAptGeometry& geometry) {
  return geometry.Found() &&
         std::abs(geometry.SyncPosition - geometry.Words / 2) <= AlignmentTolerance;
}

void ShiftPicture(IplImage& picture, int shift, TStatisticsLog* log) {
  const int w = picture.width;
  if (shift == 0 || std::abs(shift) > MaxShift || shift >= w || -shift >= w) return;
  const size_t m = size_t(std::abs(shift));
  std::vector<uint16_t> carry(m, 0), saved(m);
  if (shift > 0) {
    if (log) log->Add("NOAA: Moving internal image " + std::to_string(shift) + " pixels right.");
    for (int y = 0; y < picture.height; ++y) {
      uint16_t* row = Row16(picture, y);
      std::memcpy(saved.data(), row + (w - m), m * sizeof(uint16_t));
      std::memmove(row + m, row, (w - m) * sizeof(uint16_t));
      std::memcpy(row, carry.data(), m * sizeof(uint16_t));
      carry.swap(saved);
    }
  } else {
    if (log) log->Add("NOAA: Moving internal image " + std::to_string(m) + " pixels left.");
    for (int y = picture.height - 1; y >= 0; --y) {
      uint16_t* row = Row16(picture, y);
      std::memcpy(saved.data(), row, m * sizeof(uint16_t));
      std::memmove(row, row + m, (w - m) * sizeof(uint16_t));
      std::memcpy(row + (w - m), carry.data(), m * sizeof(uint16_t));
      carry.swap(saved);
    }
  }
}

}  // namespace noaa
