/*
 * Averages the re parts of a stream over a sliding span and delays the im parts by the same lag;
 * SetSpan prepares the taps and delay line that Process then applies to each block in place.
 */
#include "decoder/SpanIntegrator.h"

#include <algorithm>
#include <cmath>

std::vector<float> SpanIntegratorTaps(double span) {
  span = std::max(span, 1.0);
  const double half = span / 2;
  // Sample k covers [k - 1/2, k + 1/2]; the span covers [-half, half].
  const int32_t reach = int32_t(std::ceil(half - 0.5));
  // A span of 4 gives half 2 and reach 2: five taps, 0.125 at each end and 0.25 between.
  std::vector<float> taps(size_t(2 * reach + 1));
  for (int32_t k = -reach; k <= reach; ++k) {
    const double overlap = std::min(k + 0.5, half) - std::max(k - 0.5, -half);
    taps[size_t(k + reach)] = float(std::max(overlap, 0.0) / span);
  }
  return taps;
}

void TSpanIntegrator::SetSpan(double samples) {
  FSpan = samples >= 1 ? samples : 0;
  FKernel = TFirKernel();
  FDelay = 0;
  if (FSpan == 0) return;
  const std::vector<float> taps = SpanIntegratorTaps(FSpan);
  FKernel.Load(taps);
  // The tap count is 2 * reach + 1, so this is reach, the middle tap's index.
  FDelay = int32_t(taps.size() / 2);
  FOtherDelay.Reset(FDelay, -1.0f);
}

void TSpanIntegrator::Process(SCplx* block, int32_t count) {
  if (!Active() || count <= 0) return;
  if (size_t(count) != FEnvelope.size()) {
    FEnvelope.assign(size_t(count), 0.0f);
    FOther.assign(size_t(count), 0.0f);
    FOtherDelayed.assign(size_t(count), 0.0f);
  }
  float* envelope = FEnvelope.data();
  nspcbCplxTo2Real(block, envelope, FOther.data(), count);
  FKernel.Filter(envelope, envelope, count);
  FOtherDelay.Process(FOther.data(), FOtherDelayed.data(), count);
  nspcb2RealToCplx(envelope, FOtherDelayed.data(), block, count);
}
