#pragma once

// The second half of the main picture: the format's picture width, its
// mirror or turn, the "Large image" height, histogram equalisation, the
// northbound turn, sharpening, and the gamma table into the 8-bit picture.

#include <cstdint>
#include <vector>

#include "decoder/Grey16Image.h"
#include "decoder/PictureFinishing.h"

class TExtBitmap;

struct TPictureSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// "Large image" makes every format but NOAA 3/2 wider and taller.
TPictureSize TargetSize(TDecodeParameters format, int32_t imageWidth, int32_t rows, bool largeImage);

// Columns [First, Last) of a picture w wide whose histogram drives the
// equalisation: the picture area, without sync, wedges and margins.
struct TColumnRange {
  int32_t First = 0;
  int32_t Last = 0;
};
TColumnRange EqualisationColumns(TDecodeParameters format, int32_t width);
// Bins are clipped at this many times the mean count.
int32_t HistogramClipFactor(TDecodeParameters format);

// 65536 entries, indexed by the 16-bit value. NOAA: v div 64 (no gamma,
// NOAA processing applies its own). Equalised pictures span 0 .. 65535,
// others 0 .. 16383; both as round(255 (v / top)^(1 / gamma)).
std::vector<uint8_t> GammaTable(TDecodeParameters format, bool equalised, float gamma);

// Steps of the second half, each on the 16-bit picture.
// Linear interpolation, or cubic for the line tracking's rows.
TIplImagePtr ChangeWidth(const IplImage& picture, int32_t width, bool cubic = false);
void ApplyFormatTurn(TDecodeParameters format, IplImage& picture);
TIplImagePtr ChangeHeight(const IplImage& picture, int32_t height);
// Counts the equalisation columns into 16384 bins, evens out Meteosat and
// WEFAX histograms (all bins when the average line is flat, else the top 7 %
// of levels), clips the bins and remaps the whole picture onto 0 .. 65535.
void EqualiseHistogram(TDecodeParameters format, bool flat, IplImage& picture);
void SharpenPicture(IplImage& picture);
void CopyThroughTable(const IplImage& picture, const std::vector<uint8_t>& table, TExtBitmap& output);

// The whole second half: consumes the gain-corrected working copy and
// fills the main picture.
void FinishGeometryAndOutput(TIplImagePtr picture, bool flat, const TFinishSettings& settings,
                             TExtBitmap& mainPicture, const TFinishProgress& progress);
