/*
 * Turns stored codes and option names into detector bandwidths; the name search returns the
 * matching table index as the enum value.
 */
#include "run/DetectorBandwidth.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "settings/RegistryVariables.h"

namespace {
// Each bandwidth's name, at its value.
constexpr const char* Names[] = {"auto", "narrow", "full"};
static_assert(std::size(Names) == dbFull + 1);
}  // namespace

TDetectorBandwidth DetectorBandwidthOfCode(int32_t code) {
  return TDetectorBandwidth(DetectorBandwidthForSetting(code));
}

std::optional<TDetectorBandwidth> DetectorBandwidthNamed(const std::string& name) {
  // Folds only the caller's name, so Names must stay lower case; the cast avoids std::tolower's
  // undefined behaviour on negative chars.
  const auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
  for (int32_t value = 0; value < int32_t(std::size(Names)); ++value)
    if (std::ranges::equal(name, std::string_view(Names[value]), {}, lower))
      return TDetectorBandwidth(value);
  return std::nullopt;
}
