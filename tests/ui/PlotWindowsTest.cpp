/*
 * Checks what three Qt windows draw, mostly by looking at real pixels. A test fills a widget with
 * data, shows it, grabs its paint box into a QImage and asks a uitest helper which columns hold a
 * given colour. Those columns are then compared with positions worked out from the data. The
 * signal level tests feed synthetic histograms, while the colour map and diagnostics plot tests
 * take their data from a controller fixture. Data or fixtures handed over by pointer or reference
 * are declared before the widget, so they outlive it.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "UiTestHelpers.h"
#include "controller/ControllerFixture.h"
#include "decoder/SignalVideoDecode.h"
#include "ui/ColourMapForm.h"
#include "ui/DiagnosticsPanel.h"
#include "ui/SignalLevelForm.h"

using testsupport::TControllerFixture;

namespace {

// A histogram with a broad hump around level l.
std::vector<int32_t> Hump(int level) {
  // The triangle is 3000 high at level and falls to 0 at level - 3000 and level + 3000. The level
  // must stay within 3000 to 29767, because the index is not checked and a negative one would wrap
  // to a huge size_t.
  std::vector<int32_t> counts(32768, 0);
  for (int i = -3000; i <= 3000; ++i) counts[size_t(level + i)] = 3000 - std::abs(i);
  return counts;
}

}  // namespace

// Each format gets a fresh form, so no line or label can carry over from the case before. The
// histogram lives outside the loop, which keeps its raw pointer valid for all three forms.
TEST(SignalLevelWindow, RecommendedLineAndLabelByFormat) {
  const struct {
    TDecodeParameters format;
    int x;
    const char* label;
  } cases[] = {{dpNOAAapt, 233, "NOAA"}, {dpOkean, 82, "Okean\nSICH"}, {dpMeteor, 247, "Meteor\nResurs"}};
  const std::vector<int32_t> histogram = Hump(12000);
  for (const auto& c : cases) {
    TFormSignalLevel form;
    form.SetHistogram(histogram.data());
    form.SetDecodeFormat(c.format);
    form.SetFileStem("pass");
    form.show();
    // The expected columns are fixed pixel numbers that hold for this plot width. A mismatch here
    // ends the whole test, not just this case.
    ASSERT_EQ(form.PaintBox()->width(), 329);
    const QImage plot = form.PaintBox()->grab().toImage();
    // Comparing the full list demands one bluish column exactly: a thicker line or a second one
    // fails.
    EXPECT_EQ(uitest::ColumnsWith(plot, uitest::Bluish), std::vector<int>{c.x});
    EXPECT_EQ(form.LabelRec()->text(), c.label);
    // The label's first line is centred under the line (the measured text's half-width rounds down).
    const int centre = form.LabelRec()->geometry().center().x() - form.PaintBox()->x();
    // The label's geometry is in form coordinates while c.x counts from the plot's left edge, so
    // the paint box's own x was subtracted first.
    EXPECT_NEAR(centre, c.x, 2) << c.label;
    EXPECT_EQ(form.windowTitle(), "Orbitview - Signal Level details - pass.wav");
    form.close();
  }
}

TEST(SignalLevelWindow, HistogramCurveAndFrame) {
  const std::vector<int32_t> histogram = Hump(12000);  // column 146 holds the peak
  TFormSignalLevel form;
  form.SetHistogram(histogram.data());
  form.show();
  const QImage plot = form.PaintBox()->grab().toImage();
  // A column covers 82 histogram levels, so level 12000 falls in column 146 by integer division.
  const int peak = 12000 / 82;
  // The tallest column reaches the top (where the frame covers it); far
  // from the hump the curve lies under the frame's bottom.
  const QImage top = plot.copy(0, 1, plot.width(), 2);
  const std::vector<int> nearTop = uitest::ColumnsWith(top, uitest::Reddish);
  ASSERT_FALSE(nearTop.empty());
  EXPECT_NEAR(nearTop.front(), peak, 2);
  EXPECT_NEAR(nearTop.back(), peak, 2);
  const std::vector<int> red = uitest::ColumnsWith(plot, uitest::Reddish);
  ASSERT_FALSE(red.empty());
  // The hump spans levels 9000 to 15000, which are columns 109 and 182. With one column of slack,
  // red may appear from 108 to 183.
  EXPECT_GE(red.front(), (12000 - 3000) / 82 - 1);
  EXPECT_LE(red.back(), (12000 + 3000) / 82 + 1);
  for (const QPoint corner : {QPoint(0, 0), QPoint(328, 176), QPoint(0, 176), QPoint(328, 0)})
    EXPECT_EQ(plot.pixelColor(corner), QColor(Qt::black));
  EXPECT_EQ(form.windowTitle(), "Orbitview - Signal Level details");
  form.hide();
  EXPECT_TRUE(form.Columns().Columns().empty());  // released on hide
}

TEST(SignalLevelWindow, AllZerosDrawsNoCurveAboveTheBottom) {
  const std::vector<int32_t> zeros(32768, 0);
  TFormSignalLevel form;
  form.SetHistogram(zeros.data());
  form.show();
  EXPECT_TRUE(uitest::ColumnsWith(form.PaintBox()->grab().toImage(), uitest::Reddish).empty());
  // With no counts at all the largest value is still reported as 1, not 0. It is read while the
  // form is visible, since hiding releases the columns.
  EXPECT_EQ(form.Columns().Largest(), 1);
}

TEST(SignalLevelWindow, NothingIsDrawnWithoutAHistogramAndHelpAsksForItsPage) {
  TFormSignalLevel form;
  form.show();
  const QImage plot = form.PaintBox()->grab().toImage();
  EXPECT_TRUE(uitest::ColumnsWith(plot, [](QColor c) { return c == QColor(Qt::black); }).empty());
  // The spy has to be connected before the click, as it records only signals emitted after its
  // creation.
  QSignalSpy help(&form, &TFormSignalLevel::HelpRequested);
  QTest::mouseClick(form.ButtonHelp(), Qt::LeftButton);
  ASSERT_EQ(help.count(), 1);
  EXPECT_EQ(help.at(0).at(0).toInt(), 195);
  QTest::mouseClick(form.ButtonClose(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Marks stand at the same place in both units and only the text changes: -50°C reads as -58°F,
// since -50 * 9 / 5 + 32 = -58.
TEST(ColourMapViewer, ScaleMarksInEitherUnit) {
  const std::vector<TColourScaleMark> c = ColourScaleMarks(401, true);
  const std::vector<TColourScaleMark> f = ColourScaleMarks(401, false);
  const char* celsius[] = {"-50°C", "-40°C", "-30°C", "-20°C", "-10°C", "0°C", "10°C", "20°C", "30°C"};
  const char* fahrenheit[] = {"-58°F", "-40°F", "-22°F", "-4°F", "14°F", "32°F", "50°F", "68°F", "86°F"};
  // Both sizes are asserted first because the loop indexes nine entries in each vector.
  ASSERT_EQ(c.size(), 9u);
  ASSERT_EQ(f.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(c[i].Text, QString::fromUtf8(celsius[i]));
    EXPECT_EQ(f[i].Text, QString::fromUtf8(fahrenheit[i]));
    EXPECT_EQ(c[i].X, f[i].X);
  }
  EXPECT_EQ(c.front().X, 40);   // 10 * 401 / 100
  EXPECT_EQ(c.back().X, 360);   // 90 * 401 / 100
}

TEST(ColourMapViewer, ShowsTheCurrentMapWithItsNameAndTheScaleUnderIt) {
  TControllerFixture f;
  const TProcessingController& c = *f.controller;
  // A negative index would become a huge one in the size_t cast below, so the test stops here
  // instead.
  ASSERT_GE(c.CurrentColourMapIndex(), 0);
  const TColourMapping& mapping = c.ColourMaps()[size_t(c.CurrentColourMapIndex())];
  TFormColourMap form;
  form.SetColourMap(mapping.Bitmap.get(), mapping.Name);
  form.SetInCelsius(false);
  form.show();
  EXPECT_EQ(form.windowTitle(), QString::fromStdString("Thermal colour map - " + mapping.Name + " colour model"));
  const int th = form.PaintBox()->TextHeight();
  // The box is the 145-pixel map plus a strip for the scale texts. A text height of 15 would add
  // 15 * 4 / 3 = 20 pixels, making 165.
  EXPECT_EQ(form.PaintBox()->geometry(), QRect(16, 16, 401, 145 + th * 4 / 3));
  // The map is shown stretched: its top-right corner is the warmest, brightest colour.
  const QImage shown = form.grab(QRect(16, 16, 401, 145)).toImage();
  // Pixels take three bytes in blue, green, red order, so byte 99 * 3 starts the hundredth pixel
  // of the top row and the indices are swapped for QColor below.
  const uint8_t* warm = (*mapping.Bitmap).ScanLine(0) + 99 * 3;
  const QColor expected(warm[2], warm[1], warm[0]);
  const QColor seen = shown.pixelColor(398, 0);
  EXPECT_NEAR(seen.red(), expected.red(), 6);  // stretched 256 rows to 145: smoothed
  EXPECT_NEAR(seen.green(), expected.green(), 6);
  EXPECT_NEAR(seen.blue(), expected.blue(), 6);
  // Grey scale lines over the map at the marks, none between them.
  const std::vector<int> lines =
      uitest::ColumnsWith(shown.copy(0, 20, 401, 1), [](QColor c) { return c == QColor(Qt::gray); });
  // The grab starts at the paint box's left edge, so these columns equal the marks' X values for a
  // width of 401.
  EXPECT_EQ(lines, (std::vector<int>{40, 80, 120, 160, 200, 240, 280, 320, 360}));
}

TEST(DiagnosticsPanel, CopyJoinsTheLinesWithCrLf) {
  TDiagnosticsPanel panel;
  // Old text is put on the clipboard so that copying an empty panel can be seen to replace it.
  QGuiApplication::clipboard()->setText("left over");
  QTest::mouseClick(panel.CopyButton(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
  panel.AddStatistic("NOAA APT detected");
  panel.AddStatistic("");
  panel.AddStatistic("  Video_decoder    12 ms");
  panel.CopyDiagnostics();
  // Every line ends in CR LF, the last one too, and an empty statistic keeps its own blank line.
  // Leading spaces survive.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "NOAA APT detected\r\n\r\n  Video_decoder    12 ms\r\n");
  panel.ClearStatistics();
  EXPECT_EQ(panel.DiagnosticsText(), "");
  EXPECT_EQ(panel.CopyButton()->toolTip(), "Press to copy the diagnostics to the clipboard");
  EXPECT_EQ(panel.Statistics()->focusPolicy(), Qt::NoFocus);
}

TEST(DiagnosticsPanel, ShownWithoutBlockingAndClosedByItsButton) {
  QWidget window;
  window.resize(700, 500);
  // The window is the parent and deletes the panel, so there is no delete here.
  auto* panel = new TDiagnosticsPanel(&window);
  panel->setGeometry(0, 0, 700, 450);
  // Keyboard focus exists only in an active window, so the hasFocus check further down depends on
  // this.
  ASSERT_TRUE(uitest::ShowActive(window));
  EXPECT_FALSE(panel->isVisible());  // hidden at start
  panel->ShowPanel();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(panel->CloseButton()->hasFocus());
  QTest::keyClick(panel->CloseButton(), Qt::Key_Return);
  EXPECT_FALSE(panel->isVisible());
  panel->ShowPanel();
  QTest::mouseClick(panel->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
}

TEST(DiagnosticsPanel, EmptyWhiteBoxBeforeAnyRun) {
  TControllerFixture f;
  TDiagnosticsPanel panel;
  // The panel gets a function that fetches the sources, not the sources themselves. It captures
  // the fixture by reference, so the fixture must outlive the panel.
  panel.SetSources([&] { return DiagnosticSourcesOf(*f.controller); });
  panel.resize(640, 480);
  panel.show();
  const QImage plot = panel.PaintBoxDiagnostics()->grab().toImage();
  EXPECT_TRUE(uitest::ColumnsWith(plot, [](QColor c) { return !uitest::White(c); }).empty());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(panel.LabelSignal(i)->text(), "") << i;
}

TEST(DiagnosticsPanel, PlotOfANoaaRunScalesWithThePanel) {
  TControllerFixture f;
  ASSERT_TRUE(f.controller->OpenSource(testsupport::NoaaRecording().string()));
  TDiagnosticsPanel panel;
  panel.SetSources([&] { return DiagnosticSourcesOf(*f.controller); });
  // One panel serves both sizes, so the second pass checks that an existing plot is laid out again
  // after a resize.
  for (const QSize size : {QSize(640, 480), QSize(1200, 800)}) {
    panel.resize(size);
    panel.show();
    const QImage plot = panel.PaintBoxDiagnostics()->grab().toImage();
    const std::vector<int> green = uitest::ColumnsWith(plot, uitest::Greenish);
    ASSERT_FALSE(green.empty());
    EXPECT_NEAR(green.front(), 20, 2);  // the traces start 20 pixels from the left
    // Two traces side by side: a gap near the middle.
    const int mid = plot.width() / 2 + 20;
    // For a plot 600 wide, mid is 320 and column 314 must hold no green.
    EXPECT_TRUE(std::find(green.begin(), green.end(), mid - 6) == green.end());
    EXPECT_GT(green.back(), plot.width() * 3 / 4);
    EXPECT_EQ(panel.LabelSignal(0)->text(), "Full-frame average video - part(s)");
    EXPECT_EQ(panel.LabelSignal(0)->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(panel.LabelSignal(3)->text(), "Pre-scan ACF (0.8s wide offset plot)");
    EXPECT_EQ(panel.PaintBoxDiagnostics()->LastPlot().Curves.front().Parts.size(), 2u);
    // The time marks' texts have the band under the curves to themselves.
    const TDiagnosticPlot& laid = panel.PaintBoxDiagnostics()->LastPlot();
    ASSERT_EQ(laid.TimeMarks.size(), 3u);
    // "Cy" has both a capital and a descender, so its box gives the height the texts need. With a
    // plot 300 high and a box of 14, the band starts at row 284: curve points stay above it and
    // the texts are searched for in rows 284 to 299.
    const int band = plot.height() - panel.PaintBoxDiagnostics()->fontMetrics().boundingRect("Cy").height() - 2;
    for (const TPlotCurve& curve : laid.Curves)
      for (const TPolyline& part : curve.Parts)
        for (const TPlotPoint& p : part) EXPECT_LT(p.Y, band);
    bool navyInBand = false;
    for (int y = band; y < plot.height(); ++y)
      for (int x = 0; x < plot.width(); ++x) {
        const QColor c = plot.pixelColor(x, y);
        // Dark blue passes, while white, black and the green of the traces fail, so one hit shows
        // that text was drawn.
        navyInBand |= c.blue() > 60 && c.red() < 60 && c.green() < 60;
      }
    EXPECT_TRUE(navyInBand);  // the texts are drawn there
  }
}
