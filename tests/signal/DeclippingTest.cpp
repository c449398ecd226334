// Clipping found and undone on an amplitude-modulated 2400 Hz carrier, and
// recordings that do not clip left exactly as they are.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "signal/Declipping.h"

namespace {

constexpr double Rate = 11025;
constexpr double Carrier = 2400 / Rate;  // cycles per sample

// A picture-like AM carrier as floats: levels 0 .. 255 held for 2 to 40
// words (4160 words a second), black at a tenth of white, white peaking
// whiteDb against full scale, noise 30 dB under the white carrier, offset
// from zero by offset.
std::vector<double> AmCarrier(double seconds, double whiteDb, double offset = 0, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(0, 255), words(2, 40);
  std::normal_distribution<double> gauss(0.0, 1.0);
  const double white = 32767.0 * std::pow(10.0, whiteDb / 20);
  const double sigma = white / std::sqrt(2.0) / std::pow(10.0, 30.0 / 20);
  const int64_t n = int64_t(seconds * Rate);
  std::vector<double> x(static_cast<size_t>(n));
  double amplitude = 0, until = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double t = i / Rate;
    if (t >= until) {
      amplitude = white * (0.1 + 0.9 * level(random) / 255.0);
      until = t + words(random) / 4160.0;
    }
    x[size_t(i)] = offset + amplitude * std::cos(2 * M_PI * Carrier * double(i) + 0.3) + sigma * gauss(random);
  }
  return x;
}

// Rounded and clipped to 16 bits, as a recorder writes them; limit: the
// largest magnitude it records.
std::vector<int16_t> Record(const std::vector<double>& x, double limit = 32767) {
  std::vector<int16_t> samples(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    samples[i] = int16_t(std::clamp(std::nearbyint(x[i]), -limit - 1, limit));
  return samples;
}

struct TErrors {
  double Clipped = 0;        // RMS of what the recorder wrote against the original
  double Reconstructed = 0;  // RMS of the reconstruction against it
  double Bias = 0;           // mean of the reconstruction's magnitude less the original's
};

// Over the samples found clipped.
TErrors Compare(const std::vector<double>& original, const std::vector<int16_t>& recorded,
                const std::vector<float>& rebuilt, const TClipping& clipping) {
  TErrors e;
  double n = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    if (recorded[i] < clipping.High && recorded[i] > clipping.Low) continue;
    e.Clipped += std::pow(recorded[i] - original[i], 2);
    e.Reconstructed += std::pow(rebuilt[i] - original[i], 2);
    e.Bias += std::abs(rebuilt[i]) - std::abs(original[i]);
    ++n;
  }
  e.Clipped = std::sqrt(e.Clipped / n);
  e.Reconstructed = std::sqrt(e.Reconstructed / n);
  e.Bias /= n;
  return e;
}

// Reconstructed against the unclipped original. Measured on this carrier:
// the RMS error over the clipped samples 48 % of the clipped one's at 1 dB
// (1010, against noise of 820), 31 % at 3 dB, 26 % at 6 dB; the peaks come
// back low by 0.7 %, 1.1 % and 1.4 % of white. A recorder's offset from
// zero (a real one's was -372) changes none of it.
TEST(Declipping, ClippedCarrierComesBackNearTheOriginal) {
  const struct {
    double db;
    double offset;
    double clippedShare;  // of the samples, %
    double errorShare;    // reconstructed RMS error against the clipped one's, at most
  } cases[] = {{1, 0, 2, 0.65}, {3, 0, 8, 0.4}, {6, 0, 20, 0.35}, {3, -400, 8, 0.4}};
  for (const auto& k : cases) {
    const std::vector<double> original = AmCarrier(20, k.db, k.offset);
    const std::vector<int16_t> recorded = Record(original);
    const TClipping clipping = FindClipping(recorded, Carrier);
    ASSERT_TRUE(clipping.Found()) << k.db << " dB";
    // Full scale, less the band a recorder's clip level may wander in.
    EXPECT_GE(clipping.High, 32700) << k.db;
    EXPECT_LE(clipping.Low, -32700) << k.db;
    EXPECT_GT(100.0 * double(clipping.Samples) / double(recorded.size()), k.clippedShare) << k.db;
    const std::vector<float> rebuilt = ReconstructClipped(recorded, clipping, Carrier);
    const TErrors e = Compare(original, recorded, rebuilt, clipping);
    EXPECT_LT(e.Reconstructed, k.errorShare * e.Clipped) << k.db;
    EXPECT_LT(std::abs(e.Bias), 0.02 * 32767 * std::pow(10.0, k.db / 20)) << k.db;
    // Unclipped samples are kept as recorded.
    for (size_t i = 0; i < recorded.size(); ++i) {
      if (recorded[i] >= clipping.High || recorded[i] <= clipping.Low) continue;
      ASSERT_EQ(rebuilt[i], recorded[i]) << i;
    }
  }
}

