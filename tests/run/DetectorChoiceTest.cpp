#include <gtest/gtest.h>

#include <string>

#include "run/DetectorChoice.h"

namespace {

// The band for each measured video SNR and picture detail: the natural
// scene's and the resolution chart's measured cases, and the edges.
TEST(DetectorChoice, BandFollowsTheVideoSnrAndThePicturesDetail) {
  const TDetectorChoice narrow = NarrowDetector(false, false);
  struct TCase {
    double snrDb, detailDb;
    const char* band;
  };
  const TCase cases[] = {
      {57.7, 28.9, "wide"},    // clean
      {26.9, -4.0, "wide"},    // from 23 dB whatever the detail
      {21.9, -0.4, "full"},    // natural scene, 20 dB
      {21.9, 9.8, "wide"},     // chart, 20 dB
      {21.1, -8.6, "full"},    // natural scene, CNR 7
      {20.0, 4.9, "full"},
      {19.9, 4.9, "full"},
      {17.0, -4.7, "narrow"},  // natural scene, 15 dB
      {17.0, 4.8, "full"},     // chart, 15 dB
      {19.0, -3.2, "narrow"},  // natural scene, 20 dB fading by 10 dB
      {14.4, -99.0, "narrow"}, // CNR 5: no detail above the noise
      {14.0, 1.0, "full"},
      {13.9, 30.0, "narrow"},
      {11.6, -0.1, "narrow"},  // chart, 10 dB
  };
  for (const TCase& k : cases) {
    const TBandChoice choice = BandForVideoSnr(k.snrDb, k.detailDb, narrow);
    EXPECT_EQ(std::string(choice.Name), k.band) << k.snrDb << " " << k.detailDb;
    const TDetectorChoice expected = std::string(k.band) == "wide"   ? WideBandDetector()
                                     : std::string(k.band) == "full" ? FullBandDetector()
                                                                     : narrow;
    EXPECT_EQ(choice.Detector, expected) << k.snrDb << " " << k.detailDb;
  }
}

}  // namespace
