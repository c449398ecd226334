// A decode beside the window: the event loop keeps turning, the main tab
// shows the rows as they are decoded, and Stop ends the replay within a
// block, keeping the lines decoded so far.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <set>

#include "WindowFixture.h"
#include "controller/DecodedRows.h"
#include "ui/GrowingPicture.h"

namespace {

using testsupport::SharedRecording;
using testsupport::Synthesized;
using uitest::TWindowFixture;

// Ten minutes of a clean NOAA pass (1200 lines): a decode of many blocks.
std::filesystem::path LongNoaaRecording() {
  return SharedRecording("noaa.600s.wav", [] { return Synthesized(synth::Format::Noaa, 600); });
}

// NOAA lines in one block of the source (8192 samples at 11025 Hz, 2 lines
// a second), rounded up.
constexpr int LinesPerBlock = 2;

TEST(LiveDecode, TheEventLoopTurnsAndThePictureGrowsRowByRow) {
  TWindowFixture f;
  TFormMain& w = *f.form;
  // A timer due every 10 ms, and the longest wait for it while lines are
  // being decoded (from the run's start to its post-processing).
  using clock = std::chrono::steady_clock;
  double longestGapMs = 0;
  clock::time_point last = clock::now();
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const clock::time_point now = clock::now();
    if (w.RunInProgress() && !w.PostProcessingInProgress())
      longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  tick.start();
  // At each progress report: the rows held, and what the view shows.
  std::vector<int> rows;
  int viewHeldTheRows = 0, newestInView = 0;
  QObject::connect(&w, &TFormMain::ProgressReported, [&](int) {
    const int held = w.GrowingPicture().Rows();
    rows.push_back(held);
    const QImage& shown = w.PictureView().Picture();
    if (held > 0 && shown.height() == held && shown.width() == w.GrowingPicture().Width()) {
      ++viewHeldTheRows;
      QScrollBar* bar = w.PictureView().verticalScrollBar();
      newestInView += bar->value() == bar->maximum() && w.PictureView().horizontalScrollBar()->value() == 0;
    }
  });

  w.OpenFile(QString::fromStdString(LongNoaaRecording().string()));
  EXPECT_TRUE(w.Busy());  // the run goes on beside the window
  ASSERT_TRUE(f.Idle());

  const int decoded = f.controller().Report().LinesDecoded.value_or(0);
  ASSERT_GT(decoded, 1100);
  std::cout << "longest wait for a 10 ms timer while decoding: " << longestGapMs << " ms\n";
#if !defined(__SANITIZE_THREAD__)
  // Under the thread checker every access of the window's own work (the
  // diagnostics plot's layout, above all) costs many times more; there the
  // test looks for races, not for the time a turn takes.
  EXPECT_LT(longestGapMs, 100.0);
#endif
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  EXPECT_GE(std::set<int>(rows.begin(), rows.end()).size(), 20u);  // grew in many steps
  EXPECT_GE(viewHeldTheRows, 10);
  EXPECT_EQ(newestInView, viewHeldTheRows);  // scrolled to the newest row, from the left edge
  // Every decoded row came through (the picture keeps an even number).
  EXPECT_GE(w.GrowingPicture().Rows(), decoded);
  EXPECT_LE(w.GrowingPicture().Rows(), decoded + 1);
  EXPECT_EQ(w.GrowingPicture().Width(), 2080);  // the finished picture's width
  // The finished pictures replace the rows.
  EXPECT_EQ(w.ShownPicture(), &f.controller().Pictures().FalseColour);
  EXPECT_EQ(w.StatusStrip().currentMessage(), "");
}

TEST(LiveDecode, StopEndsTheReplayWithinABlockAndKeepsTheLinesSoFar) {
  TWindowFixture f;
  TFormMain& w = *f.form;
  int rowsAtStop = -1;
  QObject::connect(&w, &TFormMain::ProgressReported, [&](int) {
    if (rowsAtStop >= 0 || w.GrowingPicture().Rows() < 300) return;
    rowsAtStop = w.GrowingPicture().Rows();
    QTest::mouseClick(w.findChild<QPushButton*>("ButtonOpen"), Qt::LeftButton);
  });
  w.OpenFile(QString::fromStdString(LongNoaaRecording().string()));
  ASSERT_TRUE(f.Idle());
  ASSERT_GE(rowsAtStop, 300);
  const int decoded = f.controller().Report().LinesDecoded.value_or(0);
  // The block in progress, and the lines the tracking held back for its
  // look-ahead, are all that follow the Stop.
  EXPECT_GE(decoded, rowsAtStop - 1);
  EXPECT_LE(decoded, rowsAtStop + LinesPerBlock + 2) << rowsAtStop;
  EXPECT_FALSE(f.controller().Pictures().Main.Empty());
  EXPECT_LT(f.controller().Pictures().Main.Height(), 1200);
  EXPECT_EQ(w.StatusStrip().currentMessage(),
            QString("Stopped after %1 lines: the picture holds the lines decoded so far.").arg(decoded));
  EXPECT_NE(w.ShownPicture(), nullptr);
}

TEST(LiveDecode, StopBeforeTheFirstLineSaysSoInOneLine) {
  TWindowFixture f;
  TFormMain& w = *f.form;
  bool stopped = false;
  QObject::connect(&w, &TFormMain::ProgressReported, [&](int) {
    if (stopped) return;
    stopped = true;  // the first report: the analysis starts
    QTest::mouseClick(w.findChild<QPushButton*>("ButtonOpen"), Qt::LeftButton);
  });
  w.OpenFile(QString::fromStdString(LongNoaaRecording().string()));
  ASSERT_TRUE(f.Idle());
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(f.controller().Pictures().Main.Empty());
  EXPECT_TRUE(testsupport::HasLine(f.controller().Statistics(), "Stopped before decoding"));
  const QString message = "Stopped before any line was decoded.";
  EXPECT_EQ(w.StatusStrip().currentMessage(), message);
  // The picture area says it too, rather than staying empty and grey.
  EXPECT_EQ(w.PictureView().Introduction(), message);
  EXPECT_TRUE(w.PictureView().IntroductionVisible());
  EXPECT_TRUE(w.Tabs().isEnabled());
  EXPECT_EQ(w.Tabs().tabText(0), "Main Image");
  EXPECT_EQ(f.Widget<QPushButton>("ButtonOpen")->text(), "Open");
}

// Stopped at the analysis, a run leaves the pictures of the one before: the
// window shows them again, and says what happened in the status strip only.
TEST(LiveDecode, StopBeforeTheFirstLineShowsThePicturesKept) {
  TWindowFixture f;
  TFormMain& w = *f.form;
  w.OpenFile(QString::fromStdString(testsupport::NoaaRecording().string()));
  ASSERT_TRUE(f.Idle());
  const QImage before = uitest::ShownImage(w);
  const int tabs = w.Tabs().count();
  ASSERT_FALSE(before.isNull());
  bool stopped = false;
  QObject::connect(&w, &TFormMain::ProgressReported, [&](int) {
    if (stopped) return;
    stopped = true;
    QTest::mouseClick(w.findChild<QPushButton*>("ButtonOpen"), Qt::LeftButton);
  });
  f.modals.handlers.push_back(uitest::TModalWatcher::Answer(QMessageBox::No));  // the unsaved question
  w.OpenFile(QString::fromStdString(LongNoaaRecording().string()), true);
  ASSERT_TRUE(f.Idle());
  ASSERT_TRUE(stopped);
  ASSERT_FALSE(f.controller().Pictures().Main.Empty());
  EXPECT_EQ(w.StatusStrip().currentMessage().toStdString(), "Stopped before any line was decoded.");
  EXPECT_FALSE(w.PictureView().IntroductionVisible());
  EXPECT_EQ(w.Tabs().count(), tabs);
  EXPECT_EQ(uitest::ShownImage(w), before);
}

TEST(LiveDecode, CommandsThatCannotRunBesideADecodeAreDisabled) {
  TWindowFixture f;
  TFormMain& w = *f.form;
  std::vector<std::string> enabledDuringRun;
  bool looked = false;
  QObject::connect(&w, &TFormMain::ProgressReported, [&](int percent) {
    if (looked || percent == 0) return;
    looked = true;
    for (const char* name : {"MenuGamma3", "MenuRate11040", "MenuAutoUpdate", "MenuFileSave",
                             "MenuFileSaveAs", "MenuOverlay", "MenuViewSignalLevel"})
      if (f.Action(name)->isEnabled()) enabledDuringRun.push_back(name);
    if (f.Widget<QWidget>("GroupDirection")->isEnabled()) enabledDuringRun.push_back("direction");
    if (!f.Action("MenuViewDiagnostics")->isEnabled()) enabledDuringRun.push_back("diagnostics off");
  });
  w.OpenFile(QString::fromStdString(testsupport::NoaaRecording().string()));
  ASSERT_TRUE(f.Idle());
  ASSERT_TRUE(looked);
  EXPECT_TRUE(enabledDuringRun.empty()) << enabledDuringRun.front();
  // And enabled again after it.
  EXPECT_TRUE(f.Action("MenuGamma3")->isEnabled());
  EXPECT_TRUE(f.Action("MenuFileSave")->isEnabled());
  EXPECT_TRUE(f.Widget<QWidget>("GroupDirection")->isEnabled());
}

// The rows of a decode in progress on the grey scale of the levels seen.
TEST(GrowingPicture, RowsFollowOnAndTheScaleFollowsTheLevels) {
  TGrowingPicture picture;
  auto rowsOf = [](int first, int count, std::vector<uint16_t> values) {
    TDecodedRows rows;
    rows.FirstRow = first;
    rows.Rows = count;
    rows.Width = int32_t(values.size()) / count;
    rows.Values = std::move(values);
    return rows;
  };
  // Two rows from 1000 to 2000: black and white at their ends.
  picture.Add(rowsOf(0, 2, {1000, 1500, 2000, 1000, 1500, 2000}));
  ASSERT_EQ(picture.Rows(), 2);
  QImage image = picture.Image();
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(qGray(image.pixel(0, 0)), 0);
  EXPECT_EQ(qGray(image.pixel(2, 1)), 255);
  EXPECT_NEAR(qGray(image.pixel(1, 0)), 127, 1);
  // Much brighter rows widen the scale: every row is drawn again on it.
  picture.Add(rowsOf(2, 2, {1000, 9000, 9000, 1000, 9000, 9000}));
  image = picture.Image();
  ASSERT_EQ(image.height(), 4);
  EXPECT_LT(qGray(image.pixel(2, 0)), 64);  // 2000 is dark now
  EXPECT_EQ(qGray(image.pixel(2, 3)), 255);
  // Rows that do not follow on start the picture again.
  picture.Add(rowsOf(10, 1, {5, 6}));
  EXPECT_EQ(picture.Rows(), 1);
  EXPECT_EQ(picture.Width(), 2);
  picture.Clear();
  EXPECT_TRUE(picture.Image().isNull());
}

}  // namespace
