/*
 * Turns typed text into a sample rate the decoder takes; text that is not one whole number gives
 * the lowest rate.
 */
#include "controller/SampleRateEntry.h"

#include <algorithm>
#include <charconv>

int32_t UserSampleRateFromText(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return MinUserSampleRate;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too long for 64 bits is still a number, so its sign picks the end of the range.
  if (error == std::errc::result_out_of_range && !text.empty())
    return text.front() == '-' ? MinUserSampleRate : MaxUserSampleRate;
  // The whole text must be digits: "11025 Hz" stops at the blank and gives 10900.
  if (error != std::errc() || end != text.data() + text.size()) return MinUserSampleRate;
  return int32_t(std::clamp<int64_t>(value, MinUserSampleRate, MaxUserSampleRate));
}
