/*
 * Builds synthetic raw pictures from a scene description. SceneLevel turns a row and word into a
 * video level, and BuildRawPicture evaluates it along one continuous stream of lines, applies
 * zero, gain and noise, then resamples to the raw width. The scene's functions receive the
 * stream's row, not the output row, so an offset carries telemetry and markers along with the
 * image.
 */
#include "AptTestPicture.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace noaatest {
namespace {

constexpr int SpaceAStartWord = 39, TelemetryAStartWord = 995;
constexpr int SpaceBStartWord = 1079, TelemetryBStartWord = 2035;

// Keeps the remainder non-negative for rows above FrameLine or MarkerLine: Mod(-1, 128) is 127, so
// the wedge index stays within 0 .. 15.
int Mod(int a, int m) { return ((a % m) + m) % m; }

}  // namespace

int TAptScene::SyncLevel(int word) {
  if (word < SpaceAStartWord) {
    const int pulse = word - 4;  // 4 black words, 7 x (2 white, 2 black), 7 black
    return (pulse >= 0 && pulse < 28 && pulse % 4 < 2) ? 255 : 0;
  }
  if (word >= SyncBStartWord && word < SpaceBStartWord) {
    // No upper bound is needed: the range ends at pulse 34, the last word of the seventh period.
    const int pulse = word - SyncBStartWord - 4;  // 4 black, 7 x (3 white, 2 black)
    return (pulse >= 0 && pulse % 5 < 3) ? 255 : 0;
  }
  return -1;
}

std::array<double, 16> StandardWedges(std::array<int, 4> prtCounts, double backScan,
                                      int identificationWedge) {
  std::array<double, 16> w{};
  for (int n = 1; n <= 8; ++n) w[n - 1] = 32.0 * n - 1.0;
  w[8] = 0.0;
  // Scales 10-bit counts to the 0 .. 255 level range: 298 becomes about 74.3.
  for (int i = 0; i < 4; ++i) w[9 + i] = prtCounts[i] * 255.0 / 1023.0;
  w[13] = 110 * 255.0 / 1023.0;
  w[14] = backScan;
  w[15] = 32.0 * identificationWedge - 1.0;
  return w;
}

double SceneLevel(const TAptScene& s, int row, int word) {
  const int sync = TAptScene::SyncLevel(word);
  if (sync >= 0) return sync;
  const int marker = Mod(row - s.MarkerLine, 120);
  // -1 means no marker on this row; black markers are level 0, so callers test for >= 0.
  const double markerLevel = !s.MinuteMarkers ? -1.0 : marker < 2 ? 0.0 : marker < 4 ? 255.0 : -1.0;
  const int wedge = Mod(row - s.FrameLine, 128) / 8;
  if (word < ImageAStartWord) return markerLevel >= 0 ? markerLevel : s.SpaceA(row);
  if (word < TelemetryAStartWord) return s.ImageA(row, word - ImageAStartWord);
  if (word < SyncBStartWord) return s.WedgesA(row)[size_t(wedge)];
  if (word < ImageBStartWord) return markerLevel >= 0 ? markerLevel : s.SpaceB(row);
  if (word < TelemetryBStartWord) return s.ImageB(row, word - ImageBStartWord);
  return s.WedgesB(row)[size_t(wedge)];
}

TIplImagePtr BuildRawPicture(const TAptScene& scene) {
  // A copy, so the default wedges can be filled in without changing the caller's scene.
  TAptScene s = scene;
  if (!s.WedgesA) s.WedgesA = [](int) { return StandardWedges({298, 301, 297, 303}, 8, 2); };
  if (!s.WedgesB) s.WedgesB = [](int) { return StandardWedges({298, 301, 297, 303}, 100, 4); };
  TIplImagePtr picture = CreateGrey16(s.Width, s.Rows, true);
  std::mt19937 random(s.Seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<double> line(LineWords);
  for (int y = 0; y < s.Rows; ++y) {
    // The words this row shows, taken from the stream of lines.
    for (int w = 0; w < LineWords; ++w) {
      // With Offset 5, row 1 word 0 gives position 2075, which is word 2075 of row 0.
      const int64_t position = int64_t(y) * LineWords + w - s.Offset;
      if (position < 0 || position >= int64_t(s.Rows) * LineWords) {
        line[w] = -1.0;  // outside the stream
        continue;
      }
      const int row = int(position / LineWords), word = int(position % LineWords);
      // Only words with positive noise draw from the generator, so changing Noise shifts the
      // random sequence for later words.
      const double noise = s.Noise(row, word);
      const double level = SceneLevel(s, row, word);
      line[w] = s.Zero(row) + s.Gain(row) * 64.0 * level + (noise > 0 ? noise * gauss(random) : 0.0);
    }
    uint16_t* out = Row16(*picture, y);
    for (int x = 0; x < s.Width; ++x) {
      // Linear resampling from 2080 words to the raw width, centres aligned.
      const double at = std::clamp((x + 0.5) * LineWords / s.Width - 0.5, 0.0, LineWords - 1.0);
      // Leaves room for i + 1: at the last word, 2079, i is 2078 and f is 1.
      const int i = std::min(int(at), LineWords - 2);
      const double f = at - i;
      const double a = line[i] < 0 ? 0.0 : line[i], b = line[i + 1] < 0 ? 0.0 : line[i + 1];
      out[x] = uint16_t(std::clamp(std::nearbyint(a + (b - a) * f), 0.0, 65535.0));
    }
  }
  return picture;
}

TIplImagePtr PictureWithProfile(const std::vector<int32_t>& profile, int rows) {
  TIplImagePtr picture = CreateGrey16(int(profile.size()), rows, true);
  for (int y = 0; y < rows; ++y) {
    uint16_t* row = Row16(*picture, y);
    // Values must lie in 0 .. 65535, as the cast wraps others.
    for (size_t x = 0; x < profile.size(); ++x) row[x] = uint16_t(profile[x]);
  }
  return picture;
}

}  // namespace noaatest
