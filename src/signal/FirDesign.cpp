/*
 * Builds the taps of a linear-phase FIR filter in one buffer: the ideal response is written first,
 * then the window is applied to it in place. The small helpers bring a requested tap count, rate
 * or frequency into range; the design itself calls none of them, so callers apply them beforehand.
 */
#include "signal/FirDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "vendor/nsp/nsp.h"

namespace {

// Ideal (unwindowed) response for k = 0 .. m, mirrored around the centre tap
// m. Computed in long double and stored as float.
void IdealResponse(FilterTypes type, float fp, float fq, float* taps, int32_t n) {
  const int32_t m = n / 2;
  const long double pi = std::numbers::pi_v<long double>;
  const long double lp = fp, lq = fq;
  switch (type) {
    // The centre is the limit of sin(pi k f) / (pi k) at k = 0, where the loop's formula would
    // divide by zero.
    case ftLowPass: taps[m] = fp; break;
    case ftHighPass: taps[m] = 1.0f - fp; break;
    case ftBandPass: taps[m] = fq - fp; break;
  }
  for (int32_t k = 1; k <= m; ++k) {
    const long double pk = pi * k;
    long double h = 0.0L;
    switch (type) {
      case ftLowPass: h = std::sin(pk * lp) / pk; break;
      // A unit impulse less the low-pass: hence 1 - fp at the centre and the sign turned
      // elsewhere.
      case ftHighPass: h = -std::sin(pk * lp) / pk; break;
      case ftBandPass: h = (std::sin(pk * lq) - std::sin(pk * lp)) / pk; break;
    }
    taps[m - k] = taps[m + k] = static_cast<float>(h);
  }
}

void ApplyWindow(WindowFuncs window, float* taps, int32_t n) {
  switch (window) {
    // Leaves the ideal response untouched, so a caller can apply a window of its own, as
    // PhaseTable does.
    case wfRectangular: break;
    case wfBartlett: nspsWinBartlett(taps, n); break;
    case wfHann: nspsWinHann(taps, n); break;
    case wfHamming: nspsWinHamming(taps, n); break;
    case wfBlackmanStd: nspsWinBlackmanStd(taps, n); break;
    case wfBlackmanOpt: nspsWinBlackmanOpt(taps, n); break;
  }
}

}  // namespace

void CheckFilterSampleRate(int32_t rate) {
  if (rate < 2)
    throw std::invalid_argument("filter: sample rate must be at least 2 Hz, got " +
                                std::to_string(rate) + " Hz");
}

int32_t FirTapCount(int32_t requested) {
  if (requested % 2 == 0) ++requested;
  // The upper limit is odd too, so clamping keeps the count odd: 128 becomes 129, then 127.
  return std::clamp(requested, int32_t{1}, MaxFirTaps);
}

int32_t ClampFilterFrequency(int32_t hz, int32_t rate) {
  if (hz <= 0) hz = rate / 4;
  return std::min(hz, rate / 2);
}

std::vector<float> DesignWindowedSinc(FilterTypes type, WindowFuncs window, int32_t taps,
                                      float normalisedPass, float normalisedStop) {
  // With an even count the mirrored write would pass the end: 4 taps give m = 2 and reach taps[4].
  // MaxFirTaps is not enforced here; the clock resampler asks for 8193.
  if (taps < 1 || taps % 2 == 0)
    throw std::invalid_argument("filter design: the tap count must be odd and positive, got " +
                                std::to_string(taps));
  std::vector<float> h(size_t(taps), 0.0f);
  IdealResponse(type, normalisedPass, normalisedStop, h.data(), taps);
  ApplyWindow(window, h.data(), taps);
  return h;
}
