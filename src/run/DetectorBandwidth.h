#pragma once

// The detector-bandwidth option and the forms it takes at the program's
// edges; the conversions here are the only ones. Which detector each
// bandwidth means, and what auto chooses, is DetectorChoice.h's.
//
//   TDetectorBandwidth  what a run reads (TRunOptions::DetectorBandwidth)
//   its value           the stored setting "DetectorBandwidth" and the code
//                       of the window's menu item and command: 0 auto,
//                       1 narrow, 2 full
//   its name            the long option --detector-bandwidth auto|narrow|full
//                       (any case)

#include <cstdint>
#include <optional>
#include <string>

enum TDetectorBandwidth : int32_t { dbAuto = 0, dbNarrow = 1, dbFull = 2 };

// The bandwidth of a stored or menu code; a code out of range is read as
// the setting's default (DetectorBandwidthForSetting, the range's one check).
TDetectorBandwidth DetectorBandwidthOfCode(int32_t code);
// The bandwidth of a long option's name; none for another name.
std::optional<TDetectorBandwidth> DetectorBandwidthNamed(const std::string& name);
