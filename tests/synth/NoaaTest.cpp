// NOAA APT: the telemetry wedge sequence, the minute markers, the space
// views of channel A's two sensors, and the temperatures the levels stand
// for, read back from the samples with the tests' own demodulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SynthSignal.h"
#include "Synth.h"

using namespace synth;
using namespace synthtest;

namespace {

constexpr double WordSamples = 11025.0 / 4160;

// Mean video level of words [from, to) of a line, leaving two words at each
// end for the demodulator's smearing.
double WordsLevel(const Recording& r, const std::vector<double>& env, size_t line, int from, int to) {
  const double start = r.Truth.Lines[line].Start;
  const double e = Mean(env, start + (from + 2) * WordSamples, start + (to - 2) * WordSamples);
  return Level(e, WhiteAmplitude(-3), 0.9);
}

int Modulo(int a, int m) { return ((a % m) + m) % m; }

// Thermometer counts and the NOAA 14 thermometer coefficients as documented.
constexpr int PrtCounts[4] = {298, 301, 297, 303};
double Noaa14Prt(double c) { return 276.597 + 0.051275 * c + 1.363e-6 * c * c; }

// The documented wedge levels, wedge 1 first: grey scale 32 n - 1, zero
// modulation, four thermometers and the patch (counts x 255 / 1023), then
// the back-scan and the channel identification wedge of the channel.
std::vector<double> ExpectedWedges(double backScan, int identification) {
  std::vector<double> w;
  for (int n = 1; n <= 8; ++n) w.push_back(32 * n - 1);
  w.push_back(0);
  for (int c : PrtCounts) w.push_back(c * 255.0 / 1023);
  w.push_back(110 * 255.0 / 1023);
  w.push_back(backScan);
  w.push_back(32 * identification - 1);
  return w;
}

}  // namespace

TEST(SynthNoaa, TelemetryStepsThroughTheSixteenWedges) {
  Options o;
  o.Seconds = 150;  // 300 lines: two frames and more
  o.FrameLine = 37;
  o.MarkerLine = 5;
  const Recording r = Synthesize(o);
  const auto env = Envelope(r.Samples, 11025, 2400);
  const auto a = ExpectedWedges(8, 2), b = ExpectedWedges(100, 4);
  for (int w = 0; w < 16; ++w) {
    EXPECT_DOUBLE_EQ(r.Truth.Noaa.WedgeA[w], a[w]) << "wedge " << w + 1;
    EXPECT_DOUBLE_EQ(r.Truth.Noaa.WedgeB[w], b[w]) << "wedge " << w + 1;
  }
  for (size_t line = 1; line + 1 < r.Truth.Lines.size(); ++line) {
    const int wedge = Modulo(static_cast<int>(line) - 37, 128) / 8;
    // Telemetry A: words 995..1039, B: 2035..2079.
    EXPECT_NEAR(WordsLevel(r, env, line, 995, 1040), a[wedge], 1.0) << "line " << line;
    EXPECT_NEAR(WordsLevel(r, env, line, 2035, 2080), b[wedge], 1.0) << "line " << line;
  }
}

TEST(SynthNoaa, MinuteMarkersEveryHundredAndTwentyLines) {
  Options o;
  o.Seconds = 150;
  o.MarkerLine = 77;
  const Recording r = Synthesize(o);
  const auto env = Envelope(r.Samples, 11025, 2400);
  int markers = 0;
  for (size_t line = 1; line + 1 < r.Truth.Lines.size(); ++line) {
    const int phase = Modulo(static_cast<int>(line) - 77, 120);
    // Two black lines, two white, otherwise the space views: visible 10, B 248.
    const double a = phase < 2 ? 0 : phase < 4 ? 255 : 10;
    const double b = phase < 2 ? 0 : phase < 4 ? 255 : 248;
    EXPECT_NEAR(WordsLevel(r, env, line, 39, 86), a, 1.0) << "line " << line;
    EXPECT_NEAR(WordsLevel(r, env, line, 1079, 1126), b, 1.0) << "line " << line;
    if (phase == 0) ++markers;
  }
  EXPECT_EQ(markers, 2);  // lines 77 and 197 of 300
}

TEST(SynthNoaa, ChannelASpaceViewFollowsTheSensorAndItsSwitch) {
  struct Case {
    ChannelAContent content;
    int switchLine;
    double before, after;  // space A level
  } cases[] = {{ChannelAContent::Visible, 0, 10, 10},
               {ChannelAContent::Infrared37, 0, 244, 244},
               {ChannelAContent::VisibleThenInfrared, 150, 10, 244},
               {ChannelAContent::InfraredThenVisible, 150, 244, 10}};
  for (const Case& c : cases) {
    Options o;
    o.Seconds = 101;
    o.MarkerLine = 100;  // markers on 100..103, clear of the lines read
    o.ChannelA = c.content;
    o.SwitchLine = c.switchLine;
    const Recording r = Synthesize(o);
    const auto env = Envelope(r.Samples, 11025, 2400);
    for (size_t line : {10, 149, 150, 199}) {
      const double expected = line < 150 ? c.before : c.after;
      EXPECT_NEAR(WordsLevel(r, env, line, 39, 86), expected, 1.0) << "line " << line;
      EXPECT_EQ(r.Truth.Noaa.ChannelASensor[line], expected < 100 ? 2 : 3) << "line " << line;
    }
    const bool switching = c.content == ChannelAContent::VisibleThenInfrared ||
                           c.content == ChannelAContent::InfraredThenVisible;
    EXPECT_EQ(r.Truth.Noaa.SwitchLine, switching ? 150 : -1);
  }
}

