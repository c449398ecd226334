#pragma once

// Meteor against Resurs: both send a 256 Hz sync burst twice a second; they
// differ in where an eight-step grey wedge follows it. The test compares the
// folded average signal with a descending wedge at the two places.

#include <cstdint>
#include <span>

#include "analysis/SignalAnalysis.h"

// Index of the middle of the sync burst in the folded tone power (indices
// taken modulo its length): from index 1 the first index below tonePeak, then
// the next above it (r), then from r + 101 the next below it (f); the middle
// is (r + 100 + f) / 2. Each search gives up after one period.
int32_t SyncBurstCentre(std::span<const float> tonePower, double tonePeak);

// How far the folded signal departs from an eight-step wedge (7/8 of the
// reference level down to black, 43 samples a step at 11025 Hz) starting
// offsetSeconds after position p. The reference is twice the mean signal over
// the 517 samples ending at p. Indices are taken modulo the signal's length.
double WedgeMismatch(std::span<const float> signal, int32_t p, double offsetSeconds,
                     int32_t sampleRate);

// dpResurs when the wedge fits 0.412 s after the burst better than right after
// it, otherwise dpMeteor. integrationCount: the tone detector's delay.
TDecodeParameters MeteorOrResurs(const TSignalAverage& average, double tonePeak,
                                 int32_t integrationCount, int32_t sampleRate);
