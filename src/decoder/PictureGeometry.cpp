/*
 * Turns the gain-corrected 16-bit working copy into the 8-bit main picture.
 * FinishGeometryAndOutput drives the other functions in a fixed order: width, format turn, height,
 * equalisation, northbound turn, sharpening, table lookup. The resampling steps return a new
 * picture, or null without memory, while the others work in place. Equalisation widens the value
 * range from 14 to 16 bits, so the gamma table must be built with the same equalise decision.
 */
#include "decoder/PictureGeometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "picture/BMPExtImage.h"

namespace {

constexpr int32_t HistogramLevels = MaxCorrectedValue + 1;  // 16384
// Above this level (93 % of the scale) Meteosat and WEFAX bins are evened
// out, so that the white frame does not take a share of the grey range.
constexpr int32_t BrightBinsStart = HistogramLevels * 93 / 100;

// Sharpening kernel, 5 columns x 3 rows, anchor (2, 1), sum 32.
constexpr int SharpenKernel[15] = {0,  -1, -2, -1, 0,   //
                                   -2, -4, 52, -4, -2,  //
                                   0,  -1, -2, -1, 0};
// A shift by 5 divides by 32, the kernel's sum, so even areas keep their level.
constexpr int SharpenShift = 5;

bool IsNoaa(TDecodeParameters format) { return format == dpNOAAapt; }

TIplImagePtr Resampled(const IplImage& picture, int32_t width, int32_t height,
                       int interpolation = IPL_INTER_LINEAR) {
  TIplImagePtr result = CreateGrey16(width, height, false);
  if (!result) return nullptr;
  iplDecimate(&picture, result.get(), width, picture.width, height, picture.height, interpolation);
  return result;
}

}  // namespace

// The integer division rounds down: 1001 rows become 1501.
TPictureSize TargetSize(TDecodeParameters format, int32_t imageWidth, int32_t rows, bool largeImage) {
  if (largeImage && !IsNoaa(format)) return {imageWidth * 3 / 2, rows * 3 / 2};
  return {imageWidth, rows};
}

// Multiplying before dividing keeps the precision: for Meteor, w = 2000 gives 388 to 1995. A very
// narrow picture can give a negative or reversed range, which EqualiseHistogram clamps.
TColumnRange EqualisationColumns(TDecodeParameters format, int32_t w) {
  switch (format) {
    case dpMeteor: return {97 * w / 500, w - 5};
    case dpResurs: return {54 * w / 500, 452 * w / 500};
    case dpOkean: return {w / 5, 4 * w / 5};
    case dpSich: return {36 * w / 250, 220 * w / 250};
    case dpOkeanO: return {52 * w / 250, 239 * w / 250};
    case dpMeteosat: return {0, 800 * w / 840};
    case dpWEFAX: return {27 * w / 840, 800 * w / 840 + 27 * w / 840};
    case dpNOAAapt: break;
  }
  return {0, w};
}

int32_t HistogramClipFactor(TDecodeParameters format) {
  return format == dpMeteosat || format == dpWEFAX ? 2 : 3;
}

std::vector<uint8_t> GammaTable(TDecodeParameters format, bool equalised, float gamma) {
  // Entries above the top of the scale stay 255. For NOAA this matters: 16383 / 64 is 255, but
  // 16384 / 64 would wrap to 0 in eight bits.
  std::vector<uint8_t> table(65536, 255);
  table[0] = 0;
  if (IsNoaa(format)) {
    for (int32_t v = 1; v <= MaxCorrectedValue; ++v) table[size_t(v)] = uint8_t(v / 64);
    return table;
  }
  const int32_t top = equalised ? 65535 : MaxCorrectedValue;
  const long double exponent = 1.0L / (long double)gamma;
  // Starts at 1 because the logarithm of 0 is undefined; entry 0 is set above. With gamma 2 and
  // top 16383, v = 4096 gives 255 times about 0.50002, or 127.504, stored as 128.
  for (int32_t v = 1; v <= top; ++v) {
    const long double level = 255.0L * std::exp(std::log((long double)v / top) * exponent);
    table[size_t(v)] = uint8_t(std::nearbyint(level));
  }
  return table;
}

TIplImagePtr ChangeWidth(const IplImage& picture, int32_t width, bool cubic) {
  return Resampled(picture, width, picture.height, cubic ? IPL_INTER_CUBIC : IPL_INTER_LINEAR);
}

TIplImagePtr ChangeHeight(const IplImage& picture, int32_t height) {
  return Resampled(picture, picture.width, height);
}

// Axis 1 reverses each row, while -1 flips both axes, a half turn.
void ApplyFormatTurn(TDecodeParameters format, IplImage& picture) {
  if (format == dpOkeanO) iplMirror(&picture, &picture, 1);
  if (format == dpMeteosat) iplMirror(&picture, &picture, -1);
}

