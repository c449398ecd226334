#pragma once

// The 2400 Hz envelope of stretches of a recording, as the decode's AM
// detector makes it (1350 Hz, 21 taps): what the recording-wide measures of
// level and clock read.

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/SignalAnalysis.h"
#include "signal/SignalDetectors.h"
#include "signal/SignalSource.h"

class TEnvelopeStretches {
public:
  // sampleRate: Hz, the recording's.
  TEnvelopeStretches(const TAnalysisInput& input, int32_t sampleRate);
  ~TEnvelopeStretches();

  // Envelope of count samples from sample start (envelope sample i belongs
  // to recording sample start + i, less the detector's fixed delay); fewer
  // when the recording ends first. Valid until the next call.
  std::span<const float> Read(int32_t start, int32_t count);

private:
  class TCapture : public TSignalProcessor {
  public:
    TCapture() : TSignalProcessor("Envelope_capture") {}
    void Reset(int32_t count);
    void ProcessBlock(SCplx* block, int32_t count) override;
    std::span<const float> Values() const { return {FValues.data(), size_t(FFill)}; }

  private:
    std::vector<float> FValues;
    int32_t FFill = 0;
  };

  const TAnalysisInput& FInput;
  TSignalSource FSource{"Signal_source"};
  TSignalHilbertAMDetector FDetector{"AM_demod"};
  TCapture FCapture;
};
