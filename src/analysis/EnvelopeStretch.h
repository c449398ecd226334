#pragma once

// The 2400 Hz envelope of stretches of a recording, as the decode's AM
// detector makes it (1350 Hz, 21 taps, or another setup): what the
// recording-wide measures of level and clock, and the video SNR, read.

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/SignalAnalysis.h"
#include "signal/SignalDetectors.h"
#include "signal/SignalSource.h"

// An envelope detector on the 2400 Hz carrier: half-width of its band and taps.
struct TEnvelopeDetectorSetup {
  int32_t BandwidthHz = 1350;
  int32_t Taps = 21;
};

class TEnvelopeStretches {
public:
  // sampleRate: Hz, the recording's. The detector is the decode's unless
  // another is given.
  TEnvelopeStretches(const TAnalysisInput& input, int32_t sampleRate,
                     const TEnvelopeDetectorSetup& detector = {});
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
