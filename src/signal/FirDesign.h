#pragma once

// Linear-phase FIR design by the windowed ideal-response (windowed sinc)
// method, apart from any stage: the stages and detectors that filter keep
// their own property rules and call this for the taps.

#include <cstdint>
#include <vector>

enum FilterTypes : uint8_t { ftLowPass, ftHighPass, ftBandPass };
enum WindowFuncs : uint8_t {
  wfRectangular,
  wfBartlett,
  wfHann,
  wfHamming,
  wfBlackmanStd,
  wfBlackmanOpt
};

constexpr int32_t MaxFirTaps = 127;

// The tap count a design uses for a requested count: odd (an even count is
// raised by one), 1 .. 127.
int32_t FirTapCount(int32_t requested);

// Throws std::invalid_argument unless rate >= 2 Hz: a design needs a nonzero
// half rate to normalise its frequencies by.
void CheckFilterSampleRate(int32_t rate);

// A filter frequency as the stages store it: <= 0 means a quarter of the
// rate; never above half the rate.
int32_t ClampFilterFrequency(int32_t hz, int32_t rate);

// `taps` values (odd, >= 1) of the ideal response of `type`, mirrored about
// the centre tap and shaped by `window`. Frequencies are normalised to half
// the sample rate (1 = Nyquist); a low-pass or high-pass uses only
// normalisedPass, a band-pass passes normalisedPass .. normalisedStop.
std::vector<float> DesignWindowedSinc(FilterTypes type, WindowFuncs window, int32_t taps,
                                      float normalisedPass, float normalisedStop = 0.0f);
