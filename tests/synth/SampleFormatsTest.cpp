// The synthesizer's wave files in every sample format: header fields as the
// format asks, and every sample the 16-bit signal exactly, read back here
// by a reader written for the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Synth.h"

namespace {

// Reads up to four bytes, lowest first. The caller must keep at + bytes within the buffer, as
// nothing is checked here.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
  return v;
}

// Sample n (first channel) of the file, on the 16-bit scale.
double SampleAt(const std::vector<uint8_t>& b, size_t data, int bits, bool isFloat, int channels,
                size_t n) {
  // n counts frames, not single values: in 16-bit stereo, sample 5 starts 5 x 2 x 2 = 20 bytes
  // into the data.
  const size_t at = data + n * size_t(channels) * size_t(bits / 8);
  if (isFloat && bits == 32) {
    float f;
    std::memcpy(&f, &b[at], 4);
    return f * 32768.0;
  }
  if (isFloat) {
    double d;
    std::memcpy(&d, &b[at], 8);
    return d * 32768.0;
  }
  if (bits == 8) return (int(b[at]) - 128) * 256.0;
  // Shifting the value to the top of 32 bits puts its sign bit in place, and the division brings
  // it back to the 16-bit scale. A 24-bit 0x000100 becomes 65536, then 1.0.
  const int32_t v = int32_t(Le(b, at, bits / 8) << (32 - bits));  // sign from the top bit
  return double(v) / double(1u << 16);
}

}  // namespace

TEST(SampleFormats, EveryFormatHoldsTheSignal) {
  struct TCase {
    int bits;
    bool isFloat;
    bool extensible;
    int channels;
  };
  for (const TCase& k : {TCase{8, false, false, 2}, TCase{16, false, true, 1}, TCase{24, false, false, 1},
                         TCase{32, false, true, 2}, TCase{32, true, false, 1}, TCase{64, true, true, 2}}) {
    synth::Options options;
    options.Seconds = 2;
    options.Bits = k.bits;
    options.FloatSamples = k.isFloat;
    options.Extensible = k.extensible;
    options.Channels = k.channels;
    const synth::Recording rec = synth::Synthesize(options);
    const std::vector<uint8_t> b = synth::EncodeWave(rec);
    const std::string what = std::to_string(k.bits) + (k.isFloat ? " float" : " int") +
                             (k.extensible ? " extensible" : "");
    const uint32_t fmtSize = Le(b, 16, 4);
    ASSERT_EQ(fmtSize, k.extensible ? 40u : 16u) << what;
    // WAVE_FORMAT_PCM 1 or WAVE_FORMAT_IEEE_FLOAT 3, in the format tag or,
    // for WAVE_FORMAT_EXTENSIBLE (0xFFFE), in the subformat GUID's first word.
    const uint32_t tag = k.isFloat ? 3u : 1u;
    EXPECT_EQ(Le(b, 20, 2), k.extensible ? 0xFFFEu : tag) << what;
    if (k.extensible) {
      EXPECT_EQ(Le(b, 20 + 24, 2), tag) << what;
    }
    EXPECT_EQ(Le(b, 22, 2), uint32_t(k.channels)) << what;
    EXPECT_EQ(Le(b, 32, 2), uint32_t(k.channels * k.bits / 8)) << what;
    EXPECT_EQ(Le(b, 34, 2), uint32_t(k.bits)) << what;
    const size_t data = 20 + fmtSize + 8;
    ASSERT_EQ(std::string(b.begin() + long(data) - 8, b.begin() + long(data) - 4), "data") << what;
    EXPECT_EQ(Le(b, data - 4, 4), rec.Samples.size() * size_t(k.channels * k.bits / 8)) << what;
    // Every sample as synthesized; 8 bits hold it on their nearest step of
    // 256 at 16-bit scale: half a step (128) off at most, and the highest
    // step, 32512, for samples above it.
    int wrong = 0;
    for (size_t n = 0; n < rec.Samples.size(); ++n) {
      const double held = SampleAt(b, data, k.bits, k.isFloat, k.channels, n);
      const double sent = rec.Samples[n];
      wrong += k.bits == 8 ? std::abs(held - std::min(sent, 32512.0)) > 128 : held != sent;
    }
    EXPECT_EQ(wrong, 0) << what;
  }
  synth::Options bad;
  bad.FloatSamples = true;
  bad.Bits = 16;
  EXPECT_THROW(synth::Synthesize(bad), synth::SynthError);
  bad.FloatSamples = false;
  bad.Bits = 20;
  EXPECT_THROW(synth::Synthesize(bad), synth::SynthError);
}
