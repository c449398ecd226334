#pragma once

// Fixed recursive filters (constant coefficients, designed for 11025 Hz) and
// an AM demodulator for real signals.
//
// Blocks are worked on in place: the filtered value replaces both re and im.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/DecodeFormats.h"
#include "signal/Resonator.h"
#include "signal/SignalProcessing.h"

// Coefficient sets of the three fixed filters. Each gives its order N, its
// input scaling G (inputs enter the recursion as v / G), its numerator as a
// function of the scaled inputs x[0 .. N] (x[N] newest) and its feedback
// weights a[0 .. N-1] on the outputs y[0 .. N-1] (y[N-1] the previous one).
struct TIir6PoleLowPass {  // Butterworth low-pass: unit gain at 0 Hz, -3 dB near 900 Hz
  static constexpr int Order = 6;
  static const long double Gain;
  static const long double Feedback[Order];
  static long double Numerator(const double* x);
};
struct TIir12PoleBandPass {  // Butterworth band-pass: unit gain at 2400 Hz, -3 dB at 1200 / 3600 Hz
  static constexpr int Order = 12;
  static const long double Gain;
  static const long double Feedback[Order];
  static long double Numerator(const double* x);
};
struct TIir20PoleBandPass {  // band-pass: 0 at 0 Hz, -3 dB near 1020 / 2620 Hz, 0.83 at 2400 Hz
  static constexpr int Order = 20;
  static const long double Gain;
  static const long double Feedback[Order];
  static long double Numerator(const double* x);
};

// A direct-form recursive filter: per sample
//   y[N] = Numerator(x) + sum_j a[j] * y[j],
// summed in extended precision and kept as double in the histories; the
// sample becomes y[N] rounded to single precision. The histories persist
// across blocks and streams (only construction zeroes them).
template <class Design>
class TSignalFixedIIRFilter : public TSignalProcessor {
public:
  static constexpr int Order = Design::Order;
  using History = std::array<double, Order + 1>;  // oldest first, [Order] newest

  using TSignalProcessor::TSignalProcessor;

  // re = im = the filtered re. Measures its own time.
  void ProcessBlock(SCplx* block, int32_t count) override;

  const History& InputHistory() const { return FInput; }
  const History& OutputHistory() const { return FOutput; }

private:
  History FInput{};   // scaled inputs v / G
  History FOutput{};
  // Work lines of Order + 1 + BlockSamples values: the history followed by
  // the block, so that the window of every sample is contiguous and nothing
  // is shifted per sample.
  std::vector<double> FInputLine;
  std::vector<double> FOutputLine;
};

extern template class TSignalFixedIIRFilter<TIir6PoleLowPass>;
extern template class TSignalFixedIIRFilter<TIir12PoleBandPass>;
extern template class TSignalFixedIIRFilter<TIir20PoleBandPass>;

class TSignalIIRFilter6pole : public TSignalFixedIIRFilter<TIir6PoleLowPass> {
public:
  using TSignalFixedIIRFilter::TSignalFixedIIRFilter;
};

class TSignalIIRFilter12pole : public TSignalFixedIIRFilter<TIir12PoleBandPass> {
public:
  using TSignalFixedIIRFilter::TSignalFixedIIRFilter;
};

class TSignalIIRFilter20pole : public TSignalFixedIIRFilter<TIir20PoleBandPass> {
public:
  using TSignalFixedIIRFilter::TSignalFixedIIRFilter;
};

// AM demodulator for a real signal. By default it rectifies at twice the rate
// (each sample preceded by the mean of it and the one before) and averages
// each pair back to one sample; optionally it smooths the rectified stream
// first (BoxcarIntegration), or instead multiplies the signal by a carrier
// regenerated with a 2400 Hz resonator (IsSynchronous). Writes re only; im is
// left as it came in. Measures its own time.
class TSignalSyncDemod : public TSignalProcessor {
public:
  static constexpr int32_t CarrierFrequency = CarrierHz;
  static constexpr int32_t QFactor = 36;

  explicit TSignalSyncDemod(std::string name = {});

  void SetSampleRate(int32_t rate) override;
  void ProcessBlock(SCplx* block, int32_t count) override;

  bool IsSynchronous() const { return FIsSynchronous; }
  void SetIsSynchronous(bool value) { FIsSynchronous = value; }
  bool BoxcarIntegration() const { return FBoxcarIntegration; }
  void SetBoxcarIntegration(bool value) { FBoxcarIntegration = value; }

private:
  void EnsureWork(int32_t count);
  void Demodulate(SCplx* block, int32_t count);
  void DemodulateEnvelope(SCplx* block, int32_t count);
  void Smooth(float* data, int32_t count);

  // Configuration.
  TResonatorCoefficients FCarrier;
  bool FIsSynchronous = false;
  bool FBoxcarIntegration = false;

  // Running state: persists across blocks and streams.
  TResonatorState FCarrierState;
  float FPreviousInput = 0.0f;                 // re of the last element of the previous block
  std::array<float, 7> FSmoothInput{};         // smoothing low-pass histories, oldest first
  std::array<float, 7> FSmoothOutput{};

  // 2 * BlockSamples + 2 values: the doubled-rate stream of envelope mode, or
  // the regenerated carrier of synchronous mode. Sized for the larger use so
  // that switching modes between blocks of one length stays in bounds.
  std::vector<float> FWork;
};
