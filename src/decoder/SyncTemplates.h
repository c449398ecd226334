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
// for: 0 for a burst. SICH's template matches best with its step midway
// between its last low and first high sample, while the pulse rises 22 ms
// after the sync's start: its whole-sample length puts the match that much
// off. (WEFAX's step keeps where its template puts it: the level
// references are measured at fixed places of the line after it.)
double SyncStartInTemplate(int32_t length, int32_t rate, bool sich);

// (1/L) * sum of sliced(p + i) * sync(i), i < L, over the sliced values held
// in im of L consecutive store elements. A perfectly matching square wave
// scores about 0.64 against a sine template and 1.0 against the SICH step.
// Zero for L < 1.
float TemplateCorrelation(const SCplx* samples, const float* sync, int32_t length);
