#include "signal/SignalDetectors.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

// ---------------------------------------------------------------------------
// TSignalHilbertDownshift

TSignalHilbertDownshift::TSignalHilbertDownshift(std::string name)
    : TSignalProcessor(std::move(name)) {
  SetBandwidth(1100);
}

void TSignalHilbertDownshift::SetCarrierFrequency(int32_t hz) {
  FCarrierFrequency = hz;
  Remix();
}

void TSignalHilbertDownshift::SetBandwidth(int32_t hz) {
  FBandwidth = hz;
  FPrototypeCutOff = ClampFilterFrequency(hz, FPrototypeRate);
  Remix();
}

void TSignalHilbertDownshift::SetFilterTaps(int32_t count) {
  FFilterTaps = count;
  Remix();
}

void TSignalHilbertDownshift::SetWindowFunction(WindowFuncs value) {
  FWindowFunction = value;
  Remix();
}

void TSignalHilbertDownshift::SetSampleRate(int32_t rate) {
  CheckFilterSampleRate(rate);
  TSignalProcessor::SetSampleRate(rate);
  FPrototypeRate = rate;
  Remix();
}

void TSignalHilbertDownshift::Remix() {
  DesignPair(FFilterTaps, FPrototypeCutOff, FInPhaseTaps, FQuadratureTaps);
  FInPhase.Load(FInPhaseTaps);
  FQuadrature.Load(FQuadratureTaps);
}

void TSignalHilbertDownshift::DesignPair(int32_t taps, int32_t cutOffHz, std::vector<float>& inPhase,
                                         std::vector<float>& quadrature) const {
  // The low-pass prototype: unit gain at 0 Hz, cut-off cutOffHz.
  const int32_t n = FirTapCount(taps);
  const float cutOff = float(cutOffHz) / float(FPrototypeRate / 2);
  inPhase = DesignWindowedSinc(ftLowPass, FWindowFunction, n, cutOff);
  quadrature = inPhase;
  const int32_t centre = n / 2;
  const int32_t fs = SampleRate();
  if (fs != 0) {
    // Shifting the low-pass up to the carrier: 2cos gives the in-phase
    // band-pass (unit gain at the carrier), 2sin the same band a quarter
    // period later, both with zero phase about the centre tap.
    const double step = 2.0 * std::numbers::pi * FCarrierFrequency / fs;
    for (int32_t i = 0; i < n; ++i) {
      const float x = static_cast<float>(double(i - centre) * step);
      inPhase[size_t(i)] = static_cast<float>(inPhase[size_t(i)] * 2.0 * std::cos(x));
      quadrature[size_t(i)] = static_cast<float>(quadrature[size_t(i)] * 2.0 * std::sin(x));
    }
  }
}

void TSignalHilbertDownshift::FilterQuadrature(SCplx* block, int32_t count) {
  if (count <= 0) return;
  if (size_t(count) != FInput.size()) {
    FInput.assign(size_t(count), 0.0f);
    FInPhaseOutput.assign(size_t(count), 0.0f);
    FQuadratureOutput.assign(size_t(count), 0.0f);
  }
  nspcbReal(block, FInput.data(), count);
  FInPhase.Filter(FInput.data(), FInPhaseOutput.data(), count);
  FQuadrature.Filter(FInput.data(), FQuadratureOutput.data(), count);
  nspcb2RealToCplx(FInPhaseOutput.data(), FQuadratureOutput.data(), block, count);
}

void TSignalHilbertDownshift::ProcessBlock(SCplx* block, int32_t count) {
  const TStageTimer timer(*this);
  FilterQuadrature(block, count);
}

// ---------------------------------------------------------------------------
// TSignalHilbertAMDetector

namespace {

// out[i] = |i[i] + j q[i]|.
void Magnitude(const float* i, const float* q, float* out, int32_t count) {
  for (int32_t k = 0; k < count; ++k) out[k] = std::sqrt(i[k] * i[k] + q[k] * q[k]);
}

}  // namespace

