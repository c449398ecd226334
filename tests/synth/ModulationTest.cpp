// The carrier and the envelope: frequency, modulation depth, level and
// clipping, noise at the stated SNR, Doppler, repeatability, the wave bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SynthSignal.h"
#include "Synth.h"

using namespace synth;
using namespace synthtest;

namespace {

Options Short(Format format, double seconds = 10) {
  Options o;
  o.Format = format;
  o.Seconds = seconds;
  return o;
}

// Carrier frequency over [from, to) samples, from the first and last rising
// zero crossings: with the envelope never reaching zero (depth < 1, and
// hard steps: the transmitter's filter swings sync A's bursts below black,
// turning the carrier's phase over) the crossings are the carrier's own.
double CarrierHz(const std::vector<int16_t>& s, size_t from, size_t to, double rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = (i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
      if (first < 0) first = t;
      else ++crossings;
      last = t;
    }
  }
  return crossings / (last - first) * rate;
}

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Read16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

}  // namespace

TEST(SynthCarrier, FrequencyIsTheCarrierAtTheHeaderRate) {
  struct Case {
    double carrier;
    std::optional<double> trueRate;
    double expected;  // Hz as the header's rate reads it
  } cases[] = {{2400, std::nullopt, 2400}, {2000, std::nullopt, 2000},
               {2400, 11020.0, 2400 * 11025.0 / 11020.0}};
  for (const Case& c : cases) {
    Options o = Short(Format::Noaa);
    o.HardSteps = true;
    o.CarrierHz = c.carrier;
    o.TrueRate = c.trueRate;
    const Recording r = Synthesize(o);
    EXPECT_NEAR(CarrierHz(r.Samples, 0, r.Samples.size(), r.HeaderRate), c.expected, 0.01) << c.carrier;
  }
}

TEST(SynthCarrier, DopplerSweepsFromPlusToMinus) {
  Options o = Short(Format::Noaa, 60);
  o.HardSteps = true;
  o.Impair.DopplerHz = 4;
  const Recording r = Synthesize(o);
  const size_t n = r.Samples.size(), window = 3 * 11025;
  // tanh(3 (1 - 2t/T)) / tanh(3) is above 0.98 within the first 5 % of the pass.
  EXPECT_NEAR(CarrierHz(r.Samples, 0, window, 11025), 2404, 0.1);
  EXPECT_NEAR(CarrierHz(r.Samples, n / 2 - window / 2, n / 2 + window / 2, 11025), 2400, 0.6);
  EXPECT_NEAR(CarrierHz(r.Samples, n - window, n, 11025), 2396, 0.1);
}

TEST(SynthCarrier, EnvelopeHasTheLevelAndDepthAsked) {
  // Resurs has a 29 ms white reference and an 11 ms black gap, long enough
  // to read flat levels beside the demodulator's smearing.
  struct Case {
    double depth, levelDb;
  } cases[] = {{0.9, -3}, {0.6, -3}, {1.0, -10}, {0.3, -20}};
  for (const Case& c : cases) {
    Options o = Short(Format::Resurs);
    o.ModulationDepth = c.depth;
    o.LevelDb = c.levelDb;
    const Recording r = Synthesize(o);
    const auto env = Envelope(r.Samples, 11025, 2400);
    const double white = WhiteAmplitude(c.levelDb);
    for (int line = 2; line < 18; line += 5) {
      const double start = r.Truth.Lines[line].Start;
      const double w = Mean(env, start + 0.445 * 11025, start + 0.465 * 11025);
      const double b = Mean(env, start + 0.432 * 11025, start + 0.438 * 11025);
      EXPECT_NEAR(w / white, 1.0, 0.005) << c.depth << " line " << line;
      EXPECT_NEAR(b / white, 1 - c.depth, 0.005) << c.depth << " line " << line;
    }
  }
}

TEST(SynthCarrier, FullScaleLevelClipsWithoutWrapping) {
  Options quiet = Short(Format::Noaa);
  quiet.LevelDb = -20;
  const Recording reference = Synthesize(quiet);
  for (double levelDb : {0.0, 6.0}) {
    Options o = quiet;
    o.LevelDb = levelDb;
    const Recording r = Synthesize(o);
    const auto [lo, hi] = std::minmax_element(r.Samples.begin(), r.Samples.end());
    // The carrier is sampled off its crests, so full scale is nearly reached.
    EXPECT_GT(*hi, 32500) << levelDb;
    EXPECT_LT(*lo, -32500) << levelDb;
    // The same seed gives the same carrier: a wrapped sample would change sign.
    long wrong = 0;
    for (size_t i = 0; i < r.Samples.size(); ++i)
      if (std::abs(reference.Samples[i]) > 20 && (reference.Samples[i] > 0) != (r.Samples[i] > 0)) ++wrong;
    EXPECT_EQ(wrong, 0) << levelDb;
    const long clipped = std::count(r.Samples.begin(), r.Samples.end(), int16_t{32767});
    if (levelDb > 0) {
      EXPECT_GT(clipped, 10000);
    }
  }
}

TEST(SynthNoise, PowerMatchesTheStatedSnr) {
  for (double snr : {30.0, 10.0, 0.0}) {
    Options clean = Short(Format::Wefax);
    clean.LevelDb = -20;  // room for the noise's peaks below full scale
    Options noisy = clean;
    noisy.Impair.SnrDb = snr;
    const Recording a = Synthesize(clean), b = Synthesize(noisy);
    // Same seed: the same carrier phase, so the difference is the noise
    // (and two roundings, negligible here).
    double sum = 0, sumSquares = 0;
    for (size_t i = 0; i < a.Samples.size(); ++i) {
      const double d = b.Samples[i] - a.Samples[i];
      sum += d;
      sumSquares += d * d;
    }
    const double n = static_cast<double>(a.Samples.size());
    const double white = WhiteAmplitude(-20);
    EXPECT_NEAR(sum / n, 0, 0.01 * white);
    EXPECT_NEAR(10 * std::log10(white * white / 2 / (sumSquares / n)), snr, 0.1) << snr;
  }
}

