// The built-in pictures: the Okean-O radar picture of the sea against the
// test scene of the other formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Synth.h"

using namespace synth;

namespace {

Truth TruthOf(Format format, double seconds, uint64_t seed = 1) {
  Options o;
  o.Format = format;
  o.Seconds = seconds;
  o.Seed = seed;
  return Synthesize(o).Truth;
}

struct TLevels {
  double Mean = 0;
  double Deviation = 0;
};

TLevels LevelsOf(const Image& image) {
  double sum = 0, squares = 0;
  for (uint8_t p : image.Pixels) sum += p;
  const double mean = sum / double(image.Pixels.size());
  for (uint8_t p : image.Pixels) squares += (p - mean) * (p - mean);
  return {mean, std::sqrt(squares / double(image.Pixels.size()))};
}

// The longest run of pixels at `level` in row y.
int LongestRun(const Image& image, int y, uint8_t level) {
  int longest = 0, run = 0;
  for (int x = 0; x < image.Width; ++x) {
    run = image.At(x, y) == level ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace

TEST(SynthScenes, OkeanOSendsADarkSeaOfModestContrast) {
  const Image sea = TruthOf(Format::OkeanO, 120).Picture;
  const Image test = TruthOf(Format::Okean, 120).Picture;
  const TLevels seaLevels = LevelsOf(sea), testLevels = LevelsOf(test);
  EXPECT_GT(seaLevels.Mean, 45);
  EXPECT_LT(seaLevels.Mean, 75);
  EXPECT_LT(seaLevels.Deviation, 35);
  // The test scene of the other formats: brighter, and far more contrasty.
  EXPECT_GT(testLevels.Mean, 100);
  EXPECT_GT(testLevels.Deviation, 1.5 * seaLevels.Deviation);
}

TEST(SynthScenes, EveryOkeanORowHoldsFullWhiteAndFullBlack) {
  // The coast's saturated crest and the calm water in its lee: wide enough
  // that a decoder's smearing leaves their middles at white and black.
  const Image sea = TruthOf(Format::OkeanO, 60).Picture;
  ASSERT_EQ(sea.Width, 1120);
  for (int y = 0; y < sea.Height; ++y) {
    EXPECT_GE(LongestRun(sea, y, 255), 10) << "row " << y;
    EXPECT_GE(LongestRun(sea, y, 0), 40) << "row " << y;
  }
}

TEST(SynthScenes, OkeanORowsChangeSlowlyDownThePicture) {
  // No horizontal edges: neighbouring lines stay alike, as a line-rate
  // measurement over a few lines needs them.
  const Image sea = TruthOf(Format::OkeanO, 60).Picture;
  for (int y = 1; y < sea.Height; ++y) {
    double difference = 0;
    for (int x = 0; x < sea.Width; ++x) difference += std::abs(sea.At(x, y) - sea.At(x, y - 1));
    EXPECT_LT(difference / sea.Width, 6.0) << "rows " << y - 1 << " and " << y;
  }
}

TEST(SynthScenes, OkeanOSceneDependsOnlyOnItsSize) {
  // Neither the seed nor the recording's length moves it: a longer
  // recording adds rows below the same ones.
  const Image a = TruthOf(Format::OkeanO, 20, 1).Picture;
  const Image b = TruthOf(Format::OkeanO, 40, 7).Picture;
  ASSERT_EQ(a.Width, b.Width);
  ASSERT_LT(a.Height, b.Height);
  EXPECT_TRUE(std::equal(a.Pixels.begin(), a.Pixels.end(), b.Pixels.begin()));
}
