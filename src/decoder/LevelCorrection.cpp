/*
 * Brings the raw picture onto a common black and white scale by subtracting one black level and
 * multiplying each row by its own gain. CorrectLevels drives the steps: it locates the reference
 * stretches on the average line, measures them row by row where the format has them, derives the
 * black level, crops noisy end rows if asked, then scales what is left. The black level comes
 * before crop and gain because both are relative to it. Rows are overwritten in place from top to
 * bottom: each gain depends on the one before, and a row's reference is read before that row is
 * scaled.
 */
#include "decoder/LevelCorrection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "decoder/StretchStats.h"

namespace {

// Stands in as the gain before the first row. Being so high, it makes an ordinary first quotient a
// drop, which NextGain takes at once: 16384 / (5000 - 1000) = 4.1 replaces it unsmoothed.
constexpr float InitialGain = 1000.0f;
constexpr int32_t GainReportRows = 200;
constexpr int32_t SteadyBlackSd = 200;  // raw units: a black stretch quieter than this is trusted
constexpr int32_t MinRowsForCrop = 80;
constexpr int32_t CropSearchRows = 40;
constexpr int32_t SichCropKeptRows = 120;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2.
int32_t Round(double value) { return int32_t(std::nearbyint(value)); }

// The reference sum S of one row: the white stretch's values, a constant,
// or L times the nominal white of 5000 per value.
int64_t ReferenceSum(TDecodeParameters format, const uint16_t* row, int32_t width,
                     const TReferenceStretches& ref) {
  switch (format) {
    case dpMeteor:
    case dpResurs:
    case dpMeteosat:
    case dpWEFAX: {
      int64_t sum = 0;
      const int32_t from = std::max(ref.H, 0);
      // Added in 64 bits so that H + L cannot overflow, then cut to the row's width.
      const int32_t to = std::min<int64_t>(int64_t(ref.H) + ref.L, width);
      for (int32_t i = from; i < to; ++i) sum += row[i];
      return sum;
    }
    case dpSich:
    // Any value but zero would do: ComputedGain takes the gain of these formats from ref.N and
    // only checks that the sum is not zero.
    case dpOkeanO: return 1;
    case dpNOAAapt:
    case dpOkean: return 5000 * int64_t(ref.L);
  }
  return 0;
}

// With "Tape input", a Meteor or Resurs line brighter than its white
// reference raises S, so that very bright tape lines are not over-amplified:
// the peak of a 1/6 running average of the row, relative to P, scaled to the
// stretch.
int64_t TapeReferenceSum(TDecodeParameters format, const uint16_t* row, int32_t width,
                         float syncLevel, float blackLevel, int32_t length) {
  int64_t v = Round(syncLevel);
  int64_t highest = v;
  for (int32_t i = 0; i < width; ++i) {
    // One bright value moves the average by only a sixth of its distance: from 600, a value of
    // 1200 gives 700.
    v = (5 * v + row[i]) / 6;
    highest = std::max(highest, v);
  }
  const int64_t peak = Round(double(highest) - blackLevel);
  const double share = format == dpMeteor ? 135.0 : 145.0;
  // For Meteor, a peak of 8000 above black over 10 values gives 8000 * 10 * 135 / 256, rounded to
  // 42188.
  return Round(double(peak) * length * share / 256.0);
}

// The gain that maps the white reference onto its target, NaN when the
// quotient is undefined.
double ComputedGain(TDecodeParameters format, int64_t referenceSum, float blackLevel,
                    const TReferenceStretches& ref) {
  if (referenceSum == 0) return NAN;
  double numerator, divisor;
  switch (format) {
    // S sums L values, so the black level comes off each of them: the
    // stretch then maps to 150/255 of full scale (Resurs 159/255) whatever P.
    case dpMeteor:
      // With L = 10, a sum of 50000 and a black level of 1000, the gain is 96000 / 40000 = 2.4;
      // the white mean of 5000 then lands on 4000 * 2.4 = 9600, which is 64 * 150.
      numerator = double(ref.L) * 64 * 150;
      divisor = double(referenceSum) - double(ref.L) * blackLevel;
      break;
    case dpResurs:
      numerator = double(ref.L) * 64 * 159;
      divisor = double(referenceSum) - double(ref.L) * blackLevel;
      break;
    case dpNOAAapt:
    case dpOkean:
      numerator = 16384;
      divisor = double(ref.N) - blackLevel;
      break;
    default:
      numerator = 16320;
      divisor = double(ref.N) - blackLevel;
      break;
  }
  if (divisor == 0) return NAN;
  return numerator / divisor;
}

}  // namespace

