#pragma once

// Line-sync templates and their correlation with the sliced signal.

#include <cstdint>

#include "vendor/nsp/nsp.h"

// More than one cycle: sin(2 pi i f / R), a burst of the sync tone starting at
// phase zero. One cycle: a half-sine hump whose first half is negated, which
// matches a low-to-high step in the middle of the template.
void FillToneTemplate(float* sync, int32_t length, int32_t syncCycles, int32_t syncFrequency,
                      int32_t rate);
// SICH: -1 for the first two thirds (22 ms low), +1 after (11 ms high).
void FillSichTemplate(float* sync, int32_t length);

// Samples from a template's first sample to the start of the sync it stands
// for: 0 for a burst. A step's template matches best with the step midway
// between its last low and first high sample, while the step rises a
// whole low stretch after the sync's start (SICH: 22 ms; a one-cycle tone
// sync: half a cycle, WEFAX's 1/240 s of black): the template's
// whole-sample length puts the match that much off.
double SyncStartInTemplate(int32_t length, int32_t rate, bool sich, int32_t syncCycles,
                           int32_t syncFrequency);

// (1/L) * sum of sliced(p + i) * sync(i), i < L, over the sliced values held
// in im of L consecutive store elements. A perfectly matching square wave
// scores about 0.64 against a sine template and 1.0 against the SICH step.
// Zero for L < 1.
float TemplateCorrelation(const SCplx* samples, const float* sync, int32_t length);
