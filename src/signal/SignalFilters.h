#pragma once

// Linear-phase FIR stages designed by the windowed ideal-response (windowed
// sinc) method. TSignalFIRFilter filters the real part of each block;
// TSignalFIRQuadFilter runs a second tap set over the same input into the
// imaginary part. Blocks are filtered in place; the delay lines carry over
// between blocks, so consecutive blocks are filtered as one signal. The
// design and the filtering are the free pieces of FirDesign and FirKernel;
// these stages add the property rules and the block handling.

#include <cstdint>
#include <string>
#include <vector>

#include "signal/FirDesign.h"
#include "signal/FirKernel.h"
#include "signal/SignalProcessing.h"

class TSignalFIRFilter : public TSignalProcessor {
public:
  static constexpr int32_t MaxTaps = MaxFirTaps;
  static constexpr int32_t TapCapacity = 128;

  // Designed for 44100 Hz: 31 taps, low-pass at 3000 Hz, rectangular window.
  explicit TSignalFIRFilter(std::string name = {});

  // Every setter below designs at once, which also empties the delay lines.
  FilterTypes FilterType() const { return FFilterType; }
  void SetFilterType(FilterTypes value);
  WindowFuncs WindowFunction() const { return FWindowFunction; }
  void SetWindowFunction(WindowFuncs value);
  // Odd, 1 .. 127: an even count is raised by one, a larger one lowered to 127
  // (a count below 1 becomes 1).
  int32_t Taps() const { return FTaps; }
  void SetTaps(int32_t count);
  // Hz. A value <= 0 becomes SampleRate div 4; a value above SampleRate div 2
  // (the rate at the time of the call) is lowered to it. For a low-pass or
  // high-pass PassFreq is the cut-off; for a band-pass PassFreq is the lower
  // and StopFreq the upper edge. A design raises StopFreq to PassFreq + 1 when
  // it lies below PassFreq.
  int32_t PassFreq() const { return FPassFreq; }
  void SetPassFreq(int32_t hz);
  int32_t StopFreq() const { return FStopFreq; }
  void SetStopFreq(int32_t hz);
  // Frequencies of the last design over half the sample rate (1 = Nyquist).
  float NormalisedPassFreq() const { return FNormalisedPassFreq; }
  float NormalisedStopFreq() const { return FNormalisedStopFreq; }

  // Redesigns only when the rate changes. Throws (before changing anything)
  // for a rate below 2 Hz.
  void SetSampleRate(int32_t rate) override;
  void SetBufferSamples(int32_t count) override;
  // re = filtered re, im = 0.
  void ProcessBlock(SCplx* block, int32_t count) override;

  // The two tap sets (TapCapacity values each, the first Taps() in use).
  // Both hold the same design after every design; ReloadTaps restarts the
  // filters from the tap sets as they are now, with empty delay lines.
  float* TapSet1() { return FTapSet1; }
  float* TapSet2() { return FTapSet2; }
  const float* TapSet1() const { return FTapSet1; }
  const float* TapSet2() const { return FTapSet2; }
  void ReloadTaps();

protected:
  // Resizes for the block when needed, copies its real parts into the input
  // buffer and filters them through tap set 1 into output buffer 1.
  void FilterInputThroughTapSet1(const SCplx* block, int32_t count);
  void FilterInputThroughTapSet2(int32_t count);
  const float* Output1() const { return FOutput1.data(); }
  const float* Output2() const { return FOutput2.data(); }

private:
  void Design();

  // Configuration.
  WindowFuncs FWindowFunction = wfRectangular;
  FilterTypes FFilterType = ftLowPass;
  int32_t FTaps = 31;
  int32_t FPassFreq = 3000;    // Hz
  int32_t FStopFreq = 10000;   // Hz
  float FNormalisedPassFreq = 0.0f;
  float FNormalisedStopFreq = 0.0f;
  float FTapSet1[TapCapacity] = {};
  float FTapSet2[TapCapacity] = {};

  // Running state: the filters (taps and delay line) and the work buffers,
  // BlockSamples + 8 values each.
  TFirKernel FKernel1;
  TFirKernel FKernel2;
  std::vector<float> FInput;
  std::vector<float> FOutput1;
  std::vector<float> FOutput2;
};

class TSignalFIRQuadFilter : public TSignalFIRFilter {
public:
  using TSignalFIRFilter::TSignalFIRFilter;
  // re = tap set 1 output, im = tap set 2 output, both from the input re.
  void ProcessBlock(SCplx* block, int32_t count) override;
};