bool HasRowReferences(TDecodeParameters format) {
  return format == dpMeteor || format == dpResurs || format == dpOkean || format == dpSich;
}

TRowReferences MeasureRowReferences(const IplImage& picture, const TReferenceStretches& ref) {
  TRowReferences refs;
  const size_t rows = size_t(std::max(picture.height, 0));
  refs.BlackMean.resize(rows);
  refs.BlackSd.resize(rows);
  refs.WhiteMean.resize(rows);
  for (size_t r = 0; r < rows; ++r) {
    const uint16_t* row = Row16(picture, int(r));
    const TStretchStats black = MeasureStretch(row, picture.width, ref.J, ref.M - ref.J - 1);
    refs.BlackMean[r] = black.Mean;
    refs.BlackSd[r] = black.StdDev;
    refs.WhiteMean[r] = StretchMean(row, picture.width, ref.H, ref.L);
    // Noisier rows stay out of the picture's black level but keep their own figures, which
    // NoisyRowsAtEnd needs.
    if (black.StdDev < SteadyBlackSd) {
      refs.BlackSum += black.Mean;
      ++refs.BlackCount;
    }
  }
  return refs;
}

float BlackLevel(TDecodeParameters format, bool autoBlack, const float* average,
                 const TAverageLineMeasures& measures, const TReferenceStretches& ref,
                 const TRowReferences& rows) {
  if (!autoBlack) return 0.0f;
  // The average line's mean over J .. M, both included, is the starting value. It remains for
  // Okean-O, and for Meteor, Resurs and SICH when no row was steady enough.
  const int32_t from = std::max(ref.J, 0);
  const int32_t to = std::min(ref.M, measures.Width - 1);
  float level = 0.0f;
  if (to >= from) {
    double sum = 0;
    for (int32_t i = from; i <= to; ++i) sum += average[i];
    level = float(sum / (to - from + 1));
  }
  switch (format) {
    case dpMeteor:
    case dpResurs:
    case dpSich:
      if (rows.BlackCount > 0) level = float(rows.BlackSum / rows.BlackCount);
      break;
    case dpNOAAapt:
    case dpOkean: level = float(ref.O); break;
    case dpMeteosat: level = float(ref.N / 7); break;
    case dpWEFAX: level = float(ref.N / 20); break;
    case dpOkeanO: break;
  }
  // With a maximum of 8000, a level of 2100 is dropped to 0 while 2000 still stands.
  if (level > 0.25f * measures.Max) level = 0.0f;
  return level;
}

int32_t NoisyRowsAtEnd(TDecodeParameters format, int32_t rows, const TRowReferences& refs,
                       float blackLevel, int32_t maxVideo) {
  if (rows <= MinRowsForCrop || !HasRowReferences(format)) return 0;
  if (int32_t(refs.BlackMean.size()) < rows) return 0;
  const bool sich = format == dpSich;
  // SICH is searched up to its top 120 rows, the others over the last 40 only. A SICH picture of
  // 81 .. 120 rows gets no search, and the final clamp returns 0.
  const int32_t examined = sich ? rows - SichCropKeptRows : CropSearchRows;
  int32_t crop = 0;
  for (int32_t k = 1; k <= examined; ++k) {
    const size_t r = size_t(rows - k);
    double a = blackLevel != 0.0f ? refs.BlackMean[r] / double(blackLevel) : 0.0;
    if (sich) {
      // A row without any white is blank: it counts as noisy.
      if (refs.WhiteMean[r] <= 0) {
        ++crop;
        continue;
      }
      a += 4.5 * refs.BlackMean[r] / refs.WhiteMean[r];
    }
    // Integer division drops the fraction. With a = 4 and a maximum of 6000, a deviation of 400
    // gives b = 2 and the row counts; 390 gives b = 1, the total is just 5 and the search ends.
    const int32_t b = 30 * refs.BlackSd[r] / std::max(maxVideo, 1);
    if (a + b > 5) {
      ++crop;
    } else {
      break;
    }
  }
  // SICH gives one row back before the count is made even: 7 becomes 6, and 6 becomes 4.
  if (sich) --crop;
  if (crop % 2 != 0) --crop;
  return std::max(crop, 0);
}

