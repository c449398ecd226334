#pragma once

// Seeded test signals for the signal-primitive tests.

#include <cstdint>
#include <random>
#include <vector>

namespace nsp_test {

// n values uniform in [-amplitude, amplitude].
inline std::vector<float> RandomSignal(int n, uint32_t seed, float amplitude = 1.0f) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-amplitude, amplitude);
  std::vector<float> signal(static_cast<size_t>(n));
  for (float& v : signal) v = value(generator);
  return signal;
}

// Lengths around the vector widths and tile sizes of the fast loops (4, 8,
// 16, 32, 64), so that both the vector bodies and their scalar tails run.
inline const std::vector<int>& SweepLengths() {
  static const std::vector<int> lengths{0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17,
                                        31, 32, 33, 63, 64, 65, 100, 1000, 8192};
  return lengths;
}

}  // namespace nsp_test
