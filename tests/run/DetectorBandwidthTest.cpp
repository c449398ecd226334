#include <gtest/gtest.h>

#include "run/DetectorBandwidth.h"
#include "settings/RegistryVariables.h"

namespace {

// A name, the stored code and the enum say the same bandwidth.
TEST(DetectorBandwidth, NamesCodesAndValuesAgree) {
  const struct {
    const char* name;
    int32_t code;
    TDetectorBandwidth bandwidth;
  } cases[] = {{"auto", 0, dbAuto}, {"Narrow", 1, dbNarrow}, {"FULL", 2, dbFull}};
  for (const auto& c : cases) {
    EXPECT_EQ(DetectorBandwidthNamed(c.name), c.bandwidth) << c.name;
    EXPECT_EQ(DetectorBandwidthOfCode(c.code), c.bandwidth) << c.name;
    EXPECT_EQ(int32_t(c.bandwidth), c.code) << c.name;
  }
}

// Another name is none; a code out of range is the setting's default.
TEST(DetectorBandwidth, OthersAreRefusedOrTheDefault) {
  for (const char* name : {"", "wide", "autox", "nar"}) EXPECT_FALSE(DetectorBandwidthNamed(name)) << name;
  for (int32_t code : {-1, 3, 100})
    EXPECT_EQ(DetectorBandwidthOfCode(code), TDetectorBandwidth(DetectorBandwidthForSetting(-1))) << code;
}

}  // namespace