TEST(SynthNoaa, TemperaturesFollowFromTheThermometersAndTheViews) {
  Options o;
  o.Seconds = 30;
  const Recording r = Synthesize(o);
  const NoaaTruth& n = r.Truth.Noaa;
  double mean = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(n.PrtCounts[i], PrtCounts[i]);
    EXPECT_NEAR(n.PrtKelvin[i], Noaa14Prt(PrtCounts[i]), 1e-9);
    mean += Noaa14Prt(PrtCounts[i]) / 4;
  }
  EXPECT_NEAR(n.BlackBodyKelvin, mean, 1e-9);
  EXPECT_NEAR(n.BlackBodyKelvin, 292.089, 0.001);
  // The two views tie the levels to temperature: the black body's back-scan
  // (wedge 15 of B) and space, taken as 100 K.
  EXPECT_NEAR(r.Truth.KelvinOfLevel(n.BackScanB), n.BlackBodyKelvin, 1e-6);
  EXPECT_NEAR(r.Truth.KelvinOfLevel(n.SpaceLevelB), 100.0, 1e-6);
  // A hand check of the radiance at the black body: Planck at 929.08035 cm^-1.
  const double nu = 929.08035;
  const double radiance = 1.191062e-5 * nu * nu * nu / (std::exp(1.4387863 * nu / n.BlackBodyKelvin) - 1);
  EXPECT_NEAR(n.ResponseSlope * radiance + n.ResponseOffset, 100.0, 1e-6);
  // Colder is brighter, and every patch's level lies in the picture sent.
  double previous = 400;
  ASSERT_EQ(n.Patches.size(), 12u);
  for (int step = 0; step < 8; ++step) {
    const ThermalPatch& p = n.Patches[step];
    EXPECT_LT(p.Kelvin, previous) << p.Name;
    previous = p.Kelvin;
    EXPECT_NEAR(p.Celsius, p.Kelvin - 273.15, 1e-9);
    EXPECT_NEAR(r.Truth.KelvinOfLevel(p.Level), p.Kelvin, 1e-9);
    // Step i covers the i-th eighth of the first 22 % of channel B's 909 words.
    const int column = static_cast<int>((step + 0.5) * 0.22 * 909 / 8);
    EXPECT_EQ(r.Truth.PictureB.At(column, 10), p.Level) << p.Name;
  }
  EXPECT_NEAR(n.Patches.front().Kelvin, 310, 1.5);  // the warmest step asked for 310 K
  EXPECT_NEAR(n.Patches[7].Kelvin, 205, 1.5);
}

TEST(SynthNoaa, NoaaFifteenUsesItsOwnThermometersAndWaveNumber) {
  Options o;
  o.Seconds = 10;
  o.Sensor = SensorModel::Noaa15;
  const Recording r = Synthesize(o);
  EXPECT_NEAR(r.Truth.Noaa.PrtKelvin[1], 276.62531 + 0.050909 * 301 + 1.47266e-6 * 301 * 301, 1e-9);
  EXPECT_DOUBLE_EQ(r.Truth.Noaa.WaveNumber, 925.4075);
  EXPECT_DOUBLE_EQ(r.Truth.Noaa.WedgeA37[15], 191);  // 3.7 um is sensor 3B: wedge 6
}

TEST(SynthNoaa, PicturesAreSentInTheirImageWords) {
  Options o;
  o.Seconds = 20;
  const Recording r = Synthesize(o);
  const auto env = Envelope(r.Samples, 11025, 2400);
  ASSERT_EQ(r.Truth.Picture.Width, 909);
  ASSERT_EQ(r.Truth.PictureB.Width, 909);
  for (size_t line = 2; line < 30; line += 9) {
    for (int channel = 0; channel < 2; ++channel) {
      const std::vector<uint8_t> row = r.Truth.SentRow(r.Truth.Lines[line], channel == 1);
      const int first = channel == 0 ? 86 : 1126;
      // Nearly flat stretches of the row, 12 words (32 samples) either side,
      // where the demodulator's 61 taps see no edge.
      int checked = 0;
      for (int i = 12; i + 12 < 909; ++i) {
        int lo = 255, hi = 0, sum = 0;
        for (int k = -12; k <= 12; ++k) {
          lo = std::min<int>(lo, row[i + k]);
          hi = std::max<int>(hi, row[i + k]);
          sum += row[i + k];
        }
        if (hi - lo > 2) continue;
        const double start = r.Truth.Lines[line].Start;
        const double level = Level(At(env, start + (first + i + 0.5) * WordSamples), WhiteAmplitude(-3), 0.9);
        EXPECT_NEAR(level, sum / 25.0, 2.0) << "line " << line << " word " << first + i;
        ++checked;
      }
      EXPECT_GT(checked, 100);
    }
  }
}
