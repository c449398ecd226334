#pragma once

// A histogram of 16-bit values, one bin per value (65536 bins), over a
// region of a 16-bit image, and the equalisation of a region through it.

#include <cstdint>
#include <vector>

#include "noaa/NoaaImage.h"
#include "vendor/ipl/ipl.h"

namespace noaa {

class THistogram16 {
public:
  static constexpr int Bins = 65536;

  THistogram16();
  THistogram16(const THistogram16&) = delete;
  THistogram16& operator=(const THistogram16&) = delete;

  // Counts the values of the region (clipped to the image); an empty region
  // gives all-zero counts.
  void Compute(IplImage& image, const TRegion& region);
  // Remaps the region's values through the cumulative counts: v -> round(65535
  // x (counts of bins 0 .. v) / total); with no counts the values stay.
  void Equalise(IplImage& image, const TRegion& region);

  int32_t& operator[](int bin) { return FCounts[size_t(bin)]; }
  int32_t operator[](int bin) const { return FCounts[size_t(bin)]; }
  int64_t Total(int from = 0, int to = Bins - 1) const;
  // The smallest value whose cumulative count (bins 0 .. v) exceeds limit;
  // Bins - 1 when none does.
  int FirstAboveCumulative(int64_t limit) const;

private:
  // Limits the image's region of interest to region for one library call.
  class TScopedRoi;

  std::vector<int> FKeys;    // 0, 1, ..., 65536
  std::vector<int> FCounts;  // one per value
  IplLUT FTable;
};

}  // namespace noaa
