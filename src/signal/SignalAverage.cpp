/*
 * Two collectors read their blocks without changing them: one updates running means per position
 * of a fixed period, the other fills a buffer once and correlates it on request. Both need their
 * length set before they yield results, and both carry their position across blocks, so block
 * sizes need not match the lengths.
 */
#include "signal/SignalAverage.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// ---------------------------------------------------------------------------
// Folded average

TSignalAverage::TSignalAverage(std::string name) : TSignalProcessor(std::move(name)) { Reset(); }

void TSignalAverage::SetFoldLength(int32_t length) {
  if (length < 1)
    throw std::invalid_argument("TSignalAverage: fold length must be at least 1, got " +
                                std::to_string(length));
  FFoldLength = length;
  FMeanRe.assign(size_t(length), 0.0f);
  FMeanIm.assign(size_t(length), 0.0f);
  // Also rewinds FIndex, which could otherwise lie past the end of a shorter table.
  Reset();
}

void TSignalAverage::Reset() {
  std::fill(FMeanRe.begin(), FMeanRe.end(), 0.0f);
  std::fill(FMeanIm.begin(), FMeanIm.end(), 0.0f);
  FIndex = 0;
  FSweeps = 0;
}

void TSignalAverage::ProcessBlock(SCplx* block, int32_t count) {
  if (count <= 0) return;
  if (FMeanRe.empty()) throw std::logic_error("TSignalAverage: fold length is not set");
  // Runs of consecutive positions share one sweep count, so each run is a
  // plain loop over contiguous table entries.
  while (count > 0) {
    // Counted before folding, so the divisor in FoldRun is at least 1.
    if (FIndex == 0) ++FSweeps;
    // With fold length 5, FIndex 3 and count 9, the runs are 2, 5 and 2, leaving FIndex at 2.
    const int32_t run = std::min(count, FFoldLength - FIndex);
    FoldRun(block, run);
    block += run;
    count -= run;
    FIndex += run;
    if (FIndex == FFoldLength) FIndex = 0;
  }
}

void TSignalAverage::FoldRun(const SCplx* block, int32_t count) {
  const float s = static_cast<float>(FSweeps);
  const float previous = s - 1.0f;
  float* re = FMeanRe.data() + FIndex;
  float* im = FMeanIm.data() + FIndex;
  for (int32_t i = 0; i < count; ++i) {
    // In sweep 3 a mean of 4 and a sample of 7 give (2 * 4 + 7) / 3 = 5; in sweep 1 the old value
    // has weight 0.
    re[i] = (previous * re[i] + block[i].re) / s;
    im[i] = (previous * im[i] + block[i].im) / s;
  }
}

// ---------------------------------------------------------------------------
// Autocorrelation

void TSignalAutocorrelation::SetCaptureLength(int32_t length) {
  if (length < 1)
    throw std::invalid_argument("TSignalAutocorrelation: capture length must be at least 1, got " +
                                std::to_string(length));
  if (length == FCaptureLength) return;
  FCaptureLength = length;
  FCapture.assign(3 * size_t(length), 0.0f);
  FResult.assign(3 * size_t(length), 0.0f);
  FFill = 0;
}

void TSignalAutocorrelation::ProcessBlock(SCplx* block, int32_t count) {
  const int32_t room = int32_t(FCapture.size()) - FFill;
  const int32_t c = std::min(count, room);
  // Covers a full buffer, an unset length and an empty block alike.
  if (c <= 0) return;
  nspcbCplxTo2Real(block, FCapture.data() + FFill, FResult.data() + FFill, c);
  FFill += c;
}

void TSignalAutocorrelation::MeasureLevels() {
  const int32_t total = int32_t(FCapture.size());
  double sum = 0.0;
  for (float v : FCapture) sum += v;
  // Divides by the full buffer size, so positions not yet captured count as zeros.
  FMeanLevel = static_cast<float>(sum / total);
  // The extremes of a lightly smoothed copy, so that single spikes count
  // for little.
  float x = FMeanLevel;
  FMinLevel = x;
  FMaxLevel = x;
  for (float v : FCapture) {
    // A lone sample 100 above x moves it by only 10.
    x = (9.0f * x + v) / 10.0f;
    FMinLevel = std::min(FMinLevel, x);
    FMaxLevel = std::max(FMaxLevel, x);
  }
  // Comes after the extremes, which thus keep the offset of the samples; a repeated Compute
  // measures samples already centred.
  nspsbSub1(FMeanLevel, FCapture.data(), total);
}

std::span<const float> TSignalAutocorrelation::Compute() {
  if (FCapture.empty()) throw std::logic_error("TSignalAutocorrelation: capture length is not set");
  // Clears the im parts that ProcessBlock stored here.
  std::fill(FResult.begin(), FResult.end(), 0.0f);
  if (FRemoveMean) MeasureLevels();
  const int32_t lags = LagCount();
  // For L = 100 this asks for 233 lags of 300 samples, so the last lag still averages 68 products.
  nspsAutoCorr(FCapture.data(), int32_t(FCapture.size()), FResult.data(), lags, NSP_UnBiased);
  return std::span<const float>(FResult.data(), size_t(lags));
}
