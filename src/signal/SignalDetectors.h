#pragma once

// Detectors of the amplitude-modulated 2400 Hz subcarrier.
//
// TSignalHilbertDownshift: a quadrature pair of FIR band-pass filters centred
//   on CarrierFrequency (half-width Bandwidth): re and im become the analytic
//   signal of the band, delayed by half the filter length. The pair is a
//   low-pass prototype (FirDesign) shifted up to the carrier, run by two
//   FIR kernels.
// TSignalHilbertAMDetector: its magnitude, the carrier's envelope, in both re
//   and im.
// TSignalHilbertSyncAMDetector: the envelope sampled at every zero crossing
//   of the resonator-cleaned in-phase and quadrature signals (four samples per
//   carrier cycle), packed at the block's start and marked by the count
//   trailer.
// TSignal2ChResonator: two independent resonators over the real part.
//
// All of them work on the block in place and keep their filter history
// between blocks and between streams.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/DecodeFormats.h"
#include "signal/DelayLine.h"
#include "signal/FirDesign.h"
#include "signal/FirKernel.h"
#include "signal/Resonator.h"
#include "signal/SignalProcessing.h"

class TSignalHilbertDownshift : public TSignalProcessor {
public:
  // Carrier 2400 Hz, bandwidth 1100 Hz, 31 taps, optimal Blackman window.
  // SampleRate stays 0 until set; until then the pair is a plain low-pass.
  explicit TSignalHilbertDownshift(std::string name = {});

  // Each setter stores its value and remixes the pair, which also empties
  // its delay lines (even when the value is unchanged).
  int32_t CarrierFrequency() const { return FCarrierFrequency; }
  virtual void SetCarrierFrequency(int32_t hz);
  int32_t Bandwidth() const { return FBandwidth; }  // Hz, half-width of the band
  void SetBandwidth(int32_t hz);
  // As requested; the pair uses the odd count of at most 127 that the FIR
  // design's tap rule makes of it (Taps()).
  int32_t FilterTaps() const { return FFilterTaps; }
  void SetFilterTaps(int32_t count);
  WindowFuncs WindowFunction() const { return FWindowFunction; }
  void SetWindowFunction(WindowFuncs value);

  // Stores and propagates the rate, then redesigns the pair for it. Throws
  // (before changing anything) for a rate below 2 Hz.
  void SetSampleRate(int32_t rate) override;
  // re = in-phase, im = quadrature band-pass output. Timed.
  void ProcessBlock(SCplx* block, int32_t count) override;

  // The pair as designed: Taps() values each, the centre tap at Taps() / 2.
  int32_t Taps() const { return int32_t(FInPhaseTaps.size()); }
  const float* InPhaseTaps() const { return FInPhaseTaps.data(); }
  const float* QuadratureTaps() const { return FQuadratureTaps.data(); }
  // Rate and cut-off of the low-pass prototype. The rate is the last one set
  // (44100 Hz before any); the cut-off is Bandwidth clamped to half the rate
  // that held when Bandwidth was written (a quarter of it for <= 0).
  int32_t PrototypeRate() const { return FPrototypeRate; }
  int32_t PrototypeCutOff() const { return FPrototypeCutOff; }

protected:
  // The quadrature filtering without timing, for the detectors that time
  // their whole block themselves.
  void FilterQuadrature(SCplx* block, int32_t count);
  // The real parts of the block last filtered.
  const float* FilteredInput() const { return FInput.data(); }
  // Designs the low-pass prototype, shifts it up to the carrier at the
  // current rate into the quadrature pair, and restarts both kernels.
  virtual void Remix();
  // A quadrature pair of `taps` (the tap rule's count) for a prototype
  // cut-off of `cutOffHz`, at the current carrier and rate.
  void DesignPair(int32_t taps, int32_t cutOffHz, std::vector<float>& inPhase,
                  std::vector<float>& quadrature) const;

private:

  // Configuration.
  int32_t FCarrierFrequency = CarrierHz;
  int32_t FBandwidth = 1100;         // Hz
  int32_t FFilterTaps = 31;
  WindowFuncs FWindowFunction = wfBlackmanOpt;
  int32_t FPrototypeRate = 44100;    // Hz
  int32_t FPrototypeCutOff = 1100;   // Hz
  std::vector<float> FInPhaseTaps;
  std::vector<float> FQuadratureTaps;

  // Running state: the pair and its work buffers (the block's real parts and
  // the two outputs).
  TFirKernel FInPhase;
  TFirKernel FQuadrature;
  std::vector<float> FInput;
  std::vector<float> FInPhaseOutput;
  std::vector<float> FQuadratureOutput;
};

class TSignalHilbertAMDetector : public TSignalHilbertDownshift {
public:
  using TSignalHilbertDownshift::TSignalHilbertDownshift;
  // re = im = envelope; with a sync band, im = the sync band's envelope.
  // Timed once, filtering included.
  void ProcessBlock(SCplx* block, int32_t count) override;

