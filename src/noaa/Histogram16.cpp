/*
 * Counts and equalises 16-bit values through the IPL library, using one table whose key and value
 * pointers refer to the object's own vectors. Compute refills the counts; Equalise and the
 * cumulative queries then use them as they stand, including changes made through operator[]. Both
 * library calls see just the clipped region.
 */
#include "noaa/Histogram16.h"

#include <algorithm>
#include <numeric>

namespace noaa {

// The destructor puts back the image's previous region before deleting the temporary one, so the
// image is not left pointing at a freed region.
class THistogram16::TScopedRoi {
public:
  TScopedRoi(IplImage& image, const TRegion& region)
      : FImage(image), FPrevious(image.roi),
        FRoi(iplCreateROI(0, region.Left, region.Top, region.Width(), region.Height())) {
    FImage.roi = FRoi;
  }
  ~TScopedRoi() {
    FImage.roi = FPrevious;
    iplDeleteROI(FRoi);
  }
  TScopedRoi(const TScopedRoi&) = delete;
  TScopedRoi& operator=(const TScopedRoi&) = delete;
  bool Valid() const { return FRoi != nullptr; }

private:
  IplImage& FImage;
  IplROI* FPrevious;
  IplROI* FRoi;
};

// One key more than bins, because keys are bin boundaries: bin v covers v up to, but not
// including, v + 1.
THistogram16::THistogram16() : FKeys(Bins + 1), FCounts(Bins, 0) {
  std::iota(FKeys.begin(), FKeys.end(), 0);
  FTable.num = Bins;
  FTable.key = FKeys.data();
  FTable.value = FCounts.data();
}

void THistogram16::Compute(IplImage& image, const TRegion& region) {
  const TRegion r = ClipRegion(region, image.width, image.height);
  std::fill(FCounts.begin(), FCounts.end(), 0);
  if (r.Empty()) return;
  TScopedRoi roi(image, r);
  if (!roi.Valid()) return;
  IplLUT* tables[1] = {&FTable};
  iplComputeHisto(&image, tables);
}

void THistogram16::Equalise(IplImage& image, const TRegion& region) {
  const TRegion r = ClipRegion(region, image.width, image.height);
  if (r.Empty()) return;
  TScopedRoi roi(image, r);
  if (!roi.Valid()) return;
  IplLUT* tables[1] = {&FTable};
  iplHistoEqualize(&image, &image, tables);
}

int64_t THistogram16::Total(int from, int to) const {
  int64_t total = 0;
  for (int v = std::max(from, 0); v <= std::min(to, Bins - 1); ++v) total += FCounts[size_t(v)];
  return total;
}

int THistogram16::FirstAboveCumulative(int64_t limit) const {
  int64_t sum = 0;
  for (int v = 0; v < Bins; ++v) {
    sum += FCounts[size_t(v)];
    // Strictly greater, so a limit of 0 finds the first value that occurs at all.
    if (sum > limit) return v;
  }
  return Bins - 1;
}

}  // namespace noaa