int32_t AdvanceWhiteStretch(int32_t h, int32_t length, const float* average, int32_t width,
                            float syncLevel) {
  const int32_t limit = std::min(width - length - 1, width - 1);
  // The step comes before the test, so the stretch moves even if its column is already bright.
  // Without a brighter column it stops at the limit.
  do {
    ++h;
  } while (h < limit && !(average[std::clamp(h, 0, width - 1)] > syncLevel));
  return std::clamp(h, 0, std::max(limit, 0));
}

float NextGain(float previous, double computed) {
  // A finite double beyond the float range is refused too, as its conversion would be undefined.
  if (!std::isfinite(computed) || std::fabs(computed) > FLT_MAX) return previous;
  float gain = float(computed);
  // From a gain of 4, a computed 5 gives 4.1, while a computed 3 is taken in full.
  if (gain > previous) gain = (9.0f * previous + gain) / 10.0f;
  return gain;
}

void ApplyRowGain(uint16_t* row, int32_t width, float blackLevel, float gain) {
  constexpr float Top = float(MaxCorrectedValue);
  for (int32_t i = 0; i < width; ++i) {
    const float v = (float(row[i]) - blackLevel) * gain;
    // Clamped before the conversion, since values below black are negative and do not fit an
    // unsigned type.
    row[i] = uint16_t(std::nearbyint(std::clamp(v, 0.0f, Top)));
  }
}

bool CorrectLevels(TIplImagePtr& picture, const float* average, const TFinishSettings& settings,
                   TStatisticsLog* log, const TFinishProgress& progress) {
  const TDecodeParameters format = settings.Format;
  const int32_t width = picture->width;
  const TAverageLineMeasures measures = MeasureAverageLine(
      average, width, format, settings.Rate, settings.SyncCycles, settings.SyncFrequency);
  TReferenceStretches ref =
      LocateReferences(*picture, average, measures, format, settings.Rate, log, settings.TrackedRows);

  TRowReferences rowRefs;
  if (HasRowReferences(format)) rowRefs = MeasureRowReferences(*picture, ref);
  const float blackLevel = BlackLevel(format, settings.AutoBlack, average, measures, ref, rowRefs);

  const int32_t crop = NoisyRowsAtEnd(format, picture->height, rowRefs, blackLevel, measures.MaxVideo);
  if (crop > 0 && settings.CropNoise) {
    if (log) {
      char line[80];
      std::snprintf(line, sizeof line, "Cropping %d noisy or blank lines from image end", crop);
      log->Add(line);
    }
    // Replaces the caller's image as well, the pointer being passed by reference.
    picture = CropTopLeft(*picture, width, picture->height - crop);
  }

  if (format == dpMeteor || format == dpResurs)
    ref.H = AdvanceWhiteStretch(ref.H, ref.L, average, width, measures.SyncLevel);

  // Read after the crop, so that only the rows kept are scaled.
  const int32_t rows = picture->height;
  const bool tapeLimit = settings.TapeInput && (format == dpMeteor || format == dpResurs);
  float gain = InitialGain;
  for (int32_t r = 0; r < rows; ++r) {
    // Gain correction fills the first 30 points of the progress: row 200 of 1000 reports 6.
    if (r % GainReportRows == 0 && progress) progress(r * 30 / rows, "Gain correction");
    uint16_t* row = Row16(*picture, r);
    int64_t referenceSum = ReferenceSum(format, row, width, ref);
    if (tapeLimit)
      referenceSum = std::max(referenceSum, TapeReferenceSum(format, row, width, measures.SyncLevel,
                                                             blackLevel, ref.L));
    gain = NextGain(gain, ComputedGain(format, referenceSum, blackLevel, ref));
    ApplyRowGain(row, width, blackLevel, gain);
  }
  return measures.Flat;
}
