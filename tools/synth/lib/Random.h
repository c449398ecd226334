#pragma once

// Seeded random numbers: every impairment draws from its own stream derived
// from the recording's seed, so switching one impairment on does not change
// the others' draws.

#include <array>
#include <cstdint>
#include <vector>

namespace synth {

// xoshiro256** seeded through splitmix64.
class RandomStream {
public:
  RandomStream(uint64_t seed, uint64_t stream);
  uint64_t Next() {
    const uint64_t result = Rotl(FState[1] * 5, 7) * 9;
    const uint64_t t = FState[1] << 17;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= t;
    FState[3] = Rotl(FState[3], 45);
    return result;
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)

private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<uint64_t, 4> FState;
};

// Unit-variance Gaussian values from a table of the inverse distribution
// function, interpolated: one random draw and no transcendental function per
// value. Tails are cut at about 4.4 standard deviations, which test noise
// does not miss.
class GaussianTable {
public:
  GaussianTable();
  float Draw(RandomStream& random) const {
    const uint64_t r = random.Next();
    const uint32_t i = static_cast<uint32_t>(r >> (64 - IndexBits));
    const float f = static_cast<float>((r >> 16) & 0xFFFF) * (1.0f / 65536.0f);
    return FTable[i] + (FTable[i + 1] - FTable[i]) * f;
  }

private:
  static constexpr int IndexBits = 16;
  std::vector<float> FTable;  // 2^IndexBits + 1 entries
};

}  // namespace synth
