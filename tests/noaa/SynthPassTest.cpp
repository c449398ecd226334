// Synthesized NOAA passes through the AM detector of the signal chain, cut
// into raw picture rows where the synthesizer says each line starts (as a
// decoder locked on the sync would), then through NOAA processing; the
// products are compared with the synthesizer's ground truth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "NoaaRun.h"
#include "PictureDump.h"
#include "Synth.h"
#include "noaa/NoaaImage.h"
#include "signal/SignalDetectors.h"

using namespace noaa;
using namespace noaatest;

namespace {

constexpr int Rate = 11025;
constexpr int SamplesPerLine = Rate / 2;  // 5512, the decoder's line
// The decoder's row starts two samples into its best sync match, whose
// first pulse follows 4 black words: about 13 samples after the line start.
constexpr int RowStartDelay = 13;

// The recording's 2400 Hz envelope as the wave path makes it (21 taps,
// 1350 Hz), advanced by the filter's delay so index n is sample n's time.
std::vector<float> Envelope(const synth::Recording& rec) {
  TSignalHilbertAMDetector detector;
  detector.SetCarrierFrequency(2400);
  detector.SetSampleRate(Rate);
  detector.SetFilterTaps(21);
  detector.SetBandwidth(1350);
  const int delay = detector.Taps() / 2;
  std::vector<float> env;
  env.reserve(rec.Samples.size());
  std::vector<SCplx> block(8192);
  for (size_t at = 0; at < rec.Samples.size(); at += block.size()) {
    const int n = int(std::min(block.size(), rec.Samples.size() - at));
    for (int i = 0; i < n; ++i) block[i] = {float(rec.Samples[at + i]), 0.0f};
    detector.ProcessBlock(block.data(), n);
    for (int i = 0; i < n; ++i) env.push_back(block[i].re);
  }
  env.erase(env.begin(), env.begin() + std::min<size_t>(delay, env.size()));
  return env;
}

// One raw row per whole line of the recording; firstLine receives the
// transmission line of row 0.
TIplImagePtr RawPicture(const synth::Recording& rec, int& firstLine) {
  const std::vector<float> env = Envelope(rec);
  std::vector<int64_t> starts;
  firstLine = -1;
  for (const synth::LineTruth& line : rec.Truth.Lines) {
    const int64_t s = std::llround(line.Start) + RowStartDelay;
    if (s < 0 || s + SamplesPerLine > int64_t(env.size())) continue;
    if (firstLine < 0) firstLine = line.Line;
    starts.push_back(s);
  }
  const int rows = int(starts.size()) & ~1;  // the decoder keeps an even count
  TIplImagePtr raw = CreateGrey16(SamplesPerLine, rows, true);
  for (int y = 0; y < rows; ++y) {
    uint16_t* row = Row16(*raw, y);
    for (int x = 0; x < SamplesPerLine; ++x)
      row[x] = uint16_t(std::clamp(std::lrint(env[size_t(starts[y] + x)]), 0L, 65535L));
  }
  return raw;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = double(a.size());
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i] / n, mb += b[i] / n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// The channel picture column that shows truth image column 0: the offset
// (searched over a few columns) at which picture and truth agree best.
int ImageOffset(const TExtBitmap& channel, const synth::Image& truth, int rowOffset) {
  int best = 0;
  double bestCorrelation = -2;
  for (int offset = 70; offset <= 95; ++offset) {
    std::vector<double> a, b;
    for (int y = 20; y < std::min(channel.Height(), truth.Height - rowOffset) - 20; y += 9)
      for (int c = 0; c < truth.Width; c += 2) {
        a.push_back(channel.ScanLine(y)[offset + c]);
        b.push_back(truth.At(c, y + rowOffset));
      }
    const double r = Correlation(a, b);
    if (r > bestCorrelation) bestCorrelation = r, best = offset;
  }
  return best;
}

void DumpProducts(const TNoaaRun& run, const std::string& name) {
  DumpPicture(run.ChannelA, name + "-channel-a");
  DumpPicture(run.ChannelB, name + "-channel-b");
  DumpPicture(run.FalseColour, name + "-false-colour");
}

struct TTemperatureErrors {
  int Compared = 0;
  double WorstPixel = 0;  // C, over the single pixels
  double P99Pixel = 0;    // C, the 99th percentile of the single pixels' errors
  double WorstMean = 0;   // C, over the mean of each scene level's pixels
};

// Whether the scene's 11 x 5 neighbourhood of (c, y) has one level: there the
// smoothing that the temperature picture reads changes nothing.
bool UniformAt(const synth::Image& scene, int c, int y) {
  const uint8_t level = scene.At(c, y);
  for (int dy = -2; dy <= 2; ++dy)
    for (int dc = -5; dc <= 5; ++dc)
      if (scene.At(c + dc, y + dy) != level) return false;
  return true;
}

// Shown against true temperatures at the pixels of uniform neighbourhoods.
TTemperatureErrors CompareTemperatures(const TNoaaRun& run, const synth::Truth& truth, int offset) {
  const synth::Image& scene = truth.PictureB;
  TTemperatureErrors e;
  std::map<int, std::pair<double, int>> byLevel;
  std::vector<double> errors;
  const int rows = std::min(scene.Height, run.Temperature.Height());
  for (int y = 10; y < rows - 10; y += 2)
    for (int c = 6; c < scene.Width - 6; ++c) {
      if (!UniformAt(scene, c, y)) continue;
      const uint8_t level = scene.At(c, y);
      const double shown = run.GreyTemperatures[run.Temperature.ScanLine(y)[offset + c]];
      const double error = shown - (truth.KelvinOfLevel(level) - 273.15);
      errors.push_back(std::abs(error));
      byLevel[level].first += error;
      ++byLevel[level].second;
    }
  e.Compared = int(errors.size());
  if (errors.empty()) return e;
  std::sort(errors.begin(), errors.end());
  e.WorstPixel = errors.back();
  e.P99Pixel = errors[errors.size() * 99 / 100];
  for (const auto& [level, sum] : byLevel)
    if (sum.second >= 100) e.WorstMean = std::max(e.WorstMean, std::abs(sum.first / sum.second));
  return e;
}

struct TSynthPass : ::testing::Test {
  synth::Options options;
  TSynthPass() {
    options.Seconds = 340;  // 680 lines: five telemetry frames
    options.Seed = 9;
    options.ChannelA = synth::ChannelAContent::VisibleThenInfrared;
    options.SwitchLine = 384;  // a frame boundary: wedge 1 starts on lines 0, 128, ...
    options.FrameLine = 0;
    options.MarkerLine = 17;
  }
};

TEST_F(TSynthPass, ChannelsIdentificationAndTemperaturesMatchTheScene) {
  const synth::Recording rec = synth::Synthesize(options);
  const synth::Truth& truth = rec.Truth;
  int firstLine = 0;
  const TIplImagePtr raw = RawPicture(rec, firstLine);
  ASSERT_EQ(firstLine, 0);
  TNoaaRun run;
  run.Options.Sharpen = shNone;
  ASSERT_TRUE(run.Run(raw.get()));
  DumpProducts(run, "synth");

  EXPECT_TRUE(run.Logged("NOAA: Chan A is sensor 2 then sensor 3"));
  EXPECT_TRUE(run.Logged("NOAA: Channel switch line: " + std::to_string(truth.Noaa.SwitchLine)));
  // The minute marker's rise follows its two black lines.
  EXPECT_EQ(run.Results.MinuteMarkerLine, (options.MarkerLine + 2) % 120);

  // Both channels show the scene: channel A its visible rows (before the
  // switch; after it the 3.7 um sensor shows the thermal scene), channel B
  // the thermal scene inverted as sent (cold is bright).
  const int offsetB = ImageOffset(run.ChannelB, truth.PictureB, 0);
  const int offsetA = ImageOffset(run.ChannelA, truth.Picture, 0);
  EXPECT_EQ(offsetA, offsetB);
  for (const auto& [picture, scene, from, to] :
       {std::tuple{&run.ChannelA, &truth.Picture, 10, 370}, std::tuple{&run.ChannelA, &truth.Picture, 400, 670},
        std::tuple{&run.ChannelB, &truth.PictureB, 10, 670}}) {
    std::vector<double> a, b;
    for (int y = from; y < to; y += 3)
      for (int c = 0; c < scene->Width; ++c) {
        a.push_back(picture->ScanLine(y)[offsetA + c]);
        b.push_back(scene->At(c, y));
      }
    EXPECT_GT(Correlation(a, b), 0.97) << "rows " << from << " .. " << to;
  }

  // Temperatures within 1.5 C wherever the scene is uniform around a pixel
  // (the false colour reads a smoothed copy, and edges are not comparable).
  const TTemperatureErrors errors = CompareTemperatures(run, truth, offsetB);
  EXPECT_GT(errors.Compared, 50000);
  EXPECT_LT(errors.WorstPixel, 1.5);

  // The false colour takes its colours from the selected map: the map's
  // pixel in the column of the temperature (one a degree, -60 C in column 0)
  // and the row of the brightness (255 - channel A's value). Checked where
  // the scene's temperature is known: that of the scene, within the
  // calibration's error of a degree either way.
  const synth::Image& scene = truth.PictureB;
  int checked = 0;
  for (int y = 50; y < 650; y += 30)
    for (int c = 20; c < scene.Width - 20; c += 23) {
      if (!UniformAt(scene, c, y)) continue;
      const int x = offsetB + c;
      const double celsius = truth.KelvinOfLevel(scene.At(c, y)) - 273.15;
      const uint8_t* row = run.ColourMap.ScanLine(255 - run.ChannelA.ScanLine(y)[x]);
      const uint8_t* got = run.FalseColour.ScanLine(y) + 3 * x;
      bool found = false;
      for (int t = int(std::floor(celsius)) - 1; t <= int(std::ceil(celsius)) + 1 && !found; ++t) {
        const uint8_t* colour = row + 3 * (std::clamp(t, -60, 39) + 60);
        found = std::equal(colour, colour + 3, got);
      }
      EXPECT_TRUE(found) << "pixel " << x << "," << y << " at " << celsius << " C";
      ++checked;
    }
  EXPECT_GT(checked, 100);
}

// Passes unlike the clean default keep their temperatures. Noise (30 dB)
// leaves single pixels off but every area's mean right. The calibration
// rests on the telemetry wedges, not on the recording's level: a pass 7 dB
// quieter than the synthesizer's default, with a shallower modulation (black
// at a fifth of white), gives the clean pass's temperatures. (Some 2 dB
// quieter still, space B's mean falls under the fit's fixed 8192 and the
// pass is refused as a poor signal.)
TEST_F(TSynthPass, ImpairedPassesKeepTheTemperatures) {
  struct TCase {
    const char* name;
    std::function<void(synth::Options&)> impair;
    TSharpen sharpen;
    std::string channels;
    double p99Pixel, worstMean;  // C
  };
  const std::vector<TCase> cases = {
      {"synth-noisy",
       [](synth::Options& o) {
         o.Impair.SnrDb = 30;
         o.ChannelA = synth::ChannelAContent::InfraredThenVisible;
         o.SwitchLine = 256;
       },
       // Sharpened noise: single pixels stray (measured: 99 % within 5.7 C,
       // the worst 16 C, in the coldest areas where a level spans most).
       shSharpen, "NOAA: Chan A is sensor 3 then sensor 2", 7.5, 1.5},
      {"synth-quiet",
       [](synth::Options& o) {
         o.LevelDb = -10;
         o.ModulationDepth = 0.8;
       },
       shNone, "NOAA: Chan A is sensor 2 then sensor 3", 1.5, 1.5},
  };
  for (const auto& k : cases) {
    synth::Options impaired = options;
    k.impair(impaired);
    const synth::Recording rec = synth::Synthesize(impaired);
    int firstLine = 0;
    const TIplImagePtr raw = RawPicture(rec, firstLine);
    TNoaaRun run;
    run.Options.Sharpen = k.sharpen;
    ASSERT_TRUE(run.Run(raw.get())) << k.name;
    DumpProducts(run, k.name);
    EXPECT_TRUE(run.Logged(k.channels)) << k.name;
    EXPECT_TRUE(run.Logged("NOAA: Channel switch line: " + std::to_string(impaired.SwitchLine)))
        << k.name;
    const TTemperatureErrors errors =
        CompareTemperatures(run, rec.Truth, ImageOffset(run.ChannelB, rec.Truth.PictureB, 0));
    EXPECT_GT(errors.Compared, 50000) << k.name;
    EXPECT_LT(errors.P99Pixel, k.p99Pixel) << k.name;
    EXPECT_LT(errors.WorstMean, k.worstMean) << k.name;
  }
}

TEST_F(TSynthPass, LargeNorthboundPassOfTheNoaa15Sensor) {
  options.ChannelA = synth::ChannelAContent::Visible;
  options.Sensor = synth::SensorModel::Noaa15;
  options.FrameLine = 77;
  const synth::Recording rec = synth::Synthesize(options);
  int firstLine = 0;
  const TIplImagePtr raw = RawPicture(rec, firstLine);
  TNoaaRun run;
  run.Sensor.SetModel(smNOAA15);
  run.Options.LargeImage = true;
  run.Options.Northbound = true;
  run.Options.Sharpen = shSharpen;
  run.ColourMap = MakeColourModel(cmHLS);
  ASSERT_TRUE(run.Run(raw.get()));
  DumpProducts(run, "synth-large-north");
  EXPECT_TRUE(run.Logged("NOAA: Chan A is all sensor 2"));
  EXPECT_EQ(run.ChannelA.Width(), 1560);
  EXPECT_EQ(run.ChannelA.Height(), (3 * raw->height) / 2);
  // The warmest grey step (310 K) sits at the start of the scene's lines: turned, at the right.
  const synth::Truth& truth = rec.Truth;
  const double warmest = truth.KelvinOfLevel(truth.PictureB.At(5, 100)) - 273.15;
  const int y = run.Temperature.Height() / 2;
  const int x = run.Temperature.Width() - 1 - int(std::lround((86 + 12) * 1.5));
  EXPECT_NEAR(run.GreyTemperatures[run.Temperature.ScanLine(y)[x]], warmest, 1.5);
}

}  // namespace
