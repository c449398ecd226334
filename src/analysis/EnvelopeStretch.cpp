#include "analysis/EnvelopeStretch.h"
#include "formats/DecodeFormats.h"

#include <algorithm>

namespace {

// Samples replayed ahead of a stretch and dropped, so that the detector's
// filter holds this stretch's samples, not the last one's, when it begins.
constexpr int32_t LeadIn = 64;

}  // namespace

TEnvelopeStretches::TEnvelopeStretches(const TAnalysisInput& input, int32_t sampleRate,
                                       const TEnvelopeDetectorSetup& detector)
    : FInput(input) {
  FSource.SetAGC(false);
  FSource.SetChannelSelect(chMonoToBoth);
  FSource.SetDataSink(&FDetector);
  FDetector.SetDataSink(&FCapture);
  FDetector.SetCarrierFrequency(CarrierHz);
  FDetector.SetSampleRate(sampleRate);
  FDetector.SetFilterTaps(detector.Taps);
  FDetector.SetBandwidth(detector.BandwidthHz);
}

TEnvelopeStretches::~TEnvelopeStretches() = default;

void TEnvelopeStretches::TCapture::Reset(int32_t count) {
  FValues.resize(size_t(std::max(count, 0)));
  FFill = 0;
}

void TEnvelopeStretches::TCapture::ProcessBlock(SCplx* block, int32_t count) {
  const int32_t take = std::min(count, int32_t(FValues.size()) - FFill);
  for (int32_t i = 0; i < take; ++i) FValues[size_t(FFill + i)] = block[i].re;
  FFill += std::max(take, 0);
}

std::span<const float> TEnvelopeStretches::Read(int32_t start, int32_t count) {
  const int32_t lead = std::clamp(start, 0, LeadIn);
  FCapture.Reset(count + lead);
  // Whole blocks are replayed; the capture keeps the first samples.
  FInput.Play(FSource, count + lead, start - lead);
  const std::span<const float> values = FCapture.Values();
  return values.subspan(std::min(size_t(lead), values.size()));
}
