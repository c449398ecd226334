/*
 * Looks up a format's constants and derives lengths and picture sizes from plain numbers, keeping
 * no state. All but the two raw picture functions divide through Quotient, so they round toward
 * zero and give 0 for a zero divisor.
 */
#include "formats/DecodeFormats.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Indexed directly by the enum's value, so the rows must stay in the order of TDecodeParameters.
constexpr TDecodeFormatRow FormatTable[DecodeFormatCount] = {
    {2, 256, 12, 1060, 0.6f},   // dpMeteor
    {2, 256, 14, 960, 0.6f},    // dpResurs
    {2, 1040, 7, 2080, 0.6f},   // dpNOAAapt
    {4, 1200, 50, 900, 0.6f},   // dpOkean
    {4, 45, 1, 1500, 0.975f},   // dpSich
    {4, 1200, 12, 1500, 0.6f},  // dpOkeanO
    {4, 840, 7, 840, 0.55f},    // dpMeteosat
    {4, 120, 1, 840, 0.6f},     // dpWEFAX
};

int32_t Quotient(int64_t numerator, int64_t denominator) {
  return denominator == 0 ? 0 : int32_t(numerator / denominator);
}

}  // namespace

const TDecodeFormatRow& DecodeFormatRow(TDecodeParameters format) {
  if (unsigned(format) >= unsigned(DecodeFormatCount))
    throw std::invalid_argument("decode format " + std::to_string(int(format)) +
                                " is outside 0 .. " + std::to_string(DecodeFormatCount - 1));
  return FormatTable[format];
}

int32_t SamplesPerLine(int32_t rate, int32_t linesPerSecond) {
  return Quotient(rate, linesPerSecond);
}

int32_t SyncTemplateLength(int32_t rate, int32_t syncCycles, int32_t syncFrequency) {
  return Quotient(int64_t(syncCycles) * rate, syncFrequency);
}

int32_t SichTemplateLength(int32_t rate) {
  return Quotient(int64_t(rate) * SichTemplateMilliseconds, 1000);
}

int32_t StoreCapacity(int32_t rate) { return Quotient(int64_t(rate) * 6, 5); }

int32_t SyncWatchWindow(int32_t rate, int32_t syncCycles, int32_t syncFrequency, bool tapeInput) {
  if (syncCycles == 1) return 10;
  // At 11025 Hz with a 1040 Hz sync tone: 11025 / 3120 gives 3 samples.
  return Quotient(rate, int64_t(tapeInput ? 2 : 3) * syncFrequency);
}

int32_t RawPictureWidth(int32_t rate, int32_t linesPerSecond) {
  if (linesPerSecond == 0) return 0;
  // Rounded, not truncated: 11025 Hz at 2 lines per second gives 6063.75, so 6064.
  return int32_t(std::nearbyint(rate * 1.1 / linesPerSecond));
}

int32_t RawPictureRows(int32_t rate, int32_t linesPerSecond, int64_t expectedSamples) {
  if (rate <= 0 || expectedSamples <= 0) return 0;
  // The 64-bit expectedSamples widens the product. 105000 samples at 11025 Hz and 2 lines per
  // second give 19 rows, cut to 18 below.
  const int64_t rows = linesPerSecond * expectedSamples / rate;
  return int32_t(rows - rows % 2);
}
