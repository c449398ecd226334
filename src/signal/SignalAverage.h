#pragma once

// Collecting stages: they leave the block unchanged and are read after a run.

#include <cstdint>
#include <span>
#include <vector>

#include "signal/SignalProcessing.h"

// Folds the stream at a fixed period and keeps, for every position of the
// period, the mean of re (MeanRe) and of im (MeanIm) of all samples seen
// there.
class TSignalAverage : public TSignalProcessor {
public:
  explicit TSignalAverage(std::string name = {});

  // Throws std::logic_error when no fold length has been set.
  void ProcessBlock(SCplx* block, int32_t count) override;

  // Period in samples, >= 1 (std::invalid_argument otherwise); re-creates
  // and clears both tables.
  void SetFoldLength(int32_t length);
  // Zeroes both tables, the position and Sweeps.
  void Reset();

  int32_t FoldLength() const { return FFoldLength; }
  // Number of periods begun, the one in progress included.
  int32_t Sweeps() const { return FSweeps; }
  bool HasTables() const { return !FMeanRe.empty(); }
  std::span<const float> MeanRe() const { return FMeanRe; }
  std::span<const float> MeanIm() const { return FMeanIm; }

private:
  void FoldRun(const SCplx* block, int32_t count);

  int32_t FSweeps = 0;
  int32_t FFoldLength = 0;
  std::vector<float> FMeanRe;
  std::vector<float> FMeanIm;
  int32_t FIndex = 0;  // position of the next sample in the period
};

// Captures the first 3 * CaptureLength samples of a stream (re) and computes
// their autocorrelation on request.
class TSignalAutocorrelation : public TSignalProcessor {
public:
  using TSignalProcessor::TSignalProcessor;

  void ProcessBlock(SCplx* block, int32_t count) override;

  int32_t CaptureLength() const { return FCaptureLength; }
  // L >= 1 (std::invalid_argument otherwise). A new length re-creates and
  // clears both buffers and restarts the capture; the same length does
  // nothing.
  void SetCaptureLength(int32_t length);
  int32_t CapturedSamples() const { return FFill; }
  // Lags the result holds: (7 L) / 3, about 1.17 s of a 1.5 s capture.
  int32_t LagCount() const { return 7 * FCaptureLength / 3; }

  bool RemoveMean() const { return FRemoveMean; }
  void SetRemoveMean(bool value) { FRemoveMean = value; }

  // Unbiased autocorrelation of the captured samples for lags 0 ..
  // LagCount() - 1 (sum of v[i] v[i+k] over 3L - k). With RemoveMean, first
  // computes MeanLevel, MinLevel and MaxLevel and removes the mean from the
  // captured samples (in place). The span is valid until the next call.
  std::span<const float> Compute();

  float MinLevel() const { return FMinLevel; }    // lowest of the smoothed capture
  float MaxLevel() const { return FMaxLevel; }    // highest of the smoothed capture
  float MeanLevel() const { return FMeanLevel; }  // mean of the capture

private:
  void MeasureLevels();

  int32_t FCaptureLength = 0;
  int32_t FFill = 0;
  std::vector<float> FCapture;  // 3L samples
  std::vector<float> FResult;   // 3L values: the captured im parts, then the autocorrelation
  bool FRemoveMean = false;
  float FMinLevel = 0.0f;
  float FMaxLevel = 0.0f;
  float FMeanLevel = 0.0f;
};