void TSignalHilbertAMDetector::ProcessBlock(SCplx* block, int32_t count) {
  if (count <= 0) return;
  if (size_t(count) != FWork.size()) {
    FWork.assign(size_t(count), 0.0f);
    if (FSyncBandwidth > 0) {
      FSyncI.assign(size_t(count), 0.0f);
      FSyncQ.assign(size_t(count), 0.0f);
      FSyncWork.assign(size_t(count), 0.0f);
    }
  }
  const TStageTimer timer(*this);
  FilterQuadrature(block, count);
  float* work = FWork.data();
  nspcbPowerSpectr(block, work, count);
  nspsbSqrt1(work, count);
  if (FSyncBandwidth <= 0 || FSyncWork.size() != size_t(count)) {
    nspcb2RealToCplx(work, work, block, count);
    return;
  }
  FSyncInPhase.Filter(FilteredInput(), FSyncI.data(), count);
  FSyncQuadrature.Filter(FilteredInput(), FSyncQ.data(), count);
  Magnitude(FSyncI.data(), FSyncQ.data(), FSyncI.data(), count);
  FSyncDelay.Process(FSyncI.data(), FSyncWork.data(), count);
  nspcb2RealToCplx(work, FSyncWork.data(), block, count);
}

void TSignalHilbertAMDetector::SetSyncBand(int32_t hz, int32_t taps) {
  FSyncBandwidth = std::max(hz, 0);
  FSyncTaps = taps;
  FWork.clear();  // the next block sizes the sync band's buffers
  Remix();
}

void TSignalHilbertAMDetector::Remix() {
  TSignalHilbertDownshift::Remix();
  if (FSyncBandwidth <= 0) return;
  std::vector<float> inPhase, quadrature;
  const int32_t taps = std::min(FirTapCount(FSyncTaps), Taps());
  DesignPair(taps, ClampFilterFrequency(FSyncBandwidth, PrototypeRate()), inPhase, quadrature);
  FSyncInPhase.Load(inPhase);
  FSyncQuadrature.Load(quadrature);
  FSyncDelay.Reset(Taps() / 2 - int32_t(inPhase.size()) / 2, 0.0f);
}

// ---------------------------------------------------------------------------
// TSignalHilbertSyncAMDetector

TSignalHilbertSyncAMDetector::TSignalHilbertSyncAMDetector(std::string name)
    : TSignalHilbertDownshift(std::move(name)) {
  // Stored only: no sink yet, and the pair is not remixed for it.
  TSignalProcessor::SetSampleRate(44100);
  FCoefficients = DesignResonator(SampleRate(), CarrierFrequency(), FQFactor);
}

void TSignalHilbertSyncAMDetector::SetCarrierFrequency(int32_t hz) {
  // Designed first so that an impossible value changes nothing.
  const TResonatorCoefficients c = DesignResonator(SampleRate(), hz, FQFactor);
  TSignalHilbertDownshift::SetCarrierFrequency(hz);
  FCoefficients = c;
}

void TSignalHilbertSyncAMDetector::SetSampleRate(int32_t rate) {
  CheckFilterSampleRate(rate);
  const TResonatorCoefficients c = DesignResonator(rate, CarrierFrequency(), FQFactor);
  TSignalHilbertDownshift::SetSampleRate(rate);
  FCoefficients = c;
}

void TSignalHilbertSyncAMDetector::SetQFactor(int32_t q) {
  FCoefficients = DesignResonator(SampleRate(), CarrierFrequency(), q);
  FQFactor = q;
}

namespace {

// A sign change of a signal whose last sign was `positive`; exact zeros never
// count. Updates the sign on a crossing.
inline bool Crossed(float v, bool& positive) {
  const bool crossed = positive ? v < 0.0f : v > 0.0f;
  if (crossed) positive = !positive;
  return crossed;
}

// Weight of the previous input sample's envelope for a crossing seen at
// carrier phase I + jQ. The crossing lies a fraction of a quarter cycle past
// the quadrant edge; that fraction is divided by pi/2 once more, so the
// weight stays below 2/pi.
// The phase is found in double precision and kept in single precision.
inline double CrossingWeight(float I, float Q) {
  constexpr double quarter = std::numbers::pi / 2.0;
  const float phase =
      I == 0.0f ? 0.0f : static_cast<float>(std::atan2(double(Q), double(I)) + 2.0 * std::numbers::pi);
  const double quadrants = phase / quarter;
  return (quadrants - std::floor(quadrants)) / quarter;
}

}  // namespace