TEST(SynthNoise, PassRisesOutOfTheNoiseAndSinksBack) {
  Options o = Short(Format::Resurs, 60);
  o.Impair.Pass = true;
  o.Impair.SnrDb = 60;  // noise far below, so the white level is read cleanly
  const Recording r = Synthesize(o);
  const auto env = Envelope(r.Samples, 11025, 2400);
  const double white = WhiteAmplitude(-3);
  for (int line : {6, 30, 60, 90, 113}) {
    const double start = r.Truth.Lines[line].Start;
    const double t = (start + 0.455 * 11025) / 11025 / 60;
    const double expected = std::pow(std::sin(M_PI * t), 2);
    EXPECT_NEAR(Mean(env, start + 0.45 * 11025, start + 0.46 * 11025) / white, expected, 0.01) << line;
  }
}

TEST(SynthNoise, RampsRiseLinearlyInDecibelsToThePlateauAndFallBack) {
  // 20 s ramps from 30 dB below the plateau: levels on the ramps, the
  // plateau, and the falling ramp mirror the rising one.
  Options o = Short(Format::Resurs, 60);
  o.Impair.RampSeconds = 20;
  o.Impair.SnrDb = 60;
  o.Impair.RampFromDb = 30;
  const Recording r = Synthesize(o);
  const auto env = Envelope(r.Samples, 11025, 2400);
  const double white = WhiteAmplitude(-3);
  for (int line : {6, 20, 39, 60, 85, 105, 113}) {
    const double start = r.Truth.Lines[line].Start;
    const double t = (start + 0.455 * 11025) / 11025;
    const double fromEnd = std::min(t, 60 - t);
    const double expected = fromEnd < 20 ? -30 * (1 - fromEnd / 20) : 0;
    const double db = 20 * std::log10(Mean(env, start + 0.45 * 11025, start + 0.46 * 11025) / white);
    EXPECT_NEAR(db, expected, 0.1) << line;
  }
}

TEST(SynthNoise, FadingStaysWithinItsDepth) {
  Options o = Short(Format::Resurs, 120);
  o.Impair.FadingDb = 12;
  const Recording r = Synthesize(o);
  const auto env = Envelope(r.Samples, 11025, 2400);
  const double white = WhiteAmplitude(-3);
  double lowest = 0, highest = -100;
  for (size_t line = 1; line + 1 < r.Truth.Lines.size(); ++line) {
    const double start = r.Truth.Lines[line].Start;
    const double db = 20 * std::log10(Mean(env, start + 0.45 * 11025, start + 0.46 * 11025) / white);
    lowest = std::min(lowest, db);
    highest = std::max(highest, db);
  }
  EXPECT_LE(highest, 0.05);
  EXPECT_GE(lowest, -12.05);
  EXPECT_GT(highest - lowest, 4);  // it does wander
}

TEST(SynthRepeatability, SameSeedSameBytesOtherSeedOtherBytes) {
  Options o = Short(Format::Noaa);
  o.Impair.SnrDb = 15;
  o.Impair.FadingDb = 6;
  o.Impair.WobblePercent = 0.5;
  const auto first = EncodeWave(Synthesize(o));
  EXPECT_EQ(first, EncodeWave(Synthesize(o)));
  o.Seed = 2;
  EXPECT_NE(first, EncodeWave(Synthesize(o)));
}

TEST(SynthWave, HeaderAndSamplesFollowTheOutputOptions) {
  Options o = Short(Format::Wefax, 2);
  const Recording mono16 = Synthesize(o);
  o.Channels = 2;
  o.Bits = 8;
  o.HeaderRate = 12000;
  o.TrueRate = 11025;  // the same samples, a header that says otherwise
  const Recording stereo8 = Synthesize(o);
  ASSERT_EQ(stereo8.Samples.size(), 24000u);
  ASSERT_TRUE(std::equal(mono16.Samples.begin(), mono16.Samples.end(), stereo8.Samples.begin()));

  const auto b = EncodeWave(stereo8);
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(0, std::memcmp(b.data(), "RIFF", 4));
  EXPECT_EQ(0, std::memcmp(b.data() + 8, "WAVEfmt ", 8));
  EXPECT_EQ(Read32(b, 16), 16u);
  EXPECT_EQ(Read16(b, 20), 1);       // PCM
  EXPECT_EQ(Read16(b, 22), 2);       // channels
  EXPECT_EQ(Read32(b, 24), 12000u);  // rate
  EXPECT_EQ(Read32(b, 28), 24000u);  // bytes per second
  EXPECT_EQ(Read16(b, 32), 2);       // block align
  EXPECT_EQ(Read16(b, 34), 8);
  EXPECT_EQ(0, std::memcmp(b.data() + 36, "data", 4));
  const uint32_t data = Read32(b, 40);
  EXPECT_EQ(data, 2 * stereo8.Samples.size());
  EXPECT_EQ(Read32(b, 4), 36 + data + (data & 1));
  for (size_t i = 0; i < mono16.Samples.size(); i += 97) {
    const int expected = std::min(255, (mono16.Samples[i] + 32768 + 128) >> 8);
    EXPECT_EQ(b[44 + 2 * i], expected);
    EXPECT_EQ(b[44 + 2 * i + 1], expected);
  }
}