  // A second band about the carrier beside the detector's own, of
  // half-width hz and `taps` taps (at most the detector's): its envelope,
  // delayed to line up with the detector's, goes to im, for the line
  // tracking to find the syncs where less noise is. 0 Hz, the default,
  // turns it off. Stays designed for later rates, carriers and bands.
  void SetSyncBand(int32_t hz, int32_t taps);
  int32_t SyncBandwidth() const { return FSyncBandwidth; }

protected:
  void Remix() override;

private:
  int32_t FSyncBandwidth = 0;  // Hz, 0: no sync band
  int32_t FSyncTaps = 0;
  TFirKernel FSyncInPhase;
  TFirKernel FSyncQuadrature;
  TDelayLine FSyncDelay;  // the detector's centre tap less the sync band's
  std::vector<float> FWork;  // envelope of the current block
  std::vector<float> FSyncI, FSyncQ, FSyncWork;  // the sync band's outputs and envelope
};

class TSignalHilbertSyncAMDetector : public TSignalHilbertDownshift {
public:
  // As the downshift, plus SampleRate 44100 (stored, not propagated), Q 36
  // and a resonator designed for them. The pair stays an unmodulated low-pass
  // until the next property write remixes it.
  explicit TSignalHilbertSyncAMDetector(std::string name = {});

  // Each of these redesigns the resonators, keeping their states. A
  // combination without a stable resonator (carrier not between 0 and half
  // the rate, Q <= 0) throws std::invalid_argument and changes nothing.
  void SetCarrierFrequency(int32_t hz) override;
  void SetSampleRate(int32_t rate) override;
  int32_t QFactor() const { return FQFactor; }
  void SetQFactor(int32_t q);

  const TResonatorCoefficients& ResonatorCoefficients() const { return FCoefficients; }

  // Envelope samples at the carrier's crossings in re[0 .. k-1], zeros after
  // them, and the count trailer in the last 12 elements. Needs count >= 12
  // (throws std::invalid_argument otherwise). At most count - 12 samples are
  // kept per block; further crossings of that block are dropped so that the
  // trailer never covers valid samples. Timed once.
  void ProcessBlock(SCplx* block, int32_t count) override;

private:
  // Configuration.
  int32_t FQFactor = 36;
  TResonatorCoefficients FCoefficients;  // shared by both resonators

  // Running state.
  std::vector<float> FInPhase;     // resonator-cleaned in-phase signal
  std::vector<float> FQuadrature;  // resonator-cleaned quadrature signal
  std::vector<float> FOutput;      // envelope first, then the crossing samples
  TResonatorState FInPhaseState;
  TResonatorState FQuadratureState;
  bool FInPhasePositive = false;     // sign last seen in the in-phase signal
  bool FQuadraturePositive = false;  // sign last seen in the quadrature signal
  float FPreviousMagnitude = 0.0f;   // envelope at the previous input sample
};

class TSignal2ChResonator : public TSignalProcessor {
public:
  // 44100 Hz (stored, not propagated); left 2125 Hz, right 2975 Hz, Q 7 each.
  explicit TSignal2ChResonator(std::string name = {});

  // A changed value redesigns both resonators (keeping their states); an
  // unchanged one does nothing. A value without a stable design throws
  // std::invalid_argument and changes nothing.
  int32_t LeftFrequency() const { return FLeftFrequency; }    // Hz
  void SetLeftFrequency(int32_t hz);
  int32_t LeftQfactor() const { return FLeftQfactor; }
  void SetLeftQfactor(int32_t q);
  int32_t RightFrequency() const { return FRightFrequency; }  // Hz
  void SetRightFrequency(int32_t hz);
  int32_t RightQfactor() const { return FRightQfactor; }
  void SetRightQfactor(int32_t q);
  void SetSampleRate(int32_t rate) override;

  // re = left resonator over re, im = right resonator over re. Not timed.
  void ProcessBlock(SCplx* block, int32_t count) override;

private:
  struct TDesign {
    TResonatorCoefficients Left, Right;
  };
  // Both resonators for the current settings at the given rate.
  TDesign DesignAt(int32_t rate) const;
  // Stores a changed setting and redesigns, or restores it when the design fails.
  void ChangeSetting(int32_t& setting, int32_t value);

  // Running state.
  TResonatorState FLeftState;
  TResonatorState FRightState;
  // Configuration.
  int32_t FLeftFrequency = 2125;
  int32_t FLeftQfactor = 7;
  int32_t FRightFrequency = 2975;
  int32_t FRightQfactor = 7;
  TDesign FDesign;
  // Work buffers, BlockSamples values each.
  std::vector<float> FLeft;
  std::vector<float> FRight;
};
