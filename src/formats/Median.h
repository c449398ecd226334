#pragma once

// The median the decode's measures use: the middle value of a list (the
// upper one of an even count), found by partial sorting.

#include <algorithm>
#include <cstddef>

// Reorders values (a vector or span); they must not be empty.
template <typename TValues>
auto MedianInPlace(TValues&& values) {
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}
