#include "signal/SignalFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// Ideal (unwindowed) response for k = 0 .. m, mirrored around the centre tap
// m. Computed in long double and stored as float.
void IdealResponse(FilterTypes type, float fp, float fq, float* taps, int32_t n) {
  const int32_t m = n / 2;
  const long double pi = std::numbers::pi_v<long double>;
  const long double lp = fp, lq = fq;
  switch (type) {
    case ftLowPass: taps[m] = fp; break;
    case ftHighPass: taps[m] = 1.0f - fp; break;
    case ftBandPass: taps[m] = fq - fp; break;
  }
  for (int32_t k = 1; k <= m; ++k) {
    const long double pk = pi * k;
    long double h = 0.0L;
    switch (type) {
      case ftLowPass: h = std::sin(pk * lp) / pk; break;
      case ftHighPass: h = -std::sin(pk * lp) / pk; break;
      case ftBandPass: h = (std::sin(pk * lq) - std::sin(pk * lp)) / pk; break;
    }
    taps[m - k] = taps[m + k] = static_cast<float>(h);
  }
}

void ApplyWindow(WindowFuncs window, float* taps, int32_t n) {
  switch (window) {
    case wfRectangular: break;
    case wfBartlett: nspsWinBartlett(taps, n); break;
    case wfHann: nspsWinHann(taps, n); break;
    case wfHamming: nspsWinHamming(taps, n); break;
    case wfBlackmanStd: nspsWinBlackmanStd(taps, n); break;
    case wfBlackmanOpt: nspsWinBlackmanOpt(taps, n); break;
  }
}

// Restarts a library filter from the given taps with an empty delay line.
void RestartFilter(NSPFirState& state, bool& initialised, const float* taps, int32_t n) {
  if (initialised) nspFirFree(&state);
  nspsFirInit(taps, n, nullptr, &state);
  initialised = true;
}

}  // namespace

void CheckFilterSampleRate(int32_t rate) {
  if (rate < 2)
    throw std::invalid_argument("filter: sample rate must be at least 2 Hz, got " +
                                std::to_string(rate) + " Hz");
}

TSignalFIRFilter::TSignalFIRFilter(std::string name) : TSignalProcessor(std::move(name)) {
  // No sink yet, so the base stores the rate without propagating it.
  TSignalProcessor::SetSampleRate(44100);
  Design();
}

TSignalFIRFilter::~TSignalFIRFilter() {
  if (FState1Initialised) nspFirFree(&FState1);
  if (FState2Initialised) nspFirFree(&FState2);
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
  if (count % 2 == 0) ++count;
  FTaps = std::clamp(count, int32_t{1}, MaxTaps);
  Design();
}

namespace {
// The frequency rule shared by PassFreq and StopFreq: <= 0 means a quarter of
// the rate; never above half the rate at the time of the call.
int32_t ClampFilterFrequency(int32_t hz, int32_t rate) {
  if (hz <= 0) hz = rate / 4;
  return std::min(hz, rate / 2);
}
}  // namespace

void TSignalFIRFilter::SetPassFreq(int32_t hz) {
  FPassFreq = ClampFilterFrequency(hz, SampleRate());
  Design();
}

void TSignalFIRFilter::SetStopFreq(int32_t hz) {
  FStopFreq = ClampFilterFrequency(hz, SampleRate());
  Design();
}

void TSignalFIRFilter::SetSampleRate(int32_t rate) {
  CheckFilterSampleRate(rate);
  const int32_t old = SampleRate();
  TSignalProcessor::SetSampleRate(rate);
  if (rate != old) Design();
}

void TSignalFIRFilter::SetBufferSamples(int32_t count) {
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
  const int32_t half = SampleRate() / 2;
  FNormalisedPassFreq = float(FPassFreq) / float(half);
  FNormalisedStopFreq = float(FStopFreq) / float(half);
  const int32_t n = FTaps;
  // Tap set 2 gets the same design as tap set 1.
  IdealResponse(FFilterType, FNormalisedPassFreq, FNormalisedStopFreq, FTapSet1, n);
  ApplyWindow(FWindowFunction, FTapSet1, n);
  std::copy(FTapSet1, FTapSet1 + n, FTapSet2);
  RestartFilter(FState1, FState1Initialised, FTapSet1, n);
  RestartFilter(FState2, FState2Initialised, FTapSet2, n);
}

void TSignalFIRFilter::ReloadTaps() {
  if (FState1Initialised) RestartFilter(FState1, FState1Initialised, FTapSet1, FTaps);
  if (FState2Initialised) RestartFilter(FState2, FState2Initialised, FTapSet2, FTaps);
}

void TSignalFIRFilter::FilterInputThroughTapSet1(const SCplx* block, int32_t count) {
  if (count != BlockSamples()) SetBufferSamples(count);
  nspcbReal(block, FInput.data(), count);
  nspsbFir(&FState1, FInput.data(), FOutput1.data(), count);
}

void TSignalFIRFilter::FilterInputThroughTapSet2(int32_t count) {
  nspsbFir(&FState2, FInput.data(), FOutput2.data(), count);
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
