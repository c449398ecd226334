// What the transmitter sends: each word held, then through its video
// filter; the resolution chart; and the comparison of a picture with the
// words as sent, on pictures made from the truth with known faults.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "ChartScene.h"
#include "Measure.h"
#include "Synth.h"
#include "VideoFilter.h"

using namespace synth;

namespace {

TEST(VideoFilter, FlatTo1900HzAndNothingAbove2400Hz) {
  const VideoFilter& filter = TransmitterFilter();
  for (double hz = 0; hz <= 1900; hz += 100) EXPECT_NEAR(filter.Gain(hz), 1, 0.001) << hz;
  for (double hz = 2400; hz <= 5000; hz += 100) EXPECT_LT(std::fabs(filter.Gain(hz)), 0.001) << hz;
  EXPECT_EQ(filter.Step(-filter.Reach() - 1e-6), 0);
  EXPECT_EQ(filter.Step(filter.Reach() + 1e-6), 1);
  EXPECT_NEAR(filter.Step(0), 0.5, 1e-6);
}

// Power of the recording within [from, to) Hz, over its first second
// (Hann window, so that the carrier does not leak far).
double BandPower(const std::vector<int16_t>& samples, double from, double to) {
  const size_t n = 11025;
  double power = 0;
  for (double hz = from; hz < to; hz += 5) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < n; ++i) {
      const double window = 0.5 - 0.5 * std::cos(2 * M_PI * (double(i) + 0.5) / double(n));
      sum += window * double(samples[i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / 11025);
    }
    power += std::norm(sum);
  }
  return power;
}

TEST(VideoFilter, KeepsTheSidebandsWithinTheCarriersBandUnlessHardStepsAreAsked) {
  // The upper sideband of video within 2.4 kHz ends at 4.8 kHz; hard steps
  // send the words' edges far beyond.
  Options options;
  options.Seconds = 2;
  const Recording filtered = Synthesize(options);
  options.HardSteps = true;
  const Recording hard = Synthesize(options);
  EXPECT_FALSE(filtered.Truth.HardSteps);
  EXPECT_TRUE(hard.Truth.HardSteps);
  const double sideband = BandPower(filtered.Samples, 3400, 3500);  // video at 1 kHz
  const double beyond = BandPower(filtered.Samples, 5000, 5400);    // video at 2.6 .. 3 kHz
  EXPECT_LT(beyond, 1e-4 * sideband);
  EXPECT_GT(BandPower(hard.Samples, 5000, 5400), 100 * beyond);
}

TEST(ChartScene, BarsSweepEdgesTextAndWedge) {
  const Image chart = ChartScene(909, 2 * ChartBands * ChartBandRows);
  // Bars: 40 periods of 1-pixel bars, then 5 of 2-pixel bars.
  for (int x = 0; x < 80; ++x) EXPECT_EQ(chart.At(x, 0), x % 2 ? 255 : 0) << x;
  for (int x = 80; x < 100; ++x) EXPECT_EQ(chart.At(x, 3), ((x - 80) / 2) % 2 ? 255 : 0) << x;
  // The sweep's local period falls from 50 pixels towards 2: its first
  // peak is wide, its last swings pixel to pixel.
  const uint8_t* sweep = chart.Row(ChartBandRows);
  EXPECT_GT(std::min(sweep[0], sweep[1]), 250);
  EXPECT_GT(std::abs(int(sweep[906]) - int(sweep[907])), 200);
  // Edges: row r puts the edge r / 8 of a pixel past the cell's middle.
  for (int r = 0; r < ChartBandRows; ++r) {
    const uint8_t* edges = chart.Row(2 * ChartBandRows + r);
    EXPECT_EQ(edges[10], 0);
    EXPECT_EQ(edges[11], std::lround(255.0 * (ChartBandRows - r) / ChartBandRows)) << r;
    EXPECT_EQ(edges[12], 255);
  }
  // Text: band 3 writes "3" (top stroke 111, then 001).
  EXPECT_EQ(chart.At(0, 3 * ChartBandRows + 1), 255);
  EXPECT_EQ(chart.At(2, 3 * ChartBandRows + 2), 255);
  EXPECT_EQ(chart.At(0, 3 * ChartBandRows + 2), 0);
  // Wedge: black to white.
  EXPECT_EQ(chart.At(0, 4 * ChartBandRows), 0);
  EXPECT_EQ(chart.At(908, 4 * ChartBandRows), 255);
}

// The level sent at t seconds into line k (the next line's words past its end).
double SentAt(const Truth& truth, int line, double t) {
  const double lineSeconds = 1 / truth.LinesPerSecond;
  while (t >= lineSeconds) t -= lineSeconds, ++line;
  const SentVideo& sent = truth.Sent;
  for (uint32_t i = sent.First[size_t(line)]; i < sent.First[size_t(line) + 1]; ++i)
    if (t < sent.End[i]) return sent.Level[i];
  return 0;
}

// A picture of the words as sent, `shift` columns late, in levels a x + b.
DecodedPicture WordsPicture(const Truth& truth, int rows, int shift, double a = 1, double b = 0) {
  DecodedPicture picture;
  picture.Width = 2080;
  picture.Height = rows;
  picture.Pixel = [&truth, shift, a, b](int x, int y) {
    const double t = truth.RowOrigin + (x - shift + 0.5) / 4160;
    return a * SentAt(truth, y, std::max(t, 0.0)) + b;
  };
  return picture;
}

TEST(CompareWithSent, WordsAsSentFitExactlyAndAShiftShowsAsAWholeWordOffset) {
  Options options;
  options.Seconds = 10;
  options.Scene = BuiltInScene::Chart;
  const Recording recording = Synthesize(options);
  const Truth& truth = recording.Truth;
  EXPECT_NEAR(truth.RowOrigin, 4.0 / 4160, 1e-12);

  const SentFit exact = CompareWithSent(truth, WordsPicture(truth, 18, 0, 0.5, 20));
  EXPECT_EQ(exact.WordOffset, 0);
  EXPECT_GT(exact.Psnr, 100);
  for (size_t f = 0; f < ResponseHz.size(); ++f) EXPECT_NEAR(exact.Response[f], 1, 1e-6) << f;
  // NOAA's sync A: 255, 255, 0, 0 as sent; its centre samples through the
  // filter, which rounds the 1040 Hz square wave towards its fundamental.
  EXPECT_NEAR(exact.FirstWords[0], 255, 1e-6);
  EXPECT_NEAR(exact.FirstWords[2], 0, 1e-6);
  EXPECT_NEAR(exact.LimitFirstWords[0], 242, 2);
  EXPECT_NEAR(exact.LimitFirstWords[2], 13, 2);
  // The limit loses the detail the filter takes: the hold's roll-off,
  // sinc(f / 4160), 0.91 at 1 kHz and 0.81 at 1.5 kHz, less what of the
  // words' images the filter leaves to fold back.
  EXPECT_GT(exact.LimitResponse[1], 0.9);
  EXPECT_LT(exact.LimitResponse[1], 0.97);
  EXPECT_LT(exact.LimitResponse[2], 0.9);
  EXPECT_LT(exact.LimitPsnr, 40);

  for (int shift : {1, -2}) {
    const SentFit shifted = CompareWithSent(truth, WordsPicture(truth, 18, shift));
    EXPECT_EQ(shifted.WordOffset, -shift) << shift;
    EXPECT_LT(shifted.Psnr, exact.LimitPsnr - 10) << shift;
  }
}

}  // namespace
