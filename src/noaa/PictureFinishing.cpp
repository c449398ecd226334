/*
 * Judges which rows at the ends of a pass are noise, measures the channels' dark limits and
 * filters the picture with small integer kernels. FindCleanRows reads just the line records and
 * gives fractions, which CropNoisyRows later turns into rows of the picture at its height by then.
 * Smoothing and sharpening both go through Convolve, which overwrites its picture, so the smoothed
 * copy has to be taken before SharpenPicture runs if it is to be free of sharpening.
 */
#include "noaa/PictureFinishing.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "noaa/Histogram16.h"
#include "noaa/NoaaRounding.h"
#include "noaa/SignalNOAAapt.h"
#include "formats/StatisticsLog.h"

namespace noaa {
namespace {

// Weights holds Columns x Rows values, row by row. The weighted sum is shifted right by Shift, so
// weights that sum to 2^Shift keep the brightness of flat areas.
struct TKernelShape {
  int Columns, Rows, AnchorX, AnchorY, Shift;
  std::span<const int> Weights;
};

constexpr int SmoothWeights[] = {0, 1, 0, 1, 4, 1, 0, 1, 0};
constexpr int Sharpen2080[] = {0, 0, -6, 0, 0, 4, -16, 100, -16, 4, 0, 0, -6, 0, 0};
constexpr int SharpenMore2080[] = {-1, -2, -4, -2, -1, 0, -18, 120, -18, 0, -1, -2, -4, -2, -1};
// The large image always gets at least this mild horizontal sharpening.
constexpr int None3120[] = {4, -2, -2, 64, -2, -2, 4};
// Weights sum to 62, not 64: the picture comes out slightly darker.
constexpr int Sharpen3120[] = {0, 0, -2, -7, -2, 0, 0,   //
                               4, -4, -6, 96, -6, -4, 4,  //
                               0, 0, -2, -7, -2, 0, 0};
// These sum to 32, hence the shift of 5 in its table entry where the other sharpening kernels have
// 6.
constexpr int SharpenMore3120[] = {0,  0,  0,  2,  0,  0,  0,   //
                                   0,  0,  -1, -7, -1, 0,  0,   //
                                   -3, -5, -7, 76, -7, -5, -3,  //
                                   0,  0,  -1, -7, -1, 0,  0,   //
                                   0,  0,  0,  2,  0,  0,  0};

constexpr TKernelShape SmoothKernel{3, 3, 1, 1, 3, SmoothWeights};

// Null: no convolution.
const TKernelShape* SharpenKernel(bool largeImage, TSharpen sharpen) {
  static constexpr TKernelShape kernels2080[] = {
      {0, 0, 0, 0, 0, {}},
      {5, 3, 2, 1, 6, Sharpen2080},
      {5, 3, 2, 1, 6, SharpenMore2080},
  };
  static constexpr TKernelShape kernels3120[] = {
      {7, 1, 3, 0, 6, None3120},
      {7, 3, 3, 1, 6, Sharpen3120},
      {7, 5, 3, 2, 5, SharpenMore3120},
  };
  // The value indexes both tables, so their entries must stay in the order of TSharpen; a value
  // beyond shSharpenMore falls back to shSharpen.
  const int index = sharpen <= shSharpenMore ? int(sharpen) : int(shSharpen);
  const TKernelShape* kernel = largeImage ? &kernels3120[index] : &kernels2080[index];
  return kernel->Columns > 0 ? kernel : nullptr;
}

void Convolve(IplImage& picture, const TKernelShape& shape) {
  IplConvKernel* kernel = iplCreateConvKernel(shape.Columns, shape.Rows, shape.AnchorX, shape.AnchorY,
                                              shape.Weights.data(), shape.Shift);
  // Without a kernel the picture stays as it was, and the caller is not told.
  if (!kernel) return;
  iplConvolve2D(&picture, &picture, &kernel, 1, 0);
  iplDeleteConvKernel(kernel);
}

int32_t BlackPoint(IplImage& picture, const TRegion& region, THistogram16& histogram) {
  histogram.Compute(picture, region);
  // 0.5 % of the counted pixels, rounded down: 1,000,000 pixels give 5000.
  const int64_t limit = (5 * histogram.Total()) / 1000;
  return histogram.FirstAboveCumulative(limit);
}

}  // namespace

TCleanRows FindCleanRows(std::span<const TNoaaLineStats> records) {
  TCleanRows clean;
  const int h = int(records.size());
  const int from = h / 5, to = (4 * h) / 5;  // reference rows from .. to - 1
  const int64_t rows = (3 * int64_t(h)) / 5;
  if (h < 5 || rows < 1) return clean;
  int64_t meanSum = 0, spreadSum = 1;
  for (int y = from; y < to; ++y) {
    meanSum += records[y].SpaceBMean;
    spreadSum += records[y].SpaceBStdDev;
  }
  const int64_t m = meanSum / rows;
  // A reference spread below one raw unit (a noise-free picture) counts as
  // one; without a reference level every row counts as clean.
  const int64_t d = std::max<int64_t>(spreadSum / rows, 1);
  // The reference steadiness, mean over spread. It is 0 when the spread exceeds the level;
  // returning then also keeps the divisions by ref and m below from dividing by zero.
  const int64_t ref = std::llabs(m / d);
  if (m == 0 || ref == 0) return clean;

  // A row like the reference scores about 2, and more than 1 is clean. With m = 12000 and ref =
  // 120, a row of mean 6000 and deviation 299 has steadiness 20 and scores 0.41 + 0.25 = 0.66:
  // noisy.
  const auto quality = [&](int y) {
    const TNoaaLineStats& r = records[y];
    const float steadiness = float(std::abs(r.SpaceBMean)) / float(r.SpaceBStdDev + 1);
    const float level = float(r.SpaceBMean) / float(m);
    return std::sqrt(steadiness / float(ref)) + level * level;
  };
  int first = 0;
  while (first < h / 5 && !(quality(first) > 1.0f)) ++first;
  int last = h - 1;
  while (last > (4 * h) / 5 && !(quality(last) > 1.0f)) --last;
  clean.First = float(first) / float(h - 1);
  clean.Last = float(last) / float(h - 1);
  return clean;
}

TBlackPoints FindBlackPoints(IplImage& picture, const TAptGeometry& g, THistogram16& histogram) {
  const int h = picture.height;
  TBlackPoints black;
  // Bottom is exclusive, hence the + 1: 1000 rows give rows 200 .. 800 here and 50 .. 950 for
  // channel B.
  black.A = BlackPoint(picture, {g.ImageAStart, h / 5, g.ImageAEnd, (4 * h) / 5 + 1}, histogram);
  black.B = BlackPoint(picture, {g.ImageBStart, h / 20, g.ImageBEnd, (19 * h) / 20 + 1}, histogram);
  return black;
}

TIplImagePtr MakeSmoothedCopy(const IplImage& picture) {
  TIplImagePtr copy = CloneImage(picture);
  if (copy) Convolve(*copy, SmoothKernel);
  return copy;
}

void SharpenPicture(IplImage& picture, bool largeImage, TSharpen sharpen) {
  if (const TKernelShape* kernel = SharpenKernel(largeImage, sharpen)) Convolve(picture, *kernel);
}

TCropRows CropNoisyRows(bool cropNoise, const TCleanRows& clean, int workingRows, int recordRows,
                        TChannelAContent& content, int& switchRow, TStatisticsLog* log) {
  TCropRows crop;
  if (!cropNoise) return crop;
  // Row 100 of 1000 records is the fraction 100 / 999, which becomes row 150 of a picture
  // interpolated to 1500 rows.
  crop.First = RoundToInt(float(workingRows - 1) * clean.First);
  crop.Last = RoundToInt(float(workingRows - 1) * clean.Last);
  if (log) {
    log->Add("NOAA: Noise crop:  first clean = " + std::to_string(crop.First) +
             "  last = " + std::to_string(crop.Last) +
             "  (height=" + std::to_string(recordRows - 1) + ")");
  }
  if (switchRow != -1 && crop.First > switchRow) {
    // The switch lies in the cropped top: only the second sensor remains.
    if (content == caSensor2Then3) content = caAllSensor3;
    if (content == caSensor3Then2) content = caAllSensor2;
    switchRow = -1;
  }
  // A switch below the last kept row leaves just the first sensor. A switch exactly on the first
  // or last kept row stays.
  if (switchRow != -1 && crop.Last < switchRow) {
    if (content == caSensor2Then3) content = caAllSensor2;
    if (content == caSensor3Then2) content = caAllSensor3;
    switchRow = -1;
  }
  return crop;
}

}  // namespace noaa
