/*
 * Drives the main window as a user would and compares what it shows with values read straight from
 * the controller. Most of these tests start from a window that has already decoded a NOAA
 * recording, then move the mouse, switch tabs or trigger menu items. A dialog is met by a handler
 * queued in modals.handlers before its menu item is triggered; the handler inspects the dialog,
 * presses its buttons and copies out what the test checks afterwards. Queue order matters, because
 * each trigger relies on the handler pushed just before it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "UiTestHelpers.h"
#include "WindowFixture.h"
#include "controller/Readouts.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/SignalNOAAapt.h"
#include "ui/AboutBox.h"
#include "ui/ColourMapForm.h"
#include "ui/DiagnosticsPanel.h"
#include "ui/MainFormDialogs.h"
#include "ui/OverlayOptionsForm.h"
#include "ui/SignalLevelForm.h"
#include "ui/UserSampleRate.h"

using testsupport::MeteorRecording;
using testsupport::NoaaRecording;
using uitest::TModalWatcher;
using uitest::TWindowFixture;

namespace {

// A window with a finished NOAA decode, plus the expected values for the readout tests. These are
// looked up in the controller's own tables, not in the window, so a wrong mapping from mouse to
// pixel shows up as a mismatch.
struct TNoaaWindow : TWindowFixture {
  TNoaaWindow() {
    UseOutputFolder();
    form->OpenFile(QString::fromStdString(NoaaRecording().string()));
    Idle();
    // An ASSERT cannot be used in a constructor, so a decode without a false-colour picture is
    // recorded as a failure here and the test body still runs.
    EXPECT_FALSE(controller().Pictures().FalseColour.Empty());
    // Tests start with an empty list, free of anything noted while the recording was opened.
    modals.seen.clear();
  }
  QString Temperature() { return form->TemperatureReadout().text(); }
  QString Snr() { return form->SnrReadout().text(); }
  // Moves the mouse to a point of the picture view's viewport.
  void MouseTo(QPoint at) {
    QWidget* viewport = form->PictureView().viewport();
    // sendEvent delivers synchronously and does not take ownership, so the event can live on the
    // stack and the readouts can be checked as soon as this returns. The real cursor stays where
    // it is.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  // The viewport point over the centre of picture pixel p, under the view's zoom and scroll.
  QPoint Over(QPoint p) {
    TPictureView& view = form->PictureView();
    // The picture widget slides under the viewport, so its origin turns negative once scrolled.
    // Zoom 3 with scroll (300, 200) gives (-300, -200); pixel (130, 83) then lies at (391 - 300,
    // 250 - 200) = (91, 50). The added half pixel aims at the middle of the enlarged pixel, away
    // from its edges, where rounding could pick a neighbour.
    const QPoint origin = view.widget()->mapTo(view.viewport(), QPoint(0, 0));
    return origin + QPoint(int((p.x() + 0.5) * view.Zoom()), int((p.y() + 0.5) * view.Zoom()));
  }
  // A two-step lookup: the temperature picture holds a grey value at p, and that value indexes the
  // table of temperatures. p must lie inside the picture.
  double TemperatureAt(QPoint p) {
    return controller().Pictures().GreyTemperatures[controller().Pictures().Temperature.ScanLine(p.y())[p.x()]];
  }
  // Row y of the main picture is taken as record y, so y must be a decoded line. The raw deviation
  // is returned; SnrText turns it into the text expected.
  int32_t DeviationOfRow(int y) { return controller().DecodeRun().Decoder().Records()[y].SpaceBStdDev; }
};

}  // namespace

TEST(WindowReadouts, TemperatureOverTheFalseColourAndSnrOverTheMainPictureUnderZoomAndScroll) {
  TNoaaWindow f;
  TPictureView& view = f.form->PictureView();
  const struct {
    double zoom;
    QPoint scroll;
  } views[] = {{1.0, {0, 0}}, {2.0, {0, 0}}, {3.0, {300, 200}}};
  for (const auto& v : views) {
    f.form->Tabs().setCurrentIndex(3);  // false colour
    view.SetZoom(v.zoom);
    view.horizontalScrollBar()->setValue(v.scroll.x());
    view.verticalScrollBar()->setValue(v.scroll.y());
    // The scroll bars are read back because setValue clamps to their range, so a small picture may
    // scroll less than asked.
    const QPoint scrolled(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    // First visible pixel plus a fixed step into the view: at zoom 3 and scroll (300, 200) that is
    // (100, 66) + (30, 17) = (130, 83).
    const QPoint pixel = QPoint(scrolled.x() / int(v.zoom), scrolled.y() / int(v.zoom)) + QPoint(30, 17);
    f.MouseTo(f.Over(pixel));
    EXPECT_EQ(f.Temperature().toStdString(), TemperatureText(f.TemperatureAt(pixel), true)) << v.zoom;
    EXPECT_EQ(f.Snr(), "") << v.zoom;

    f.form->Tabs().setCurrentIndex(0);  // main picture: one row per line record
    EXPECT_EQ(f.Temperature(), "");     // a new tab clears the readouts
    // Zoom and scroll are set again, so the check does not depend on what a change of tab does to
    // the view.
    view.SetZoom(v.zoom);
    view.horizontalScrollBar()->setValue(v.scroll.x());
    view.verticalScrollBar()->setValue(v.scroll.y());
    const int row = view.verticalScrollBar()->value() / int(v.zoom) + 9;
    // Column 12 may be scrolled out on the left (at zoom 3 and scroll 300 it falls at 37 - 300 =
    // -263). The event is sent directly and still arrives, and the expected text depends on the
    // row alone.
    f.MouseTo(f.Over(QPoint(12, row)));
    EXPECT_EQ(f.Snr().toStdString(), SnrText(f.DeviationOfRow(row))) << v.zoom;
    EXPECT_EQ(f.Temperature(), "") << v.zoom;
  }
}

TEST(WindowReadouts, ClickOnTheTemperatureFlipsTheUnit) {
  TNoaaWindow f;
  // A reference to the live setting, so each later Value() sees the effect of the clicks.
  TRegistryBoolean& celsius = f.controller().Settings().TemperatureInCelsius;
  ASSERT_TRUE(celsius.Value());
  f.form->Tabs().setCurrentIndex(3);
  // Nothing read yet: a click only flips the setting.
  QTest::mouseClick(&f.form->TemperatureReadout(), Qt::LeftButton);
  EXPECT_FALSE(celsius.Value());
  EXPECT_EQ(f.Temperature(), "");
  QTest::mouseClick(&f.form->TemperatureReadout(), Qt::LeftButton);
  EXPECT_TRUE(celsius.Value());

  const QPoint pixel(40, 30);
  f.form->PictureView().SetZoom(1.0);
  f.MouseTo(f.Over(pixel));
  const double t = f.TemperatureAt(pixel);
  EXPECT_EQ(f.Temperature().toStdString(), TemperatureText(t, true));
  // No mouse move comes in between: the click itself must rewrite the reading already shown in the
  // other unit.
  QTest::mouseClick(&f.form->TemperatureReadout(), Qt::LeftButton);
  EXPECT_FALSE(celsius.Value());
  EXPECT_EQ(f.Temperature().toStdString(), TemperatureText(t, false));
  f.MouseTo(f.Over(pixel + QPoint(1, 0)));
  EXPECT_TRUE(f.Temperature().endsWith(QString::fromUtf8("°F")));
}

TEST(WindowReadouts, NothingAfterABatchRunKeptOpen) {
  // Declared before the window so that it is destroyed after it, and the folder outlives its user.
  testsupport::TempDir out;
  TWindowFixture f({NoaaRecording().string(), (out / "pass.").string(), "K"});
  f.form->SetBatchShowResultsMs(20);
  // -1 means not finished yet; an exit code of zero or more ends the wait below.
  int exitCode = -1;
  QObject::connect(f.form.get(), &TFormMain::CommandLineDone, [&](int code) { exitCode = code; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return exitCode >= 0; }, uitest::DecodeWaitMs));
  ASSERT_TRUE(f.form->isVisible());
  for (int tab : {0, 3}) {
    f.form->Tabs().setCurrentIndex(tab);
    // A picture must be on show, otherwise the empty readouts would prove nothing.
    ASSERT_NE(f.form->ShownPicture(), nullptr);
    f.form->Dialogs().PictureMouseMoved(5, 5);
    EXPECT_EQ(f.form->TemperatureReadout().text(), "") << tab;
    EXPECT_EQ(f.form->SnrReadout().text(), "") << tab;
  }
}

TEST(WindowDiagnostics, PanelCoversThePicturesWithoutBlockingAndCloseReturnsToThem) {
  TNoaaWindow f;
  TDiagnosticsPanel& panel = f.form->Dialogs().DiagnosticsPanel();
  // A widget only reports focus in an active window, which the close button's check below needs.
  ASSERT_TRUE(uitest::ShowActive(*f.form));
  EXPECT_FALSE(panel.isVisible());
  f.Trigger("MenuViewDiagnostics");
  EXPECT_EQ(f.form->PictureArea().currentWidget(), &panel);
  EXPECT_TRUE(panel.isVisible());
  EXPECT_TRUE(panel.CloseButton()->hasFocus());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // One line per report of the run, in order.
  const std::vector<std::string>& lines = f.controller().Statistics();
  ASSERT_EQ(panel.Statistics()->count(), int(lines.size()));
  // Guards front() and back(), which are undefined on an empty vector.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(panel.Statistics()->item(0)->text().toStdString(), lines.front());
  EXPECT_EQ(panel.Statistics()->item(int(lines.size()) - 1)->text().toStdString(), lines.back());
  // The plot of the NOAA run: its legends are filled while it paints.
  panel.PaintBoxDiagnostics()->grab();
  EXPECT_EQ(panel.LabelSignal(0)->text(), "Full-frame average video - part(s)");
  QTest::mouseClick(panel.CloseButton(), Qt::LeftButton);
  EXPECT_NE(f.form->PictureArea().currentWidget(), &panel);
  EXPECT_FALSE(panel.isVisible());
}

TEST(WindowDialogs, SignalLevelOfTheDecodedRecording) {
  TNoaaWindow f;
  QString title;
  std::vector<int> blue;
  f.modals.handlers.push_back([&](QWidget* w) {
    auto* form = qobject_cast<TFormSignalLevel*>(w);
    // In a lambda, ASSERT leaves only the handler; the test itself goes on after Trigger.
    ASSERT_NE(form, nullptr);
    title = form->windowTitle();
    blue = uitest::ColumnsWith(form->PaintBox()->grab().toImage(), uitest::Bluish);
    EXPECT_EQ(form->Histogram(), f.controller().DecodeRun().Decoder().GetHistogram());
    QTest::mouseClick(form->ButtonClose(), Qt::LeftButton);
  });
  f.Trigger("MenuViewSignalLevel");
  EXPECT_EQ(title.toStdString(), "Orbitview - Signal Level details - " + f.controller().Source().Stem + ".wav");
  EXPECT_FALSE(f.controller().Source().Stem.empty());
  // Comparing the whole list demands exactly one bluish column, so a wider or second line fails
  // too.
  EXPECT_EQ(blue, std::vector<int>{233});
}

TEST(WindowDialogs, ColourMapViewerInTheReadoutsUnit) {
  TNoaaWindow f;
  for (const bool celsius : {true, false}) {
    f.controller().Settings().TemperatureInCelsius.SetValue(celsius);
    // Starts as the opposite of the expected answer, so a handler that never ran cannot pass.
    bool shownInCelsius = !celsius;
    QString title;
    f.modals.handlers.push_back([&](QWidget* w) {
      auto* form = qobject_cast<TFormColourMap*>(w);
      ASSERT_NE(form, nullptr);
      shownInCelsius = form->InCelsius();
      title = form->windowTitle();
      form->accept();
    });
    f.Trigger("MenuViewColourMap");
    EXPECT_EQ(shownInCelsius, celsius);
    const TProcessingController& c = f.controller();
    EXPECT_EQ(title.toStdString(),
              "Thermal colour map - " + c.ColourMaps()[size_t(c.CurrentColourMapIndex())].Name + " colour model");
  }
}

TEST(WindowDialogs, OverlayOptionsOkStoresTheChoicesAndCancelKeepsThem) {
  TNoaaWindow f;
  TPersistedSettings& s = f.controller().Settings();
  ASSERT_TRUE(s.OvlGrid.Value());
  f.modals.handlers.push_back([](QWidget* w) {
    auto* form = qobject_cast<TFormOverlayOptions*>(w);
    ASSERT_NE(form, nullptr);
    // click() toggles as a user would: the grid goes from on to off, and the rejection must throw
    // that away.
    form->GridCheck()->click();
    form->TextLocation()->button(cpBottomRight)->click();
    form->reject();
  });
  f.Trigger("MenuOverlay");
  EXPECT_TRUE(s.OvlGrid.Value());
  EXPECT_EQ(s.OvlTextLocation.Value(), cpHide);

  f.modals.handlers.push_back([](QWidget* w) {
    auto* form = qobject_cast<TFormOverlayOptions*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->GridCheck()->isChecked());  // the cancelled choices are gone
    form->GridCheck()->click();
    form->TextLocation()->button(cpBottomRight)->click();
    form->Memo()->setPlainText("Edited caption");
    form->OkButton()->click();
  });
  f.Trigger("MenuOverlay");
  EXPECT_FALSE(s.OvlGrid.Value());
  EXPECT_EQ(s.OvlTextLocation.Value(), cpBottomRight);
  // The caption is looked up in the controller's overlay, while the other two choices are looked
  // up in the settings.
  EXPECT_EQ(f.controller().Overlay().Caption, "Edited caption");
}

TEST(WindowDialogs, DialogsOpenBelowThePictureTabsAtEachSize) {
  TNoaaWindow f;
  // The whole window on the (offscreen) screen, whose edges would move the
  // dialogs in.
  f.form->move(0, 0);
  // Saved: Open asks no question before its dialog.
  ASSERT_TRUE(f.controller().Saving().SaveResults(f.controller().Source().OutputBaseName));
  const QSize least = f.form->minimumSize();
  for (const char* item : {"MenuOverlay", "MenuViewSignalLevel", "MenuFileOpen"}) {
    for (const QSize size : {least, QSize(least.width(), least.height() + 70)}) {
      SCOPED_TRACE(testing::Message() << item << " " << size.width() << " x " << size.height());
      f.form->resize(size);
      // Lets the layout settle at the new size before the tab bar's position is read.
      QCoreApplication::processEvents();
      const QTabBar& tabs = f.form->Tabs();
      // Converted to screen coordinates, the ones a top-level dialog's frameGeometry uses.
      const QRect tabsOnScreen(tabs.mapToGlobal(QPoint(0, 0)), tabs.size());
      QRect dialog;
      f.modals.handlers.push_back([&](QWidget* w) {
        dialog = w->frameGeometry();
        qobject_cast<QDialog*>(w)->reject();
      });
      f.Trigger(item);
      // A default QRect is empty, so this also catches a dialog that never opened.
      ASSERT_FALSE(dialog.isEmpty());
      // Clear of the tab labels, at the top of the picture area (centred
      // over the window, as a window system puts a dialog, they can cover
      // them).
      EXPECT_FALSE(dialog.intersects(tabsOnScreen))
          << "dialog top " << dialog.top() << ", tab labels' bottom " << tabsOnScreen.bottom();
      // The upper limit for the gap: with the labels' bottom at 60, a dialog top of 68 still
      // passes and 69 fails.
      EXPECT_LE(dialog.top(), tabsOnScreen.bottom() + 8);
      EXPECT_LE(std::abs(dialog.center().x() - f.form->frameGeometry().center().x()), 2);
    }
  }
}

TEST(WindowDialogs, UserSampleRateAndAbout) {
  TWindowFixture f;
  f.modals.handlers.push_back([](QWidget* w) {
    auto* form = qobject_cast<TFormUserSampleRate*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->SpinEdit()->value(), 11025);
    // Selects the old 11025 so that typing replaces it.
    form->SpinEdit()->selectAll();
    QTest::keyClicks(form->SpinEdit(), "12000");
    // click() does not move the focus as a mouse press can, so the spin box is left explicitly,
    // which ends its edit.
    form->OkButton()->setFocus();
    form->OkButton()->click();
  });
  f.Trigger("MenuRateUser");
  // The typed 12000 ends up as 11150: brought down, neither stored as typed nor dropped in favour
  // of 11025.
  EXPECT_EQ(f.controller().Settings().SampleRate.Value(), 11150);

  f.modals.handlers.push_back([](QWidget* w) {
    auto* form = qobject_cast<TFormUserSampleRate*>(w);
    ASSERT_NE(form, nullptr);
    QTest::keyClick(form->SpinEdit(), Qt::Key_Return);  // Enter cancels
  });
  f.Trigger("MenuRateUser");
  EXPECT_EQ(f.controller().Settings().SampleRate.Value(), 11150);

  QString about;
  f.modals.handlers.push_back([&](QWidget* w) {
    about = w->windowTitle();
    qobject_cast<QDialog*>(w)->accept();
  });
  f.Trigger("MenuAbout");
  EXPECT_EQ(about.toStdString(), "About Quillmoor's Orbitview");
}

TEST(WindowDialogs, SignalLevelIsOfferedForWaveFilesOnly) {
  TNoaaWindow f;
  QAction* level = f.Action("MenuViewSignalLevel");
  EXPECT_TRUE(level->isEnabled());
  const auto out = f.UseOutputFolder();
  f.Trigger("MenuFileSave");
  std::filesystem::path picture;
  for (const std::string& name : testsupport::FileNamesIn(out))
    if (name.find("-") == std::string::npos) picture = out / name;  // the main picture
  ASSERT_FALSE(picture.empty());
  f.form->OpenFile(QString::fromStdString(picture.string()));
  f.Idle();
  EXPECT_FALSE(level->isEnabled());
  // Opening a recording again must bring the item back, so the disabling follows the current
  // source and does not stick.
  f.form->OpenFile(QString::fromStdString(MeteorRecording().string()));
  f.Idle();
  EXPECT_TRUE(level->isEnabled());
}
