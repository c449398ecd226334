/*
 * Checks conversions between float buffers and integer buffers of 8, 16 and 32 bits, and the
 * clamping of 16-bit values to a level. The word size and signedness follow from the call's
 * arguments, and the flags also choose between rounding and truncation and between saturation and
 * wrapping. Expected values are either written out or computed by a scalar cast. Several tests
 * vary the length or starting offset so that vector loops and their scalar tails meet the same
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "vendor/nsp/nsp.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(NspConvert, Int32ToFloatExactInPlaceAndApart) {
  // 2^24 + 1 is the first integer a float cannot hold; it rounds to even.
  const std::vector<int32_t> values{0,        1,         -1,        12345,    -12345,
                                    16777216, 16777217,  16777219,  INT32_MAX, INT32_MIN,
                                    -32768,   32767,     1 << 30,   -(1 << 20), 7};
  std::vector<float> expected;
  // The scalar cast is the reference, so both sides follow the current rounding mode. By default
  // 16777219 lies midway between 16777218 and 16777220 and becomes 16777220.
  for (int32_t v : values) expected.push_back(static_cast<float>(v));
  EXPECT_EQ(expected[6], 16777216.0f);

  std::vector<float> apart(values.size());
  nspsbIntToFloat(values.data(), apart.data(), static_cast<int>(values.size()), 32, NSP_Noflags);
  EXPECT_EQ(apart, expected);

  // In place over several vector widths plus a tail, as the signal source
  // converts its buffer of 32-bit integers.
  for (int n : {1, 3, 4, 15, 37, 1000}) {
    std::vector<int32_t> buffer(n);
    // The XOR changes the low eight bits so that the repeats of the table differ: i = 15 takes
    // values[0] = 0 again and stores 15.
    for (int i = 0; i < n; ++i) buffer[i] = values[i % values.size()] ^ (i & 0xff);
    std::vector<float> want(n);
    // The expected floats must be computed before the call, which overwrites the integers they
    // come from.
    for (int i = 0; i < n; ++i) want[i] = static_cast<float>(buffer[i]);
    float* asFloat = reinterpret_cast<float*>(buffer.data());
    nspsbIntToFloat(buffer.data(), asFloat, n, 32, NSP_Noflags);
    std::vector<float> got(n);
    // The buffer's storage now holds float bits although its elements are declared int32_t;
    // copying the bytes reads them without a numeric conversion.
    std::memcpy(got.data(), buffer.data(), n * sizeof(float));
    EXPECT_EQ(got, want) << "n=" << n;
  }
}

TEST(NspConvert, SmallWordsToFloatSignedAndUnsigned) {
  const std::vector<uint16_t> u16{0, 1, 255, 32767, 32768, 65534, 65535};
  std::vector<float> got(u16.size());
  nspsbIntToFloat(u16.data(), got.data(), 7, 16, NSP_Unsigned);
  EXPECT_EQ(got, (std::vector<float>{0, 1, 255, 32767, 32768, 65534, 65535}));

  const std::vector<int16_t> s16{0, -1, -32768, 32767, 100};
  got.resize(s16.size());
  nspsbIntToFloat(s16.data(), got.data(), 5, 16, NSP_Noflags);
  EXPECT_EQ(got, (std::vector<float>{0, -1, -32768, 32767, 100}));

  const std::vector<uint8_t> u8{0, 127, 128, 255};
  got.resize(4);
  nspsbIntToFloat(u8.data(), got.data(), 4, 8, NSP_Unsigned);
  EXPECT_EQ(got, (std::vector<float>{0, 127, 128, 255}));
  // The same bytes are now read as signed, so 128 becomes -128 and 255 becomes -1.
  nspsbIntToFloat(u8.data(), got.data(), 4, 8, NSP_Noflags);
  EXPECT_EQ(got, (std::vector<float>{0, 127, -128, -1}));

  // 4000000000 is above INT32_MAX, so a signed conversion would turn it negative. It is a multiple
  // of 256, the float spacing in that range, and therefore converts exactly.
  const std::vector<uint32_t> u32{0, 4000000000u};
  got.resize(2);
  nspsbIntToFloat(u32.data(), got.data(), 2, 32, NSP_Unsigned);
  EXPECT_EQ(got, (std::vector<float>{0.0f, 4000000000.0f}));
}

struct RoundingCase {
  float in;
  uint16_t out;
};

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 65535.5 would round to 65536 and is
// then held at 65535. 0.49999997 must give 0, which adding 0.5 in float and truncating would miss,
// since that sum rounds up to 1. NaN gives 0.
TEST(NspConvert, FloatToUnsigned16RoundsTiesToEvenAndSaturates) {
  const std::vector<RoundingCase> cases{
      {0.0f, 0},         {0.5f, 0},          {1.5f, 2},          {2.5f, 2},
      {3.5f, 4},         {3.4999f, 3},       {-0.5f, 0},         {-0.4f, 0},
      {-3.0f, 0},        {-1e30f, 0},        {70000.0f, 65535},  {1e30f, 65535},
      {65534.5f, 65534}, {65535.0f, 65535},  {65535.4f, 65535},  {65535.5f, 65535},
      {65536.0f, 65535}, {12345.6f, 12346},  {kInf, 65535},      {-kInf, 0},
      {kNaN, 0},         {32767.5f, 32768},  {0.49999997f, 0},   {8388609.0f, 65535},
  };
  // Repeated at shifting offsets so that every case passes through both the
  // vector body and the scalar tail of the loop.
  for (int shift = 0; shift < 8; ++shift) {
    // Leading ones push the cases along by 0 to 7 places, giving total lengths of 24 to 31.
    std::vector<float> in(shift, 1.0f);
    std::vector<uint16_t> want(shift, 1);
    for (const RoundingCase& c : cases) {
      in.push_back(c.in);
      want.push_back(c.out);
    }
    // 999 is not among the expected values, so an element left unwritten fails the comparison.
    std::vector<uint16_t> out(in.size(), 999);
    nspsbFloatToInt(in.data(), out.data(), static_cast<int>(in.size()), 16, NSP_UnsignedRoundClip);
    ASSERT_EQ(out, want) << "shift=" << shift;
  }
}

TEST(NspConvert, OtherWordSizesAndFlags) {
  const std::vector<float> in{-40000.0f, -2.5f, -1.5f, -0.7f, 0.7f, 2.5f, 40000.0f, 65539.0f};

  std::vector<int16_t> s16(in.size());
  nspsbFloatToInt(in.data(), s16.data(), 8, 16, NSP_Round | NSP_Clip);
  EXPECT_EQ(s16, (std::vector<int16_t>{-32768, -2, -2, -1, 1, 2, 32767, 32767}));
  nspsbFloatToInt(in.data(), s16.data(), 8, 16, NSP_Clip);  // truncation toward zero
  EXPECT_EQ(s16, (std::vector<int16_t>{-32768, -2, -1, 0, 0, 2, 32767, 32767}));

  // Without saturation the low 16 bits are kept.
  std::vector<uint16_t> u16(in.size());
  // Wrapping is modulo 65536: -40000 becomes 25536, -2.5 rounds to -2 and becomes 65534, and 65539
  // becomes 3.
  nspsbFloatToInt(in.data(), u16.data(), 8, 16, NSP_Unsigned | NSP_Round);
  EXPECT_EQ(u16, (std::vector<uint16_t>{25536, 65534, 65534, 65535, 1, 2, 40000, 3}));

  std::vector<uint8_t> u8(in.size());
  nspsbFloatToInt(in.data(), u8.data(), 8, 8, NSP_UnsignedRoundClip);
  EXPECT_EQ(u8, (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 255, 255}));

  // 2147483520 is the largest float below 2^31, so it must pass unclipped, while 3e9 exceeds the
  // signed range but fits the unsigned one. NaN gives INT32_MIN when signed and 0 when unsigned.
  const std::vector<float> big{-3e9f, -2147483648.0f, 2147483520.0f, 3e9f, kNaN, 1.5f};
  std::vector<int32_t> s32(big.size());
  nspsbFloatToInt(big.data(), s32.data(), 6, 32, NSP_Round | NSP_Clip);
  EXPECT_EQ(s32, (std::vector<int32_t>{INT32_MIN, INT32_MIN, 2147483520, INT32_MAX, INT32_MIN, 2}));
  std::vector<uint32_t> u32(big.size());
  nspsbFloatToInt(big.data(), u32.data(), 6, 32, NSP_UnsignedRoundClip);
  EXPECT_EQ(u32, (std::vector<uint32_t>{0, 0, 2147483520u, 3000000000u, 0, 2}));
}

TEST(NspConvert, UnsupportedWordSizeIsRejected) {
  float f[1] = {1.0f};
  int32_t i[1] = {1};
  EXPECT_THROW(nspsbIntToFloat(i, f, 1, 24, NSP_Noflags), std::invalid_argument);
  EXPECT_THROW(nspsbFloatToInt(f, i, 1, 0, NSP_Noflags), std::invalid_argument);
}

TEST(NspConvert, ThresholdRaisesOrLowersToTheLevel) {
  // The calibration clamps its 14-bit values with levels 0 and 16383.
  const std::vector<int16_t> in{-32768, -5, -1, 0, 1, 16382, 16383, 16384, 32767};
  for (int n : {9, 9 * 5}) {
    std::vector<int16_t> low, high;
    for (int i = 0; i < n; ++i) low.push_back(in[i % in.size()]);
    high = low;
    // NSP_LT replaces values below the level and NSP_GT those above it, so -1 becomes 0 and 16384
    // becomes 16383. Values equal to the level stay as they are.
    nspwbThresh1(low.data(), n, 0, NSP_LT);
    nspwbThresh1(high.data(), n, 16383, NSP_GT);
    for (int i = 0; i < n; ++i) {
      const int16_t v = in[i % in.size()];
      ASSERT_EQ(low[i], v < 0 ? 0 : v);
      ASSERT_EQ(high[i], v > 16383 ? 16383 : v);
    }
  }
  int16_t one[1] = {3};
  // A relation argument of 2 must be refused with an exception.
  EXPECT_THROW(nspwbThresh1(one, 1, 0, 2), std::invalid_argument);
}

}  // namespace
