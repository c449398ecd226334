/*
 * Checks the pixel positions, legends and marks that LayoutDiagnosticPlot works out for the
 * diagnostic curves, without drawing anything. The first and last tests take their sources from a
 * controller through DiagnosticSourcesOf; those in between fill a TDiagnosticSources by hand, with
 * data simple enough for the expected pixels to be calculated. Y grows downwards: the average line
 * stands on H / 2 - 1, in the upper half, while the folded signal, tone correlation and
 * autocorrelation stand on H - 1. Curves are looked up by colour, and a source left unset must
 * give neither curve nor legend.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ControllerFixture.h"
#include "controller/DiagnosticPlot.h"

using testsupport::TControllerFixture;

namespace {

// With this size the average line's baseline is row 105 and that of the lower curves row 211. The
// odd width makes the integer divisions in the expected X values round down, so their order of
// operations matters.
constexpr int W = 605;
constexpr int H = 212;

// A sawtooth from 0 to 96 that starts again every 97 samples. From 97 samples on, the lowest value
// is exactly 0 and the highest 96, the range by which the expected heights are divided.
std::vector<float> Ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = float(i % 97);
  return v;
}

// Gives nullptr when no curve has the colour, which the tests use to show that a curve is absent.
// The pointer leads into plot.Curves, so it must be fetched again after the plot is assigned anew.
const TPlotCurve* CurveOf(const TDiagnosticPlot& plot, TPlotColour colour) {
  for (const TPlotCurve& curve : plot.Curves)
    if (curve.Colour == colour) return &curve;
  return nullptr;
}

}  // namespace

TEST(DiagnosticPlot, NothingBeforeAnyFileWasProcessed) {
  TControllerFixture f;
  const TDiagnosticPlot plot = LayoutDiagnosticPlot(DiagnosticSourcesOf(*f.controller), W, H);
  EXPECT_TRUE(plot.Curves.empty());
  EXPECT_FALSE(plot.HasZeroLine);
  for (const std::string& legend : plot.LegendTexts) EXPECT_EQ(legend, "");
}

// Both traces share one vertical scale, on which the full range of 96 takes half the height. The
// value 7 that opens trace B rises nearbyint(7 * 212 / 192) = 8 pixels above row 105, to row 97.
TEST(DiagnosticPlot, NoaaAverageLineIsTwoTracesSideBySideFromTwentyPixels) {
  const std::vector<float> average = Ramp(808);
  TDiagnosticSources s;
  s.AverageLine = average;
  s.MaxLineLength = 808;  // n = 100, 45 points a trace
  s.Format = dpNOAAapt;
  const TDiagnosticPlot plot = LayoutDiagnosticPlot(s, W, H);
  ASSERT_EQ(plot.Curves.size(), 1u);
  EXPECT_EQ(plot.LegendTexts[0], "Full-frame average video - part(s)");
  const TPlotCurve& green = plot.Curves[0];
  EXPECT_EQ(green.Colour, pcGreen);
  ASSERT_EQ(green.Parts.size(), 2u);
  const TPolyline &a = green.Parts[0], &b = green.Parts[1];
  ASSERT_EQ(a.size(), 45u);
  ASSERT_EQ(b.size(), 45u);
  EXPECT_EQ(a.front().X, 20);
  EXPECT_EQ(b.front().X, W / 2 + 20);
  EXPECT_LT(a.back().X, b.front().X);
  EXPECT_LT(b.back().X, W);
  // Trace B shows the line from 49 %: sample 395 = 395 mod 97 = 7.
  EXPECT_EQ(b.front().Y, H / 2 - 1 - int(std::nearbyint(7.0 * H / (96 * 2))));
  for (const TPolyline* part : {&a, &b})
    for (const TPlotPoint& p : *part) {
      EXPECT_LE(p.Y, H / 2 - 1);  // the upper half
      // The highest value, 96, rises 106 pixels from row 105 and so ends at -1, one pixel above
      // the picture.
      EXPECT_GE(p.Y, -1);
    }
}

TEST(DiagnosticPlot, OtherFormatsStretchTheFirstQuarterOverTheWidth) {
  const std::vector<float> average = Ramp(1208);
  TDiagnosticSources s;
  s.AverageLine = average;
  s.MaxLineLength = 1208;  // n = 300
  s.Format = dpMeteor;
  const TDiagnosticPlot plot = LayoutDiagnosticPlot(s, W, H);
  ASSERT_EQ(plot.Curves.size(), 1u);
  ASSERT_EQ(plot.Curves[0].Parts.size(), 1u);
  const TPolyline& line = plot.Curves[0].Parts[0];
  ASSERT_EQ(line.size(), 300u);
  EXPECT_EQ(line.front().X, 0);
  // Point i lies at i * W / n: 299 * 605 / 300 gives 602, so the last point stays short of the
  // right edge.
  EXPECT_EQ(line.back().X, 299 * W / 300);
  EXPECT_EQ(line.front().Y, H / 2 - 1);  // the lowest value on the baseline
  EXPECT_EQ(line[96].Y, H / 2 - 1 - H / 2);  // the highest reaches half the height
}

// The highest and lowest values are equal here, so there is no range to scale by. Each curve
// checked must then lie on its own baseline instead of taking a position from a division by zero.
TEST(DiagnosticPlot, FlatDataAreDrawnOnTheirBaseline) {
  const std::vector<float> flat(4000, 3.5f);
  TDiagnosticSources s;
  s.AverageLine = flat;
  s.MaxLineLength = 4000;
  s.Format = dpOkean;
  s.FoldedSignal = std::span<const float>(flat).first(50);
  s.FoldedTonePower = std::span<const float>(flat).first(50);
  s.Autocorrelation = flat;
  s.SampleRate = 11025;
  const TDiagnosticPlot plot = LayoutDiagnosticPlot(s, W, H);
  ASSERT_EQ(plot.Curves.size(), 4u);
  for (const TPlotPoint& p : CurveOf(plot, pcGreen)->Parts[0]) EXPECT_EQ(p.Y, H / 2 - 1);
  for (const TPlotPoint& p : CurveOf(plot, pcBlue)->Parts[0]) EXPECT_EQ(p.Y, H - 1);
  for (const TPlotPoint& p : CurveOf(plot, pcNavy)->Parts[0]) EXPECT_EQ(p.Y, H - 1);
  EXPECT_EQ(plot.ZeroY, H - 1);
}

TEST(DiagnosticPlot, FoldedSignalAndToneCorrelation) {
  std::vector<float> signal(40), power(40);
  for (size_t j = 0; j < 40; ++j) {
    signal[j] = float(j);
    power[j] = j == 10 ? 1.0f : j == 20 ? 0.25f : j == 30 ? -0.01f : 0.0f;
  }
  TDiagnosticSources s;
  s.FoldedSignal = signal;
  s.FoldedTonePower = power;
  const TDiagnosticPlot plot = LayoutDiagnosticPlot(s, 400, 200);
  EXPECT_EQ(plot.LegendTexts[0], "");
  EXPECT_EQ(plot.LegendTexts[1], "Pre-scan sniffer averaged signal");
  EXPECT_EQ(plot.LegendTexts[2], "Pre-scan sniffer tone correlation");
  EXPECT_EQ(plot.LegendTexts[3], "");
  const TPolyline& blue = CurveOf(plot, pcBlue)->Parts[0];
  const TPolyline& red = CurveOf(plot, pcRed)->Parts[0];
  ASSERT_EQ(blue.size(), 40u);
  EXPECT_EQ(blue[0], (TPlotPoint{0, 199}));
  EXPECT_EQ(blue[39], (TPlotPoint{390, 99}));  // 199 - 100
  const struct {
    size_t j;
    int y;
  } tone[] = {{0, 199}, {10, -1}, {20, 99}, {30, 199}};  // sqrt(1) reaches the top; sqrt(0.25) half
  for (const auto& t : tone) EXPECT_EQ(red[t.j].Y, t.y) << t.j;
}

TEST(DiagnosticPlot, AutocorrelationOverEightTenthsOfASecondWithTimeMarks) {
  const int fs = 11025;
  // 12862 lags, more than the 8820 that fill 0.8 s, so the layout has to cut the curve off.
  std::vector<float> acf(size_t(7 * fs / 6));
  for (size_t k = 0; k < acf.size(); ++k)
    acf[k] = float(std::cos(2 * std::numbers::pi * double(k) / (fs / 2.0)));  // two lines a second
  TDiagnosticSources s;
  s.Autocorrelation = acf;
  s.SampleRate = fs;
  for (const char separator : {'.', ','}) {
    const TDiagnosticPlot plot = LayoutDiagnosticPlot(s, W, H, separator);
    EXPECT_EQ(plot.LegendTexts[3], "Pre-scan ACF (0.8s wide offset plot)");
    const TPolyline& navy = CurveOf(plot, pcNavy)->Parts[0];
    // The cosine repeats every 5512.5 lags. Lag 5512 is half a sample off its peak, too little to
    // move the point by a pixel, so it can be compared with lag 0 exactly.
    ASSERT_EQ(navy.size(), size_t(4 * fs / 5));
    EXPECT_EQ(navy.front().X, 3);
    EXPECT_EQ(navy.front().Y, H - 1 - H / 2);  // lag 0 is the highest
    ASSERT_TRUE(plot.HasZeroLine);
    EXPECT_EQ(plot.ZeroY, H - 1 - H / 4);      // zero lies half-way between -1 and 1
    ASSERT_EQ(plot.TimeMarks.size(), 3u);
    const std::string sep(1, separator);
    const std::string texts[] = {"0" + sep + "25s", "0" + sep + "5s", "0" + sep + "75s"};
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(plot.TimeMarks[size_t(j)].Text, texts[j]);
      // The curve starts at X = 3, and the marks carry the same offset. The first one falls at
      // 2756 * 605 / 8820 + 3 = 192.
      EXPECT_EQ(plot.TimeMarks[size_t(j)].X, (j + 1) * (fs / 4) * W / (4 * fs / 5) + 3);
      EXPECT_EQ(plot.TimeMarks[size_t(j)].Y, plot.ZeroY);
    }
    // The 0.5 s lag (one line period) is a peak as high as lag 0.
    EXPECT_EQ(navy[size_t(fs / 2)].Y, navy.front().Y);
  }
}

TEST(DiagnosticPlot, ShortAutocorrelationIsDrawnAsFarAsItGoes) {
  const std::vector<float> acf = Ramp(3000);  // 0.27 s
  TDiagnosticSources s;
  s.Autocorrelation = acf;
  s.SampleRate = 11025;
  const TDiagnosticPlot plot = LayoutDiagnosticPlot(s, W, H);
  ASSERT_EQ(plot.Curves.size(), 1u);
  EXPECT_EQ(plot.Curves[0].Parts[0].size(), 3000u);
  // How many marks remain is left open; those that do must lie inside the width.
  for (const TPlotMark& mark : plot.TimeMarks) EXPECT_LT(mark.X, W);
}

// After a wave run: the average line of the decoded format and the
// autocorrelation are always there; the fold only while its tables hold a
// sweep.
TEST(DiagnosticPlot, AfterNoaaAndMeteorRuns) {
  TControllerFixture f;
  TProcessingController& c = *f.controller;
  ASSERT_TRUE(c.OpenSource(testsupport::NoaaRecording().string()));
  TDiagnosticPlot noaa = LayoutDiagnosticPlot(DiagnosticSourcesOf(c), W, H);
  ASSERT_NE(CurveOf(noaa, pcGreen), nullptr);
  EXPECT_EQ(CurveOf(noaa, pcGreen)->Parts.size(), 2u);
  EXPECT_NE(CurveOf(noaa, pcNavy), nullptr);

  // The same controller is used again, so the single green part also shows that nothing of the
  // NOAA layout outlives the second run.
  ASSERT_TRUE(c.OpenSource(testsupport::MeteorRecording().string()));
  TDiagnosticPlot meteor = LayoutDiagnosticPlot(DiagnosticSourcesOf(c), W, H);
  ASSERT_NE(CurveOf(meteor, pcGreen), nullptr);
  EXPECT_EQ(CurveOf(meteor, pcGreen)->Parts.size(), 1u);
  EXPECT_NE(CurveOf(meteor, pcNavy), nullptr);

  // Whether the fold still holds a sweep after this run depends on the analysis, so the
  // expectation is read from its state rather than fixed.
  const bool foldShown = c.DecodeRun().AnalysisAverage().HasTables() && c.DecodeRun().AnalysisAverage().Sweeps() > 0;
  EXPECT_EQ(CurveOf(meteor, pcBlue) != nullptr, foldShown);
  c.DecodeRun().AnalysisAverage().Reset();  // a failed NOAA test clears the fold
  meteor = LayoutDiagnosticPlot(DiagnosticSourcesOf(c), W, H);
  EXPECT_EQ(CurveOf(meteor, pcBlue), nullptr);
  EXPECT_EQ(CurveOf(meteor, pcRed), nullptr);
  EXPECT_EQ(meteor.LegendTexts[1], "");
  EXPECT_NE(CurveOf(meteor, pcGreen), nullptr);
  EXPECT_NE(CurveOf(meteor, pcNavy), nullptr);
}