void TSignalHilbertSyncAMDetector::ProcessBlock(SCplx* block, int32_t count) {
  if (count < CountTrailerLength)
    throw std::invalid_argument("synchronous AM detector: a block needs at least " +
                                std::to_string(CountTrailerLength) +
                                " samples for its count trailer, got " + std::to_string(count));
  if (size_t(count) > FOutput.size()) {
    FInPhase.assign(size_t(count), 0.0f);
    FQuadrature.assign(size_t(count), 0.0f);
    FOutput.assign(size_t(count), 0.0f);
  }
  const TStageTimer timer(*this);
  FilterQuadrature(block, count);
  float* inPhase = FInPhase.data();
  float* quadrature = FQuadrature.data();
  float* output = FOutput.data();
  nspcbReal(block, inPhase, count);
  nspcbImag(block, quadrature, count);
  RunResonator(FInPhaseState, inPhase, count, FCoefficients);
  RunResonator(FQuadratureState, quadrature, count, FCoefficients);

  // The envelope before the resonators goes into the output buffer first; the
  // crossing samples then overwrite it from the front, never ahead of the
  // element being read (at most one output per input).
  nspcbPowerSpectr(block, output, count);
  nspsbSqrt1(output, count);
  const int32_t limit = count - CountTrailerLength;
  int32_t k = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float m = output[i];
    const bool crossedI = Crossed(inPhase[i], FInPhasePositive);
    const bool crossedQ = Crossed(quadrature[i], FQuadraturePositive);
    if ((crossedI || crossedQ) && k < limit) {
      const double w = CrossingWeight(inPhase[i], quadrature[i]);
      output[k++] = static_cast<float>(w * FPreviousMagnitude + (1.0 - w) * m);
    }
    FPreviousMagnitude = m;
  }

  nspcb2RealToCplx(output, nullptr, block, k);
  WriteCountTrailer(block, count, k);
}

// ---------------------------------------------------------------------------
// TSignal2ChResonator

TSignal2ChResonator::TSignal2ChResonator(std::string name) : TSignalProcessor(std::move(name)) {
  TSignalProcessor::SetSampleRate(44100);  // no sink yet: stored only
  FDesign = DesignAt(SampleRate());
}

TSignal2ChResonator::TDesign TSignal2ChResonator::DesignAt(int32_t rate) const {
  return {DesignResonator(rate, FLeftFrequency, FLeftQfactor),
          DesignResonator(rate, FRightFrequency, FRightQfactor)};
}

void TSignal2ChResonator::ChangeSetting(int32_t& setting, int32_t value) {
  if (setting == value) return;
  const int32_t old = setting;
  setting = value;
  try {
    FDesign = DesignAt(SampleRate());
  } catch (...) {
    setting = old;
    throw;
  }
}

void TSignal2ChResonator::SetLeftFrequency(int32_t hz) { ChangeSetting(FLeftFrequency, hz); }
void TSignal2ChResonator::SetLeftQfactor(int32_t q) { ChangeSetting(FLeftQfactor, q); }
void TSignal2ChResonator::SetRightFrequency(int32_t hz) { ChangeSetting(FRightFrequency, hz); }
void TSignal2ChResonator::SetRightQfactor(int32_t q) { ChangeSetting(FRightQfactor, q); }

void TSignal2ChResonator::SetSampleRate(int32_t rate) {
  const TDesign design = DesignAt(rate);
  TSignalProcessor::SetSampleRate(rate);
  FDesign = design;
}

void TSignal2ChResonator::ProcessBlock(SCplx* block, int32_t count) {
  if (count <= 0) return;
  if (count != BlockSamples()) {
    FLeft.assign(size_t(count), 0.0f);
    FRight.assign(size_t(count), 0.0f);
    SetBlockSamples(count);
  }
  nspcbReal(block, FLeft.data(), count);
  nspsbCopy(FLeft.data(), FRight.data(), count);
  RunResonator(FLeftState, FLeft.data(), count, FDesign.Left);
  RunResonator(FRightState, FRight.data(), count, FDesign.Right);
  nspcb2RealToCplx(FLeft.data(), FRight.data(), block, count);
}