// A recorder that clips a little under full scale, with clicks reaching
// full scale above it: the clip level is the recorder's.
TEST(Declipping, ClipLevelUnderFullScaleBelowClicks) {
  std::vector<double> original = AmCarrier(20, 3);
  std::vector<int16_t> recorded = Record(original, 30000);
  for (size_t i = 1000; i + 3 < recorded.size(); i += 20000) recorded[i] = 32767, recorded[i + 2] = -32768;
  const TClipping clipping = FindClipping(recorded, Carrier);
  ASSERT_TRUE(clipping.Found());
  EXPECT_NEAR(clipping.High, 30000, 64);
  EXPECT_LE(clipping.High, 30000);
  EXPECT_NEAR(clipping.Low, -30001, 64);
  const std::vector<float> rebuilt = ReconstructClipped(recorded, clipping, Carrier);
  // The clicks' samples are rebuilt from the carrier too; the others are compared.
  for (size_t i = 1000; i + 3 < recorded.size(); i += 20000) recorded[i] = 30000, recorded[i + 2] = -30001;
  const TErrors e = Compare(original, recorded, rebuilt, clipping);
  EXPECT_LT(e.Reconstructed, 0.5 * e.Clipped);
}

// Recordings that do not clip are not touched: a carrier that stays under
// full scale, the same at full scale without noise (its peaks repeat every
// 147 samples at nearly one value), one with a few clicks at full scale on
// both signs, and one whose impulsive noise reaches full scale on one sign
// only.
TEST(Declipping, UnclippedRecordingsAreLeftAlone) {
  std::vector<int16_t> quiet = Record(AmCarrier(20, -1));
  std::vector<int16_t> steady(static_cast<size_t>(20 * Rate));
  for (size_t i = 0; i < steady.size(); ++i)
    steady[i] = int16_t(std::lround(32767 * std::cos(2 * M_PI * Carrier * double(i))));
  std::vector<int16_t> clicks = quiet;
  for (size_t i = 500; i + 3 < clicks.size(); i += 11000)  // 20 clicks
    clicks[i] = 32767, clicks[i + 1] = -32768, clicks[i + 2] = 32767;
  std::vector<int16_t> impulses = quiet;
  for (size_t i = 700; i < impulses.size(); i += 1500) impulses[i] = -32768;  // 147 impulses
  for (const auto& [what, samples] : {std::pair{"quiet", quiet}, std::pair{"steady", steady},
                                      std::pair{"clicks", clicks}, std::pair{"impulses", impulses}}) {
    const TClipping clipping = FindClipping(samples, Carrier);
    EXPECT_FALSE(clipping.Found()) << what;
    EXPECT_EQ(clipping.Samples, 0) << what;
    const std::vector<float> copy = ReconstructClipped(samples, clipping, Carrier);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), samples.begin(), samples.end())) << what;
  }
  EXPECT_FALSE(FindClipping({}, Carrier).Found());
  EXPECT_FALSE(FindClipping(std::vector<int16_t>(1000, 0), Carrier).Found());
}

}  // namespace
