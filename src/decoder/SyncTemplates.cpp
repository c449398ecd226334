#include "decoder/SyncTemplates.h"

#include <cmath>
#include <numbers>

void FillToneTemplate(float* sync, int32_t length, int32_t syncCycles, int32_t syncFrequency,
                      int32_t rate) {
  if (length <= 0 || rate <= 0) return;
  if (syncCycles > 1) {
    const double step = 2.0 * std::numbers::pi * syncFrequency / rate;
    for (int32_t i = 0; i < length; ++i) sync[i] = float(std::sin(step * i));
    return;
  }
  const double step = std::numbers::pi * syncFrequency / rate;
  const int32_t half = length / 2;
  for (int32_t i = 0; i < length; ++i) {
    const double hump = std::sin(step * i);
    sync[i] = float(i < half ? -hump : hump);
  }
}

void FillSichTemplate(float* sync, int32_t length) {
  const int32_t low = length * 2 / 3;
  for (int32_t i = 0; i < length; ++i) sync[i] = i < low ? -1.0f : 1.0f;
}

double SyncStartInTemplate(int32_t length, int32_t rate, bool sich, int32_t syncCycles,
                           int32_t syncFrequency) {
  if (rate <= 0) return 0;
  if (sich) {
    constexpr double SichLowSeconds = 0.022;
    const int32_t firstHigh = length * 2 / 3;
    return (firstHigh - 0.5) - SichLowSeconds * rate;
  }
  if (syncCycles != 1 || syncFrequency <= 0) return 0;
  // The step: the sync's low half-cycle, then high.
  return (length / 2 - 0.5) - rate / (2.0 * syncFrequency);
}

float TemplateCorrelation(const SCplx* samples, const float* sync, int32_t length) {
  if (length < 1) return 0.0f;
  // Eight partial sums let the compiler keep the products in vector lanes;
  // the sliced values are +-1, so the order of summation changes the result
  // only in the last bits.
  constexpr int Lanes = 8;
  float partial[Lanes] = {};
  int32_t i = 0;
  for (; i + Lanes <= length; i += Lanes)
    for (int j = 0; j < Lanes; ++j) partial[j] += samples[i + j].im * sync[i + j];
  float sum = ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
              ((partial[4] + partial[5]) + (partial[6] + partial[7]));
  for (; i < length; ++i) sum += samples[i].im * sync[i];
  return sum / float(length);
}
