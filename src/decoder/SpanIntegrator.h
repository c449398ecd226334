#pragma once

// Matched sampling of the envelope: each value becomes the mean of the
// envelope over one picture element's span centred on it, so that a row
// sample at an element's centre holds that element integrated over its own
// span rather than the envelope at one instant. A boxcar of the span is the
// filter matched to the held levels of the picture elements; it passes the
// picture and rejects the noise between the elements' rate and the
// detector's band edge. The integrated values lag by Delay() samples, and
// the sliced values are delayed by as much, so that the sync found in them
// still opens the rows.

#include <cstdint>
#include <vector>

#include "signal/DelayLine.h"
#include "signal/FirKernel.h"
#include "vendor/nsp/nsp.h"

// Odd-length taps of a boxcar `span` samples wide (span >= 1) centred on the
// middle tap: each tap is the share of its sample's period that lies within
// the span, over the span, so the taps sum to 1.
std::vector<float> SpanIntegratorTaps(double span);

class TSpanIntegrator {
public:
  // A span below 1 sample turns the integration off. Any call starts a new
  // stream: empty filter history and delay line.
  void SetSpan(double samples);
  bool Active() const { return FKernel.Loaded(); }
  double Span() const { return FSpan; }
  int32_t Delay() const { return FDelay; }

  // re: the envelope integrated over the span about position i - Delay();
  // im: the value that came Delay() positions earlier. Nothing while off.
  void Process(SCplx* block, int32_t count);

private:
  double FSpan = 0;
  int32_t FDelay = 0;
  TFirKernel FKernel;
  std::vector<float> FEnvelope;  // the block's envelope, then its integral
  std::vector<float> FOther;     // the block's im parts (sliced values or the sync envelope)
  std::vector<float> FOtherDelayed;
  TDelayLine FOtherDelay;
};
