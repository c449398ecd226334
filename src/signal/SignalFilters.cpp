/*
 * Runs the real part of a block through one or two windowed-sinc kernels and writes the result
 * back into the same block. The design setters store a value and call Design, which fills both tap
 * arrays and reloads both kernels. Tap set 1 copies the real parts into FInput, which tap set 2
 * then reads, so set 1 has to run first.
 */
#include "signal/SignalFilters.h"

#include <algorithm>
#include <stdexcept>

TSignalFIRFilter::TSignalFIRFilter(std::string name) : TSignalProcessor(std::move(name)) {
  // No sink yet, so the base stores the rate without propagating it.
  TSignalProcessor::SetSampleRate(44100);
  // Design divides by half the sample rate, so the rate has to be set first.
  Design();
}

void TSignalFIRFilter::SetFilterType(FilterTypes value) {
  FFilterType = value;
  Design();
}

void TSignalFIRFilter::SetWindowFunction(WindowFuncs value) {
  FWindowFunction = value;
  Design();
}

void TSignalFIRFilter::SetTaps(int32_t count) {
  FTaps = FirTapCount(count);
  Design();
}

void TSignalFIRFilter::SetPassFreq(int32_t hz) {
  FPassFreq = ClampFilterFrequency(hz, SampleRate());
  Design();
}

void TSignalFIRFilter::SetStopFreq(int32_t hz) {
  FStopFreq = ClampFilterFrequency(hz, SampleRate());
  Design();
}

void TSignalFIRFilter::SetSampleRate(int32_t rate) {
  // Checked before the base stores and forwards the rate; a rate below 2 would also make half zero
  // in Design.
  CheckFilterSampleRate(rate);
  const int32_t old = SampleRate();
  TSignalProcessor::SetSampleRate(rate);
  if (rate != old) Design();
}

void TSignalFIRFilter::SetBufferSamples(int32_t count) {
  // A negative count would wrap to a huge size in the cast below.
  count = std::max(count, int32_t{0});
  // Eight values of slack past the block end; nothing reads them.
  const size_t length = size_t(count) + 8;
  FInput.assign(length, 0.0f);
  FOutput1.assign(length, 0.0f);
  FOutput2.assign(length, 0.0f);
  SetBlockSamples(count);
}

void TSignalFIRFilter::Design() {
  if (FStopFreq < FPassFreq) FStopFreq = FPassFreq + 1;
  // Integer division, so 11025 Hz gives 5512. At 44100 Hz half is 22050, and 3000 Hz becomes about
  // 0.136.
  const int32_t half = SampleRate() / 2;
  FNormalisedPassFreq = float(FPassFreq) / float(half);
  FNormalisedStopFreq = float(FStopFreq) / float(half);
  const int32_t n = FTaps;
  // Tap set 2 gets the same design as tap set 1.
  const std::vector<float> taps =
      DesignWindowedSinc(FFilterType, FWindowFunction, n, FNormalisedPassFreq, FNormalisedStopFreq);
  std::copy(taps.begin(), taps.end(), FTapSet1);
  std::copy(taps.begin(), taps.end(), FTapSet2);
  ReloadTaps();
}

void TSignalFIRFilter::ReloadTaps() {
  FKernel1.Load({FTapSet1, size_t(FTaps)});
  FKernel2.Load({FTapSet2, size_t(FTaps)});
}

void TSignalFIRFilter::FilterInputThroughTapSet1(const SCplx* block, int32_t count) {
  // The resize touches only the work buffers, so the kernels' delay lines survive a change of
  // block length.
  if (count != BlockSamples()) SetBufferSamples(count);
  nspcbReal(block, FInput.data(), count);
  FKernel1.Filter(FInput.data(), FOutput1.data(), count);
}

void TSignalFIRFilter::FilterInputThroughTapSet2(int32_t count) {
  FKernel2.Filter(FInput.data(), FOutput2.data(), count);
}

void TSignalFIRFilter::ProcessBlock(SCplx* block, int32_t count) {
  if (count <= 0) return;
  FilterInputThroughTapSet1(block, count);
  nspcb2RealToCplx(FOutput1.data(), nullptr, block, count);
}

void TSignalFIRQuadFilter::ProcessBlock(SCplx* block, int32_t count) {
  if (count <= 0) return;
  FilterInputThroughTapSet1(block, count);
  FilterInputThroughTapSet2(count);
  nspcb2RealToCplx(Output1(), Output2(), block, count);
}
