#pragma once

// The rule of the user sample-rate entry: a typed rate is brought into the
// range the decoder accepts when the entry is left.

#include <cstdint>
#include <string_view>

#include "settings/RegistryVariables.h"  // the range


// A decimal integer (blanks around it allowed) clamped to the range; any
// other text counts as the lowest rate.
int32_t UserSampleRateFromText(std::string_view text);
