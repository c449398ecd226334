// The ground-truth measurement of decoded rows and pictures, on row starts
// and pictures made from the truth with known faults.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Measure.h"
#include "Synth.h"

using namespace synth;

namespace {

constexpr double Word = 11025.0 / 4160;  // samples

// Synthesized on first use and kept until the program ends, so the tests share one recording and
// may hold references into its Truth.
const Recording& NoaaRecording() {
  static const Recording recording = [] {
    Options options;
    options.Seconds = 30;
    return Synthesize(options);
  }();
  return recording;
}

// Row starts of a decoder that gives one row per line from `first`, each
// `offset` samples after its line's start.
std::vector<double> Rows(const Truth& truth, int first, int count, double offset) {
  // The caller must keep first + count within truth.Lines, since the index is not checked.
  std::vector<double> starts;
  for (int k = first; k < first + count; ++k) starts.push_back(truth.Lines[size_t(k)].Start + offset);
  return starts;
}

TEST(MeasurePlacement, RowsAgainstTheirLines) {
  const Truth& truth = NoaaRecording().Truth;
  const int lines = 60;  // 30 s, every line whole
  struct Case {
    const char* What;
    std::function<std::vector<double>()> Starts;
    // Rows that fit the one row-to-line shift most rows share; OnALine also counts rows that sit
    // properly on a line under another shift.
    int InPlace;
    int OnALine;
    // The line row 0 would show under that shared shift, even if row 0 itself does not fit it.
    int FirstLine;
    double Jitter;  // words
  };
  const Case cases[] = {
      {"every line, 12.6 samples late", [&] { return Rows(truth, 0, lines, 12.6); }, lines, lines, 0, 0},
      {"a late start", [&] { return Rows(truth, 5, lines - 5, 12.6); }, lines - 5, lines - 5, 5, 0},
      {"a line dropped after row 10: the shorter run is out of place",
       [&] {
         auto s = Rows(truth, 0, lines, 12.6);
         s.erase(s.begin() + 10);
         return s;
       },
       lines - 11, lines - 1, 1, 0},
      {"one row a sync cycle late",
       [&] {
         // Four words are about 10.6 samples, too far to count as on a line. The expected jitter
         // stays 0, so this one row must not affect it.
         auto s = Rows(truth, 0, lines, 12.6);
         s[20] += 4 * Word;
         return s;
       },
       lines - 1, lines - 1, 0, 0},
      {"rows alternately half a word early and late",
       [&] {
         auto s = Rows(truth, 0, lines, 12.6);
         for (size_t i = 0; i < s.size(); ++i) s[i] += (i % 2 ? 0.5 : -0.5) * Word;
         return s;
       },
       lines, lines, 0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const LinePlacement p = MeasurePlacement(truth, c.Starts());
    EXPECT_EQ(p.ExpectedLines, lines);
    EXPECT_EQ(p.InPlace, c.InPlace);
    EXPECT_EQ(p.OnALine, c.OnALine);
    EXPECT_EQ(p.FirstLine, c.FirstLine);
    EXPECT_NEAR(p.JitterWords, c.Jitter, 1e-6);
    // The percentage is of the expected lines, not of the rows given: the late start has 55 good
    // rows of 55 but scores 55 / 60.
    EXPECT_NEAR(p.InPlacePercent, 100.0 * c.InPlace / lines, 1e-9);
    // The half-word slack is for the alternating case, where the offset may settle on either group
    // of rows.
    EXPECT_NEAR(std::fabs(p.Offset - 12.6), 0, 0.5 * Word + 1e-9);
  }
}

TEST(MeasurePlacement, CountsOnlyTheLinesADecoderCouldGive) {
  const Truth& truth = NoaaRecording().Truth;
  PlacementOptions options;
  options.UsableSamples = int64_t(20.2 * 11025);  // 40 whole lines
  EXPECT_EQ(MeasurePlacement(truth, Rows(truth, 0, 40, 3), options).ExpectedLines, 40);
  // The cap is below the 40 rows supplied; the two surplus rows must not lift the percentage above
  // 100.
  options.MaxRows = 38;
  const LinePlacement capped = MeasurePlacement(truth, Rows(truth, 0, 40, 3), options);
  EXPECT_EQ(capped.ExpectedLines, 38);
  EXPECT_EQ(capped.InPlacePercent, 100);
  EXPECT_EQ(MeasurePlacement(truth, {}).InPlace, 0);
}

// A NOAA picture one pixel per word whose channel areas carry the scene
// through level = gain x scene + bias (+ noise).
DecodedPicture WordPicture(const Truth& truth, double gain, double bias, double noise,
                           double offsetWords) {
  // Shared ownership keeps the pixels alive in the Pixel function after this function returns.
  auto pixels = std::make_shared<std::vector<double>>();
  const int width = 2080, height = truth.Picture.Height;
  std::mt19937 random(7);
  std::normal_distribution<double> gauss(0, noise);
  for (int y = 0; y < height; ++y) {
    const auto a = truth.SentRow(truth.Lines[size_t(y)]);
    const auto b = truth.SentRow(truth.Lines[size_t(y)], true);
    for (int x = 0; x < width; ++x) {
      double v = 0;
      // Both areas are 909 words wide, the second 1040 words after the first; outside them, or
      // with an empty row, the pixel is just the bias and noise.
      if (x >= 86 && x < 995 && !a.empty()) v = a[size_t(x - 86)];
      if (x >= 1126 && x < 2035 && !b.empty()) v = b[size_t(x - 1126)];
      pixels->push_back(gain * v + bias + (noise > 0 ? gauss(random) : 0));
    }
  }
  DecodedPicture picture;
  picture.Width = width;
  picture.Height = height;
  picture.Pixel = [pixels, width](int x, int y) { return (*pixels)[size_t(y) * width + x]; };
  picture.SamplesAcross = 2080 * Word;
  // Only the stated offset moves, not the pixels, so a nonzero value makes the comparison look in
  // the wrong columns.
  picture.Offset = offsetWords * Word;
  return picture;
}

TEST(CompareWithScene, PsnrAfterTheLevelFit) {
  const Truth& truth = NoaaRecording().Truth;
  struct Case {
    const char* What;
    double Gain, Bias, Noise, OffsetWords;
    double MinPsnr, MaxPsnr;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // With both bounds infinite, only an infinite Psnr passes.
  const Case cases[] = {
      {"exact, any gain and bias", 3, 7, 0, 0, inf, inf},
      {"noise of 2.55 scene levels: 40 dB", 3, 7, 3 * 2.55, 0, 39.8, 40.2},
      {"columns a word out: the resolution bars and edges suffer", 1, 0, 0, 1, 0, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const SceneFit fit = CompareWithScene(truth, WordPicture(truth, c.Gain, c.Bias, c.Noise, c.OffsetWords));
    EXPECT_GT(fit.Pairs, 2 * (909 - 6) * 50);  // both channels, most rows
    EXPECT_GE(fit.Psnr, c.MinPsnr);
    EXPECT_LE(fit.Psnr, c.MaxPsnr);
    if (c.OffsetWords == 0) {
      // The fit runs from picture level to scene level, so a gain of 3 gives a slope near 1/3.
      EXPECT_NEAR(fit.Slope, 1 / c.Gain, 0.01);
    }
  }
}

TEST(CompareWithScene, UndoesTheDecodersTurn) {
  // Meteosat pictures are turned by 180 degrees: a picture that shows the
  // scene turned matches it, the same picture unturned does not.
  Options options;
  options.Format = Format::Meteosat;
  options.Seconds = 30;
  const Recording recording = Synthesize(options);
  const Truth& truth = recording.Truth;
  const double rate = truth.TrueRate;
  const int width = 800, height = int(truth.Lines.size()) - 1;
  const double samplesAcross = truth.SamplesPerLine;
  DecodedPicture picture;
  picture.Width = width;
  picture.Height = height;
  picture.SamplesAcross = samplesAcross;
  picture.Turned180 = true;
  // Column x of decoded row y shows the sent row's value at its span centre.
  picture.Pixel = [&truth, rate, width, height, samplesAcross](int x, int y) {
    const auto row = truth.SentRow(truth.Lines[size_t(height - 1 - y)]);
    // Seconds from the line start, mirrored: x = 0 reads 799.5 / 800 of the way along the line.
    const double at = (width - 1 - x + 0.5) * samplesAcross / width / rate;
    const double u = (at - truth.PictureBegin) / (truth.PictureEnd - truth.PictureBegin);
    // Keeping u below 1 also keeps the index below inside the row.
    if (row.empty() || u < 0 || u >= 1) return 0.0;
    return double(row[size_t(u * double(row.size()))]);
  };
  EXPECT_GT(CompareWithScene(truth, picture).Correlation, 0.95);
  picture.Turned180 = false;
  EXPECT_LT(CompareWithScene(truth, picture).Correlation, 0.5);
}

}  // namespace