void EqualiseHistogram(TDecodeParameters format, bool flat, IplImage& picture) {
  const TColumnRange columns = EqualisationColumns(format, picture.width);
  const int32_t first = std::clamp(columns.First, 0, picture.width);
  const int32_t last = std::clamp(columns.Last, first, picture.width);
  if (last <= first) return;

  // One more key than bins, as the keys are bin borders: bin k counts exactly the value k.
  std::vector<int> keys(HistogramLevels + 1), counts(HistogramLevels, 0);
  std::iota(keys.begin(), keys.end(), 0);
  IplLUT table;
  table.num = HistogramLevels;
  table.key = keys.data();
  table.value = counts.data();
  IplLUT* tables[] = {&table};

  IplROI region{0, first, 0, last - first, picture.height};
  picture.roi = &region;
  iplComputeHisto(&picture, tables);
  // The region lives on this stack frame, so it must be detached before returning; this also lets
  // the remapping below cover the whole picture rather than the counted columns.
  picture.roi = nullptr;

  auto meanCount = [&] {
    const int64_t total = std::accumulate(counts.begin(), counts.end(), int64_t(0));
    return int32_t(total / HistogramLevels);
  };
  if (format == dpMeteosat || format == dpWEFAX) {
    const int32_t even = meanCount();
    // Equal counts in all bins make the remapping nearly linear, so a flat picture is stretched
    // but not reshaped. Otherwise only bins from 15237 up get the mean count.
    std::fill(counts.begin() + (flat ? 0 : BrightBinsStart), counts.end(), even);
  }
  // The mean is taken again, after any evening out. A mean of 250 with factor 3 clips bins at 750,
  // which limits how far a crowded level is spread. With fewer than 16384 pixels counted the mean
  // is 0, and the floor of 1 keeps the bins from all being clipped to nothing.
  const int32_t ceiling = HistogramClipFactor(format) * std::max(1, meanCount());
  for (int& c : counts) c = std::min(c, ceiling);

  iplHistoEqualize(&picture, &picture, tables);
}

void SharpenPicture(IplImage& picture) {
  IplConvKernel* kernel = iplCreateConvKernel(5, 3, 2, 1, SharpenKernel, SharpenShift);
  // Without a kernel the picture stays unsharpened and the finishing goes on.
  if (!kernel) return;
  IplConvKernel* kernels[] = {kernel};
  iplConvolve2D(&picture, &picture, kernels, 1, 0);
  iplDeleteConvKernel(kernel);
}

// Pixels index the table unchecked, so it needs an entry for each 16-bit value, as GammaTable
// provides.
void CopyThroughTable(const IplImage& picture, const std::vector<uint8_t>& table, TExtBitmap& output) {
  if (output.PixelFormat() != pf8bit) output.SetPixelFormat(pf8bit);
  output.SetGreyPalette();
  output.SetSize(picture.width, picture.height);
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint16_t* in = Row16(picture, y);
    uint8_t* out = output.ScanLine(y);
    for (int32_t x = 0; x < picture.width; ++x) out[x] = table[in[x]];
  }
  output.SetModified(true);
}

void FinishGeometryAndOutput(TIplImagePtr picture, bool flat, const TFinishSettings& settings,
                             TExtBitmap& mainPicture, const TFinishProgress& progress) {
  const TDecodeParameters format = settings.Format;
  auto report = [&](int percent, const char* message) {
    if (progress) progress(percent, message);
  };
  // Taken before any resampling, while the height is still the number of received rows.
  const TPictureSize target =
      TargetSize(format, settings.ImageWidth, picture->height, settings.LargeImage);

  report(30, "Changing width");
  picture = ChangeWidth(*picture, target.Width, settings.TrackedRows);
  // When memory runs out, here or at the height step, the main picture is left as it was.
  if (!picture) return;
  ApplyFormatTurn(format, *picture);
  if (settings.LargeImage) {
    report(60, "Changing height");
    picture = ChangeHeight(*picture, target.Height);
    if (!picture) return;
  }
  const bool equalise = settings.EqualiseHistogram && !IsNoaa(format);
  if (equalise) EqualiseHistogram(format, flat, *picture);
  // Turned after the equalisation, whose columns are counted on the unturned rows: for Resurs at
  // width 500, columns 54 to 451 would otherwise cover the original 48 to 445. Meteosat already
  // had its half turn above.
  if (settings.Northbound && !IsNoaa(format) && format != dpMeteosat && format != dpWEFAX)
    iplMirror(picture.get(), picture.get(), -1);
  if (settings.Sharpen != shNone && !IsNoaa(format)) {
    report(80, "Sharpening image");
    if (format == dpMeteor || format == dpResurs) SharpenPicture(*picture);
  }
  report(90, "Copying to bitmap");
  CopyThroughTable(*picture, GammaTable(format, equalise, settings.Gamma), mainPicture);
}
