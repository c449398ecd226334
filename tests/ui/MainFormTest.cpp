// The main window on Qt's offscreen platform: its controls and menus, the
// option commands as the user gives them, a run from the Open dialog with
// Stop and Esc, saving, the closing question and the batch mode.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <fstream>

#include "WindowFixture.h"
#include "decoder/SignalVideoDecode.h"
#include "ui/PictureView.h"
#include "ui/DiagnosticsPanel.h"
#include "ui/HelpWindow.h"
#include <QLineEdit>
#include <QWheelEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBrowser>

namespace {

using testsupport::FileNamesIn;
using testsupport::MeteorRecording;
using testsupport::NoaaRecording;
using uitest::TModalWatcher;
using uitest::TWindowFixture;

// The captions of a menu's items, separators as "-", submenus as
// "caption: item | item".
std::vector<std::string> Captions(const QMenu* menu) {
  // The result is flat, with one string for each entry in menu order, so a test can compare a
  // whole menu with a single expected vector. Captions keep their ampersands, which makes a
  // changed access key show up as a difference too.
  std::vector<std::string> captions;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      captions.push_back("-");
    } else if (action->menu() && action->menu()->objectName() != "MenuRecentFiles") {
      // The recent files submenu does not come here but falls through to the plain caption below,
      // so the expected list does not depend on which files have been opened. Other submenus are
      // written on one line, as in "Output format: BMP | JPEG | PNG".
      std::string items;
      for (const QAction* item : action->menu()->actions())
        items += (items.empty() ? "" : " | ") + item->text().toStdString();
      captions.push_back(action->text().toStdString() + ": " + items);
    } else {
      captions.push_back(action->text().toStdString());
    }
  }
  return captions;
}

// Finds a menu of the menu bar by its exact text, ampersand included: "File" would not match
// "&File". When nothing matches, the test is marked as failed with the title that was asked for,
// and the result is null.
const QMenu* TopMenu(TFormMain& form, const char* title) {
  for (const QAction* action : form.menuBar()->actions())
    if (action->text() == title) return action->menu();
  ADD_FAILURE() << title;
  return nullptr;
}

// Tells a picture's format from its first bytes instead of its extension, so that a file with the
// right name but the wrong content is noticed. The buffer starts zeroed: a file that is missing,
// or too short to hold a signature, leaves zeros there and gives "?".
std::string Signature(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[4] = {};
  in.read(reinterpret_cast<char*>(b), 4);
  if (b[0] == 'B' && b[1] == 'M') return "bmp";
  if (b[0] == 0xFF && b[1] == 0xD8) return "jpg";
  if (b[0] == 0x89 && b[1] == 'P') return "png";
  return "?";
}

// The menus are compared entry by entry, so adding, renaming or moving an item, a separator or a
// submenu choice has to be matched here. A submenu counts as one entry, and a change in one of its
// choices fails that entire string.
TEST(MainForm, MenusCarryTheirCaptionsInOrder) {
  TWindowFixture f;
  EXPECT_EQ(Captions(TopMenu(*f.form, "&File")),
            (std::vector<std::string>{"&Open...", "&Save", "Save &As...", "-", "E&xit", "-",
                                      "&Recent files", "-", "Open archive…"}));
  EXPECT_EQ(
      Captions(TopMenu(*f.form, "&Options")),
      (std::vector<std::string>{
          "Input &filter",
          "Sampling frequency: 10990 Hz | 10995 Hz | 11000 Hz | 11005 Hz | 11010 Hz | 11015 Hz | "
          "11020 Hz | 11025 Hz (nominal) | 11030 Hz | 11035 Hz | 11040 Hz | 11045 Hz | 11050 Hz | "
          "11055 Hz | 11060 Hz | User...",
          "NOAA sensor model: NOAA 12 | NOAA 14 | NOAA 15 | NOAA 14 - Quorum",
          "Geostationary",
          "Tape input",
          "-",
          "Auto &black level",
          "&Sharpen image: None | Sharpen | Sharpen more",
          "&Equalise Histogram",
          "Gamma correct: None (1.0) | Weak  (1.5) | Medium  (2.2) | Strong  (3.5)",
          "&Crop noisy lines",
          "-",
          "Output format: BMP | JPEG | PNG",
          "&Large image",
          "-",
          "&NOAA channel JPEG output",
          "Save NOAA noise stats",
          "NOAA luminance from IR",
          "NOAA colour model: HSV | HLS",
          "-",
          "Auto update",
          "-",
          "View &diagnostics ...",
          "View wave signal level ...",
          "-",
          "Overlay ...",
          "-",
          "Con&vert other recording formats",
          "Normalise the si&gnal level",
          "Correct the sa&mpling rate",
          "De&tector bandwidth: Automatic (by the signal) | Narrow (as specified) | Full video band",
          "Decode lines &as specified",
          "-",
          "&Recognise formats by their line layouts",
          "Satellite f&ormat: As recognised | Meteor | Resurs | NOAA APT | Okean | SICH | Okean-O | "
          "Meteosat | WEFAX",
          "-",
          "Orbital elements f&ile ...",
          "Station &place ...",
      }));
  EXPECT_EQ(Captions(TopMenu(*f.form, "&Help")),
            (std::vector<std::string>{"Introduction", "&Contents", "&Index", "FAQs", "-",
                                      "View colour map...", "-", "&About Orbitview..."}));
  EXPECT_EQ(f.Action("MenuNoaaJpegOutput")->toolTip(),
            "Check for visible, thermal and colour pictures in JPEG");
  EXPECT_EQ(f.Action("MenuAutoUpdate")->toolTip(),
            "Check for immediate processing of every option change.");
}

TEST(MainForm, StartsAsAFirstStartShowsIt) {
  TWindowFixture f;
  TFormMain& w = *f.form;
  EXPECT_EQ(w.windowTitle(), "Quillmoor's weather satellite decoder");
  EXPECT_EQ(w.ApplicationTitle(), "Orbitview - Satellite Signal decoder");
  EXPECT_EQ(w.Tabs().count(), 1);
  // The same caption as after a decode.
  EXPECT_EQ(w.Tabs().tabText(0), "Main Image");
  EXPECT_EQ(w.PictureView().Introduction(),
            "Please use the file, open menu (or the Open button) to open a satellite wave file.");
  EXPECT_TRUE(w.PictureView().IntroductionVisible());

  // Visible and enabled are checked apart because the buttons use them differently. Process starts
  // hidden yet enabled, since automatic update is on and there is nothing to press it for; Save
  // starts visible but disabled, since there is no picture to save.
  struct TButton {
    const char* name;
    const char* caption;
    bool visible;
    bool enabled;
  } buttons[] = {{"ButtonOpen", "Open", true, true},
                 {"ButtonProcess", "Process", false, true},
                 {"ButtonSave", "Save", true, false},
                 {"ButtonExit", "Exit", true, true}};
  for (const auto& b : buttons) {
    auto* button = f.Widget<QPushButton>(b.name);
    EXPECT_EQ(button->text(), b.caption);
    EXPECT_EQ(button->isVisible(), b.visible) << b.name;
    EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
  }
  EXPECT_EQ(f.Widget<QGroupBox>("GroupDirection")->title(), " Direction, towards ");
  EXPECT_TRUE(f.Widget<QRadioButton>("RadioSouth")->isChecked());
  EXPECT_EQ(f.Widget<QCheckBox>("CheckOverlay")->text(), "Overlay");
  EXPECT_TRUE(f.Widget<QCheckBox>("CheckOverlay")->isChecked());
  EXPECT_FALSE(f.Widget<QCheckBox>("CheckOverlay")->isVisible());
  EXPECT_FALSE(f.Widget<QProgressBar>("ProgressBar")->isVisible());
  // No folder follows the colon in a plain fixture. SaveWritesToTheImageFolder checks the same
  // tooltip once an output folder has been set.
  EXPECT_EQ(f.Widget<QPushButton>("ButtonSave")->toolTip(), "Save files to folder: ");

  // The first start's ticks.
  for (const char* ticked : {"MenuConvertOtherFormats", "MenuNormaliseLevel", "MenuDetectorBandwidth0",
                             "MenuCorrectSampleRate", "MenuFormat1", "MenuNoaaJpegOutput", "MenuCropNoise", "MenuGamma1",
                             "MenuAutoBlack", "MenuAutoUpdate", "MenuSharpen1",
                             "MenuEqualiseHistogram", "MenuRate11025", "MenuNoaa14",
                             "MenuColourMap0"})
    EXPECT_TRUE(f.Action(ticked)->isChecked()) << ticked;
  for (const char* clear : {"MenuSpecifiedDecoding", "MenuLargeImage", "MenuInputFilter", "MenuGeostationary",
                            "MenuTapeInput", "MenuNoaaLumChanB", "MenuNoaaSaveStats", "MenuRateUser"})
    EXPECT_FALSE(f.Action(clear)->isChecked()) << clear;
  EXPECT_FALSE(f.Action("MenuFileSave")->isEnabled());
  EXPECT_FALSE(f.Action("MenuFileSaveAs")->isEnabled());
}

// Changes the stored settings behind the window's back and then starts a new window, so the ticks
// seen afterwards must come from reading the settings and not from a menu command.
TEST(MainForm, StoredSettingsTickTheirItems) {
  TWindowFixture f;
  // The menu offers 10990 to 11060 Hz in steps of 5, so 11012 matches no fixed item. It must come
  // back as "User..." being ticked while the options still hold exactly 11012.
  f.controller().Settings().SampleRate.SetValue(11012);
  f.controller().Settings().GammaCorrect.SetValue(3);
  f.controller().Settings().AutoUpdate.SetValue(false);
  f.Start();  // the next program start
  // Actions and widgets are looked up again from here on, because Start has replaced the window. A
  // pointer fetched before it would belong to the window that was destroyed.
  EXPECT_TRUE(f.Action("MenuRateUser")->isChecked());
  EXPECT_EQ(f.controller().Options().SampleRate, 11012);
  EXPECT_TRUE(f.Action("MenuGamma3")->isChecked());
  EXPECT_FALSE(f.Action("MenuAutoUpdate")->isChecked());
  // Automatic update was stored as off, and Process is the button that then applies option
  // changes, so it has to be there from the start.
  EXPECT_TRUE(f.Widget<QPushButton>("ButtonProcess")->isVisible());
}

// A whole decode through the Open button and its dialog.
TEST(MainForm, OpenDialogDecodesANoaaPassIntoFourTabs) {
  TWindowFixture f;
  TFormMain& w = *f.form;
  std::vector<std::string> duringRun;
  // The state during a run can only be seen from inside it, so this handler notes it down at the
  // first report above zero and the checks follow after the run. The filled vector doubles as the
  // flag that makes later reports return at once.
  QObject::connect(&w, &TFormMain::ProgressReported, [&](int percent) {
    if (!duringRun.empty() || percent == 0) return;
    duringRun.push_back(f.Widget<QPushButton>("ButtonOpen")->text().toStdString());
    duringRun.push_back(f.Widget<QGroupBox>("GroupDirection")->isEnabled() ? "direction on"
                                                                           : "direction off");
    duringRun.push_back(f.Widget<QPushButton>("ButtonSave")->isEnabled() ? "save on" : "save off");
    duringRun.push_back(QApplication::overrideCursor() &&
                                QApplication::overrideCursor()->shape() == Qt::WaitCursor
                            ? "hourglass"
                            : "no hourglass");
    duringRun.push_back(w.windowTitle().toStdString());
    // The picture area shows the rows; the run's text is in the status strip.
    duringRun.push_back(w.StatusStrip().currentMessage().toStdString() +
                        (w.PictureView().IntroductionVisible() ? " over the picture" : ""));
  });
  // The answer has to be queued before the click: the dialog opens as part of handling the click,
  // and the watcher then needs to know which file to choose.
  f.modals.handlers.push_back(TModalWatcher::Choose(QString::fromStdString(NoaaRecording().string())));
  f.Click("ButtonOpen");

  ASSERT_EQ(f.modals.seen.size(), 1u);
  EXPECT_EQ(f.modals.seen[0].title, "Open");
  // Guards the indexed reads below. A size of 0 here would mean that no progress above zero was
  // ever reported, so nothing was noted down.
  ASSERT_EQ(duringRun.size(), 6u);
  EXPECT_EQ(duringRun[0], "Stop");
  EXPECT_EQ(duringRun[1], "direction off");
  EXPECT_EQ(duringRun[2], "save off");
  EXPECT_EQ(duringRun[3], "hourglass");
  // The title is searched for a part instead of compared as a whole, since the number in front of
  // the percent sign depends on when the first report arrives.
  EXPECT_NE(duringRun[4].find("% - noaa - NOAA 14 - Quillmoor's weather satellite decoder"),
            std::string::npos)
      << duringRun[4];
  EXPECT_EQ(duringRun[5], "Processing - press Esc to stop");

  EXPECT_EQ(f.controller().Source().FileName, NoaaRecording().string());
  std::vector<std::string> tabs;
  for (int i = 0; i < w.Tabs().count(); ++i) tabs.push_back(w.Tabs().tabText(i).toStdString());
  EXPECT_EQ(tabs, (std::vector<std::string>{"Main Image", "Channel A", "Channel B", "False colour"}));
  // The first NOAA run after start shows false colour.
  EXPECT_EQ(w.CurrentTab(), 3);
  // ShownPicture is compared by address: the window has to point at the controller's own false
  // colour picture, and another picture with equal pixels would not do. The size check after it
  // ties the view's image to that same picture.
  EXPECT_EQ(w.ShownPicture(), &f.controller().Pictures().FalseColour);
  EXPECT_EQ(w.PictureView().Picture().size(),
            QSize(f.controller().Pictures().FalseColour.Width(), f.controller().Pictures().FalseColour.Height()));
  EXPECT_EQ(f.Widget<QPushButton>("ButtonOpen")->text(), "Open");
  EXPECT_TRUE(f.Widget<QPushButton>("ButtonSave")->isEnabled());
  EXPECT_TRUE(f.Action("MenuFileSaveAs")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(w.PictureView().IntroductionVisible());
  EXPECT_EQ(w.windowTitle(), "noaa - NOAA 14 - Quillmoor's weather satellite decoder");
  EXPECT_EQ(w.ApplicationTitle(), "Orbitview - Quillmoor's weather satellite decoder");

  // Each tab shows its picture.
  const TExtBitmap* pictures[] = {&f.controller().Pictures().Main, &f.controller().Pictures().ChannelA,
                                  &f.controller().Pictures().ChannelB,
                                  &f.controller().Pictures().FalseColour};
  // Leaves the false colour tab and walks through the four in order, so the match between tab
  // index and picture is checked for each of them and not just for the one shown first.
  for (int tab = 0; tab < 4; ++tab) {
    w.Tabs().setCurrentIndex(tab);
    EXPECT_EQ(w.ShownPicture(), pictures[tab]) << tab;
  }
  // The folder of the chosen file is where the dialog starts next time.
  EXPECT_EQ(f.controller().Settings().SourceFolder.Value(), NoaaRecording().parent_path().string() + "/");
}

// A window that has decoded a recording (without the dialog), with its
// questions forgotten.
struct TDecodedWindow : TWindowFixture {
  // The output folder is set before the file is opened, and Idle lets the decode finish before the
  // constructor returns. A test therefore starts with a finished Meteor or given recording on
  // display, results that have not been saved yet, and a scratch folder for saving.
  explicit TDecodedWindow(const std::filesystem::path& source = MeteorRecording()) {
    UseOutputFolder();
    form->OpenFile(QString::fromStdString(source.string()));
    Idle();
    EXPECT_FALSE(controller().Pictures().Main.Empty());
    // Questions seen while opening are dropped, so a test can compare the list of titles with just
    // those that its own commands bring up.
    modals.seen.clear();
  }
  int Decodes = 0;
};

// With automatic update off, option commands are collected and wait for Process. The test counts
// post-processing runs and compares the shown image, which catches both a run that came too early
// and one that changed nothing visible.
TEST(MainForm, AutoUpdateOffShowsProcessAndOptionsWaitForIt) {
  TDecodedWindow f;
  auto* process = f.Widget<QPushButton>("ButtonProcess");
  EXPECT_FALSE(process->isVisible());
  f.Trigger("MenuAutoUpdate");
  EXPECT_TRUE(process->isVisible());
  EXPECT_FALSE(f.controller().Settings().AutoUpdate.Value());

  const QImage before = uitest::ShownImage(*f.form);
  // The decode has already raised the counter, so later checks are relative to this value and not
  // to zero.
  const int runs = f.PostProcessRuns();
  f.Trigger("MenuEqualiseHistogram");
  f.Trigger("MenuGamma3");
  EXPECT_EQ(f.PostProcessRuns(), runs);
  EXPECT_EQ(uitest::ShownImage(*f.form), before);  // unchanged until Process

  f.Click(process);
  // Two options were changed, equalising and gamma, yet one press gives one run: both are applied
  // together instead of once for each change.
  EXPECT_EQ(f.PostProcessRuns(), runs + 1);
  EXPECT_NE(uitest::ShownImage(*f.form), before);
  EXPECT_TRUE(process->isVisible());  // shown again after the run
  EXPECT_TRUE(f.modals.seen.empty());

  f.Trigger("MenuAutoUpdate");
  EXPECT_FALSE(process->isVisible());
}

// Follows the three ways a rate command can go: the rate already ticked, a new one with No, and a
// new one with Yes. The window is kept throughout, so each step starts from the rate that the one
// before it left behind.
TEST(MainForm, SamplingRateItems) {
  TDecodedWindow f;
  // The ticked rate asks nothing.
  f.Trigger("MenuRate11025");
  EXPECT_TRUE(f.modals.seen.empty());
  EXPECT_TRUE(f.Action("MenuRate11025")->isChecked());

  // Another rate asks; No keeps the pictures, the rate is still taken.
  f.modals.handlers.push_back(TModalWatcher::Answer(QMessageBox::No));
  f.Trigger("MenuRate11030");
  ASSERT_EQ(f.modals.seen.size(), 1u);
  EXPECT_EQ(f.modals.seen[0].title, "Orbitview - reload required");
  EXPECT_EQ(f.modals.seen[0].text,
            "Changing the sampling rate requires you to process the whole source file again.  "
            "Would you like reload the present wave file now?");
  EXPECT_TRUE(f.Action("MenuRate11030")->isChecked());
  // No declines just the new decode. The tick and the option have already moved on to 11030,
  // unlike with Cancel, which leaves them at the old rate.
  EXPECT_EQ(f.controller().Options().SampleRate, 11030);

  // Another detector bandwidth asks the same question with its own words.
  f.modals.seen.clear();
  f.modals.handlers.push_back(TModalWatcher::Answer(QMessageBox::No));
  f.Trigger("MenuDetectorBandwidth2");
  ASSERT_EQ(f.modals.seen.size(), 1u);
  EXPECT_EQ(f.modals.seen[0].text,
            "Changing the detector bandwidth requires you to process the whole source file "
            "again.  Would you like reload the present wave file now?");
  EXPECT_TRUE(f.Action("MenuDetectorBandwidth2")->isChecked());

  // Yes decodes again at the new rate, without the unsaved-results question.
  ASSERT_TRUE(f.controller().UnsavedResults());
  f.modals.seen.clear();
  int runs = 0;
  // The comparison adds 1 for a report of zero percent and 0 for others, which counts starts of
  // progress. Zero may be reported more than once in a decode, hence the check for at least 1
  // further down.
  QObject::connect(f.form.get(), &TFormMain::ProgressReported, [&](int percent) { runs += percent == 0; });
  f.modals.handlers.push_back(TModalWatcher::Answer(QMessageBox::Yes));
  f.Trigger("MenuRate11040");
  EXPECT_EQ(f.modals.Titles(), std::vector<QString>{"Orbitview - reload required"});
  EXPECT_GE(runs, 1);
  // The rate is read from the decoder itself, which shows that the repeated decode really ran at
  // 11040 and not merely that the option was changed.
  EXPECT_EQ(f.controller().DecodeRun().Decoder().RXSampleRate(), 11040);
  EXPECT_TRUE(f.Action("MenuRate11040")->isChecked());
  EXPECT_FALSE(f.controller().Pictures().Main.Empty());
}

// The questions the window asks that can be declined offer Cancel too, and
// Cancel leaves everything as it was.
TEST(MainForm, CancelOfTheReloadAndOverwriteQuestionsChangesNothing) {
  TDecodedWindow f(NoaaRecording());
  // Declines a message box through its Cancel button, after checking that there is one and that
  // Esc leads to the same button. A failed ASSERT leaves just this lambda, not the test around it.
  auto cancel = [](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(QMessageBox::Cancel), nullptr) << box->windowTitle().toStdString();
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
    box->button(QMessageBox::Cancel)->click();
  };
  const QImage shown = uitest::ShownImage(*f.form);

  f.modals.handlers.push_back(cancel);
  f.Trigger("MenuRate11030");
  EXPECT_EQ(f.modals.Titles(), std::vector<QString>{"Orbitview - reload required"});
  // Cancel differs from No: the tick, the option in use and the stored setting all stay at 11025.
  // The three are checked separately because a command could restore one and forget another.
  EXPECT_TRUE(f.Action("MenuRate11025")->isChecked());
  EXPECT_FALSE(f.Action("MenuRate11030")->isChecked());
  EXPECT_EQ(f.controller().Options().SampleRate, 11025);
  EXPECT_EQ(f.controller().Settings().SampleRate.Value(), 11025);
  // The handler is queued anew for the next question. The input filter asks for a reload like the
  // rate does, and Cancel has to undo the toggle that the click on a checkable item makes.
  f.modals.handlers.push_back(cancel);
  f.Trigger("MenuInputFilter");
  EXPECT_FALSE(f.Action("MenuInputFilter")->isChecked());
  EXPECT_FALSE(f.controller().Options().InputFilter);
  EXPECT_EQ(uitest::ShownImage(*f.form), shown);

  // A second save asks before overwriting; Cancel writes nothing and the
  // pictures stay unsaved.
  f.Click("ButtonSave");
  const auto main = f.dir / "out" / "noaa.120s.jpg";
  ASSERT_TRUE(std::filesystem::exists(main));
  // Sets two traps before the second save. Known text in the main file shows whether it was
  // overwritten, and the deleted channel B file shows whether a save that was cancelled still
  // writes the files that had nothing to overwrite.
  WriteText(main, "earlier");
  std::filesystem::remove(f.dir / "out" / "noaa.120s-b.jpg");
  f.Trigger("MenuSharpen0");  // new results, unsaved
  ASSERT_TRUE(f.controller().UnsavedResults());
  f.modals.seen.clear();
  f.modals.handlers.push_back(cancel);
  f.Trigger("MenuFileSave");
  EXPECT_EQ(f.modals.Titles(), std::vector<QString>{"Overwrite existing file?"});
  EXPECT_EQ(Text(main), "earlier");
  EXPECT_FALSE(std::filesystem::exists(f.dir / "out" / "noaa.120s-b.jpg")) << "a missing file is not written either";
  EXPECT_TRUE(f.controller().UnsavedResults());
  EXPECT_EQ(f.form->StatusStrip().currentMessage(), "Save cancelled: no file was written.");
}

// Runs a list of commands through one window and counts the post-processing runs that each causes.
// None of them may ask a question, whether or not it leads to a run.
TEST(MainForm, OptionsThatNeverAskAndTickedItemsChosenAgain) {
  TDecodedWindow f;
  // The order of the rows matters, since each starts from what the earlier ones left.
  // "MenuSharpen1" gives 0 because it is still ticked from the start; "MenuSharpen2" after it is a
  // real change and gives 1.
  struct TCase {
    const char* item;
    int reruns;  // post-processing runs that follow
  } cases[] = {
      {"MenuGeostationary", 0},  // never asks to reload
      {"MenuGamma1", 1},         // the ticked gamma re-runs
      {"MenuSharpen1", 0},       // the ticked sharpen item does not
      {"MenuSharpen2", 1},
      {"MenuNoaa14", 0},
      {"MenuNoaa14Quorum", 0},   // nor the other NOAA 14 entry
      {"MenuNoaa15", 1},
      {"MenuFormat2", 0},
      {"MenuColourMap1", 1},
      {"RadioNorth", 1},
      {"MenuDetectorBandwidth0", 0},  // the ticked detector bandwidth asks nothing
  };
  for (const auto& c : cases) {
    const int before = f.PostProcessRuns();
    // A row may name a menu action or a radio button. An action lookup for "RadioNorth" finds
    // nothing, and the name is then taken as a radio button and clicked.
    if (QAction* action = f.form->findChild<QAction*>(c.item))
      action->trigger();
    else
      QTest::mouseClick(f.Widget<QRadioButton>(c.item), Qt::LeftButton);
    f.Idle();
    // The counter runs on over the whole table, so the difference is what belongs to this row.
    EXPECT_EQ(f.PostProcessRuns() - before, c.reruns) << c.item;
    EXPECT_TRUE(f.modals.seen.empty()) << c.item;
  }
  EXPECT_TRUE(f.Action("MenuGeostationary")->isChecked());
  EXPECT_TRUE(f.Action("MenuNoaa15")->isChecked());
  EXPECT_TRUE(f.controller().Options().Northbound);
}

// With a recording open, the input filter leads to the reload question. Here there is no file to
// read again, so the tick and the setting change quietly, and empty statistics show that no decode
// took place.
TEST(MainForm, WithoutAFileTheInputFilterOnlyToggles) {
  TWindowFixture f;
  f.Trigger("MenuInputFilter");
  EXPECT_TRUE(f.Action("MenuInputFilter")->isChecked());
  EXPECT_TRUE(f.controller().Settings().InputFilter.Value());
  f.Trigger("MenuTapeInput");
  EXPECT_TRUE(f.modals.seen.empty());
  EXPECT_TRUE(f.controller().Statistics().empty());
}

// The full height of the shared NOAA pass, decoded without interruption.
int FullNoaaRows() {
  // A static local keeps the height, so the full decode is done once per program run and later
  // calls are free. The first call opens a window of its own, which is gone again before the
  // height is returned.
  static const int rows = [] {
    TWindowFixture f;
    f.form->OpenFile(QString::fromStdString(NoaaRecording().string()));
    f.Idle();
    return f.controller().Pictures().Main.Height();
  }();
  return rows;
}

// Presses keys and buttons from inside a run and judges the outcome by the height of the picture:
// a stopped run has fewer rows than FullNoaaRows, and one that carried on has exactly as many.
TEST(MainForm, StopAndEscDuringARun) {
  struct TCase {
    const char* name;
    std::function<void(TWindowFixture&)> press;  // at the first progress report
    bool stops;
  };
  const std::vector<TCase> cases = {
      {"Esc on the window", [](TWindowFixture& f) { QTest::keyClick(f.form.get(), Qt::Key_Escape); }, true},
      {"Esc then another key",
       [](TWindowFixture& f) {
         // Another key after Esc takes the stop back, so this case expects the full height. Both
         // keys are sent within one progress report, before the run can act on the first.
         QTest::keyClick(f.form.get(), Qt::Key_Escape);
         QTest::keyClick(f.form.get(), Qt::Key_A);
       },
       false},
      {"Stop button",
       [](TWindowFixture& f) { QTest::mouseClick(f.form->findChild<QPushButton*>("ButtonOpen"), Qt::LeftButton); },
       true},
      {"Esc on the Stop button",
       [](TWindowFixture& f) { QTest::keyClick(f.form->findChild<QPushButton*>("ButtonOpen"), Qt::Key_Escape); },
       true},
      {"Process and options", [](TWindowFixture& f) {
         // Process, a gamma item and a rate item are all tried in the middle of a run. None of
         // them may start a second run inside the first or ask about a reload, and the first must
         // still reach its end.
         f.controller().Settings().AutoUpdate.SetValue(false);
         QTest::mouseClick(f.form->findChild<QPushButton*>("ButtonProcess"), Qt::LeftButton);
         f.form->findChild<QAction*>("MenuGamma3")->trigger();
         f.form->findChild<QAction*>("MenuRate11040")->trigger();
       },
       false},
  };
  const int full = FullNoaaRows();
  // With a height of zero the test for fewer rows could never pass, so a recording that failed to
  // decode is reported here instead of as a fault in every stopping case.
  ASSERT_GT(full, 0);
  for (const auto& c : cases) {
    TWindowFixture f;
    f.form->setFocus();
    bool pressed = false;
    QObject::connect(f.form.get(), &TFormMain::ProgressReported, [&](int percent) {
      // One press per run is wanted, and not at the zero report that comes before any progress.
      // The flag is set before the press, because the press itself may lead to further reports.
      if (pressed || percent == 0) return;
      pressed = true;
      c.press(f);
    });
    f.form->OpenFile(QString::fromStdString(NoaaRecording().string()));
    f.Idle();
    EXPECT_TRUE(pressed) << c.name;
    const int rows = f.controller().Pictures().Main.Height();
    if (c.stops) {
      // Stopping keeps what has been decoded so far. How many rows that is depends on timing, so
      // it is just compared with the full height.
      EXPECT_LT(rows, full) << c.name;
    } else {
      EXPECT_EQ(rows, full) << c.name;
    }
    EXPECT_TRUE(f.modals.seen.empty()) << c.name;  // no nested run asked anything
    EXPECT_EQ(f.Widget<QPushButton>("ButtonOpen")->text(), "Open") << c.name;
  }
}

TEST(MainForm, SaveWritesToTheImageFolder) {
  TDecodedWindow f(NoaaRecording());
  const auto out = f.dir / "out";
  // The tooltip shows the folder with a closing slash, the form in which the image folder setting
  // keeps it.
  EXPECT_EQ(f.Widget<QPushButton>("ButtonSave")->toolTip().toStdString(),
            "Save files to folder: " + out.string() + "/");
  f.Click("ButtonSave");
  // The entire content of the folder is compared, so an extra file would fail as well. The main
  // picture has the bare name and the other three add -a, -b and -c. It stands last because "-"
  // sorts before "." in byte order.
  EXPECT_EQ(FileNamesIn(out),
            (std::vector<std::string>{"noaa.120s-a.jpg", "noaa.120s-b.jpg", "noaa.120s-c.jpg",
                                      "noaa.120s.jpg"}));
  EXPECT_FALSE(f.controller().UnsavedResults());
  EXPECT_TRUE(f.modals.seen.empty());
  // The status strip says what was written, and where.
  const QString status = f.form->StatusStrip().currentMessage();
  // The count and the folder are checked as the start of the message. The names are then looked
  // for one by one, so their order in the message is left free.
  EXPECT_TRUE(status.startsWith(QString::fromStdString("Saved 4 pictures in " + out.string() + ": ")))
      << status.toStdString();
  for (const char* name : {"noaa.120s.jpg", "noaa.120s-a.jpg", "noaa.120s-b.jpg", "noaa.120s-c.jpg"})
    EXPECT_TRUE(status.contains(name)) << name;
  // The second save asks before overwriting the main picture.
  f.Trigger("MenuFileSave");
  EXPECT_EQ(f.modals.Titles(), std::vector<QString>{"Overwrite existing file?"});
}

TEST(MainForm, SaveAsWithEachExtension) {
  // The extension typed by the user decides the format, and the output option just chooses the
  // filter the dialog opens with. "x.bmp" under JPEG output must hold a bitmap, and "x.png" under
  // BMP output must hold a PNG.
  struct TCase {
    const char* name;
    int32_t outputFormat;
    const char* mainFormat;     // "" when refused
    const char* initialFilter;  // the dialog's filter as it opens
  } cases[] = {
      {"x.jpg", ofJPEG, "jpg", "JPEG files (*.jpg)"},
      {"x.bmp", ofJPEG, "bmp", "JPEG files (*.jpg)"},
      {"x.png", ofBMP, "png", "Windows bitmap (*.bmp)"},
      {"x.tif", ofPNG, "", "JPEG files (*.jpg)"},
  };
  for (const auto& c : cases) {
    // A new window for each row, because a successful Save As moves the image folder. The next row
    // would otherwise find that folder proposed instead of "out".
    TDecodedWindow f;
    f.controller().Commands().SetOutputFormat(c.outputFormat);
    const auto other = f.dir / "other";
    std::filesystem::create_directories(other);
    const QString path = QString::fromStdString((other / c.name).string());
    QString filter, proposed;
    // The filter and the proposed name are read before the test selects its own file, since
    // selecting replaces them. What the user would have been offered is checked after the dialog
    // has closed.
    f.modals.handlers.push_back([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      filter = dialog->selectedNameFilter();
      proposed = dialog->selectedFiles().value(0);
      dialog->selectFile(path);
      // QFileDialog::accept is protected, so it is called by name through the meta-object system.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    f.Trigger("MenuFileSaveAs");
    EXPECT_EQ(filter, c.initialFilter) << c.name;
    // The source's stem, in the output folder.
    EXPECT_EQ(QFileInfo(proposed).completeBaseName(), "meteor") << proposed.toStdString();
    EXPECT_EQ(QFileInfo(proposed).absolutePath().toStdString(), (f.dir / "out").string());
    if (*c.mainFormat) {
      // The written bytes are examined, which shows that the picture was encoded in the format of
      // its extension and not just given the name.
      EXPECT_EQ(Signature(other / c.name), c.mainFormat) << c.name;
      EXPECT_EQ(f.modals.seen.size(), 1u) << c.name;
      // A successful save makes the chosen folder the image folder, and the Save button's tooltip
      // follows at once.
      EXPECT_EQ(f.controller().Settings().ImageFolder.Value(), other.string() + "/");
      EXPECT_EQ(f.Widget<QPushButton>("ButtonSave")->toolTip().toStdString(),
                "Save files to folder: " + other.string() + "/");
    } else {
      // The dialog comes first and the refusal second. The ASSERT keeps the read of the second
      // entry within the list if no message appeared.
      ASSERT_EQ(f.modals.seen.size(), 2u) << c.name;
      EXPECT_EQ(f.modals.seen[1].text,
                "Unfortunately, Orbitview does not know how to save a file with the .TIF extension.");
      EXPECT_TRUE(FileNamesIn(other).empty());
    }
  }
}

// Checks three effects of each answer: whether the window closes, whether files are written, and
// whether the results still count as unsaved. No closes and leaves them unsaved, while Yes writes
// them first and clears the mark.
TEST(MainForm, TheClosingQuestion) {
  struct TCase {
    QMessageBox::StandardButton answer;
    bool closes;
    bool saves;
  } cases[] = {{QMessageBox::Cancel, false, false},
               {QMessageBox::No, true, false},
               {QMessageBox::Yes, true, true}};
  for (const auto& c : cases) {
    TDecodedWindow f;
    f.modals.handlers.push_back(TModalWatcher::Answer(c.answer));
    f.Click("ButtonExit");
    EXPECT_EQ(f.modals.Titles(), std::vector<QString>{"Orbitview - unsaved image data"});
    EXPECT_EQ(f.form->isVisible(), !c.closes) << c.answer;
    EXPECT_EQ(FileNamesIn(f.dir / "out").empty(), !c.saves) << c.answer;
    EXPECT_EQ(f.controller().UnsavedResults(), !c.saves) << c.answer;
  }
  // Nothing unsaved: closes without a question.
  TWindowFixture f;
  f.Trigger("MenuFileExit");
  EXPECT_FALSE(f.form->isVisible());
  EXPECT_TRUE(f.modals.seen.empty());
}

// Passes a source and an output name on the command line, with and without the letter "k" that
// keeps the window open. The output name "pass." already ends in its dot, and the extension is
// added to it to give "pass.jpg".
TEST(MainForm, BatchModeInTheWindow) {
  struct TCase {
    const char* keep;  // the option letter, or empty
    bool staysOpen;
  } cases[] = {{"k", true}, {"", false}};
  for (const auto& c : cases) {
    testsupport::TempDir out;
    std::vector<std::string> args = {MeteorRecording().string(), (out / "pass.").string()};
    if (*c.keep) args.push_back(c.keep);
    TWindowFixture f(args);
    // Everything up to the wait below happens before the event loop runs again, so the shorter
    // display time and both connections are in place before the command line starts.
    f.form->SetBatchShowResultsMs(50);
    std::vector<QString> introductions;
    QObject::connect(f.form.get(), &TFormMain::ProgressReported,
                     [&](int) { introductions.push_back(f.form->StatusStrip().currentMessage()); });
    // Stays at -1 until the command line reports its end. The wait ends at any code from 0 up, so
    // an error code also ends it, and the check after it can then tell success from failure.
    int exitCode = -1;
    QObject::connect(f.form.get(), &TFormMain::CommandLineDone, [&](int code) { exitCode = code; });
    // The command line starts from a timer once the window is shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return exitCode >= 0; }, uitest::DecodeWaitMs)) << c.keep;
    EXPECT_EQ(exitCode, 0) << c.keep;
    EXPECT_EQ(FileNamesIn(out.path()), std::vector<std::string>{"pass.jpg"}) << c.keep;
    EXPECT_TRUE(f.controller().BatchMode());
    EXPECT_FALSE(f.controller().UnsavedResults());
    EXPECT_EQ(f.form->isVisible(), c.staysOpen) << c.keep;
    // A batch run takes the pass as northbound: the radio shows it.
    EXPECT_TRUE(f.Widget<QRadioButton>("RadioNorth")->isChecked()) << c.keep;
    // Keeps the read of the first message valid. An empty list would mean that the run reported no
    // progress at all.
    ASSERT_FALSE(introductions.empty());
    EXPECT_EQ(introductions.front(), "Processing - press Esc to stop");
    EXPECT_FALSE(f.form->PictureView().IntroductionVisible());  // not over the picture
    EXPECT_TRUE(f.modals.seen.empty());
    EXPECT_EQ(f.form->ApplicationTitle(), "Orbitview - Quillmoor's weather satellite decoder");
  }
}

// A source and the option letter "n", but no output name: the file is decoded as northbound and
// stays on show. That makes it no batch run, so the results remain unsaved and the file enters the
// recent list.
TEST(MainForm, OneArgumentOpensTheFileAndSavesNothing) {
  TWindowFixture f({MeteorRecording().string(), "n"});
  int exitCode = -1;
  QObject::connect(f.form.get(), &TFormMain::CommandLineDone, [&](int code) { exitCode = code; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return exitCode >= 0; }, uitest::DecodeWaitMs));
  EXPECT_TRUE(f.form->isVisible());
  EXPECT_FALSE(f.controller().Pictures().Main.Empty());
  EXPECT_TRUE(f.Widget<QRadioButton>("RadioNorth")->isChecked());
  EXPECT_FALSE(f.controller().BatchMode());
  EXPECT_TRUE(f.controller().UnsavedResults());
  EXPECT_EQ(SplitRecentFiles(f.controller().Settings().RecentFiles.Value()),
            std::vector<std::string>{MeteorRecording().string()});
}

TEST(MainForm, GeometryIsRestoredAndSaved) {
  TWindowFixture f;
  // The normal bounds are set before maximising, so two things are there to be stored: the state
  // and the size to return to.
  f.form->SetFormBounds(50, 60, 800, 600);
  f.form->showMaximized();
  f.Start();  // destroys the first window (which writes its geometry) and starts again
  EXPECT_EQ(f.form->FormState(), 2);
  f.form->showNormal();
  // Leaving the maximised state brings back 800 by 600, which shows that the normal size was
  // stored and not the size of the maximised window.
  EXPECT_EQ(f.form->size(), QSize(800, 600));
  // A stored size below the smallest one grows to it.
  f.form->SetFormBounds(0, 0, 100, 100);
  // A request for 100 by 100 is raised to the window's minimum, and the two checks after it make
  // sure that this minimum is not below the declared constants.
  EXPECT_EQ(f.form->size(), f.form->minimumSize());
  EXPECT_GE(f.form->minimumWidth(), TFormMain::MinimumWidth);
  EXPECT_GE(f.form->minimumHeight(), TFormMain::MinimumHeight);
}

TEST(MainForm, RecentFilesList) {
  // A file opened again moves to the front instead of appearing twice. With a limit of 3, as in
  // the next check, opening "/d" pushes out "/c", the last entry.
  EXPECT_EQ(RecentFilesAfterOpening({"/a", "/b", "/c"}, "/b", 8),
            (std::vector<std::string>{"/b", "/a", "/c"}));
  EXPECT_EQ(RecentFilesAfterOpening({"/a", "/b", "/c"}, "/d", 3),
            (std::vector<std::string>{"/d", "/a", "/b"}));
  // Joining and splitting must give back the same list, even with a space inside a path, because
  // the list is kept as a single settings value.
  EXPECT_EQ(SplitRecentFiles(JoinRecentFiles({"/x y/a.wav", "/b.png"})),
            (std::vector<std::string>{"/x y/a.wav", "/b.png"}));
  EXPECT_TRUE(SplitRecentFiles("").empty());

  TWindowFixture f;
  auto* recent = f.form->findChild<QMenu*>("MenuRecentFiles");
  ASSERT_NE(recent, nullptr);
  EXPECT_FALSE(recent->isEnabled());
  f.form->OpenFile(QString::fromStdString(MeteorRecording().string()));
  f.Idle();
  ASSERT_EQ(recent->actions().size(), 1);
  // The number serves as the access key and just the file name is shown, without its folder.
  EXPECT_EQ(recent->actions()[0]->text(), "&1 meteor.wav");
  f.Start();  // kept in the settings
  // The new window has a menu of its own, so the earlier pointer must not be used after Start.
  recent = f.form->findChild<QMenu*>("MenuRecentFiles");
  ASSERT_EQ(recent->actions().size(), 1);
  // Choosing it opens the file again.
  recent->actions()[0]->trigger();
  f.Idle();
  EXPECT_FALSE(f.controller().Pictures().Main.Empty());
}

TEST(MainForm, DroppedFileOpensAsFromTheDialog) {
  TWindowFixture f;
  QMimeData data;
  // The events are built by hand and sent straight to the window, with no real drag. The MIME data
  // lives on the test's stack and has to outlast both events, which merely point to it.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(MeteorRecording().string()))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.form.get(), &drop);
  // The decode may go on after the drop event has been handled, so the test waits for a picture
  // instead of expecting one at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f.controller().Pictures().Main.Empty(); }, uitest::DecodeWaitMs));
  EXPECT_EQ(f.controller().Source().FileName, MeteorRecording().string());

  QMimeData text;
  // A text file is turned away when the drag enters. The refusal has to come at this point, since
  // it is what tells the user that dropping here will do nothing.
  text.setUrls({QUrl::fromLocalFile("/tmp/notes.txt")});
  QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.form.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST(MainForm, HelpTopicsForEveryContext) {
  TWindowFixture f;
  // F1 on a control opens its topic; the window's own topic elsewhere.
  struct TCase {
    const char* widget;
    int context;
  } cases[] = {{"ButtonOpen", 70}, {"RadioSouth", 270}, {"ButtonExit", 10}};
  for (const auto& c : cases) {
    auto* widget = f.Widget<QWidget>(c.widget);
    // The focus is set first so that F1 arrives as it would from a user working with that control.
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_F1);
    ASSERT_NE(f.form->HelpWindow(), nullptr) << c.widget;
    EXPECT_EQ(f.form->HelpWindow()->ShownContext(), c.context) << c.widget;
  }
  // The diagnostics panel's Close button.
  f.Trigger("MenuViewDiagnostics");
  auto* panel = f.form->findChild<TDiagnosticsPanel*>();
  ASSERT_NE(panel, nullptr);
  panel->CloseButton()->setFocus();
  QTest::keyClick(panel->CloseButton(), Qt::Key_F1);
  EXPECT_EQ(f.form->HelpWindow()->ShownContext(), 190);
  // The help window is fetched once and used for the rest of the test: the menu commands below
  // must steer this same window rather than open another.
  THelpWindow& help = *f.form->HelpWindow();
  for (int context : {10, 70, 190, 195, 270, 340}) {
    EXPECT_TRUE(help.ShowContext(context)) << context;
    EXPECT_FALSE(help.Browser().toPlainText().isEmpty()) << context;
  }
  // An unknown context is reported through the return value, so callers can tell that there was no
  // topic to show.
  EXPECT_FALSE(help.ShowContext(9999));
  f.Trigger("MenuHelpIndex");
  EXPECT_EQ(help.Navigation().currentIndex(), 1);
  // Typing into the filter and pressing Return opens the matching topic. "stop" leads to 70, the
  // topic of the Open button, which is also the Stop button during a run.
  QTest::keyClicks(&help.IndexFilter(), "stop");
  QTest::keyClick(&help.IndexFilter(), Qt::Key_Return);
  EXPECT_EQ(help.ShownContext(), 70);
  f.Trigger("MenuHelpFaqs");
  EXPECT_EQ(help.ShownContext(), 340);
  f.Trigger("MenuHelpContents");
  EXPECT_EQ(help.Navigation().currentIndex(), 0);
  // Every topic has a title and can be found in the index.
  for (const THelpTopic& topic : help.Topics()) {
    EXPECT_FALSE(topic.Title.isEmpty()) << topic.Context;
    EXPECT_FALSE(topic.Keywords.isEmpty()) << topic.Context;
  }
}

// Works out where a picture pixel should lie in the viewport and asks the view to map that point
// back. The two must agree for every combination of zoom and scroll position whose point can be
// seen.
TEST(MainForm, PicturePixelsUnderTheMouseFollowZoomAndScroll) {
  TDecodedWindow f(NoaaRecording());
  TPictureView& view = f.form->PictureView();
  f.form->Tabs().setCurrentIndex(0);
  const QImage& picture = view.Picture();
  ASSERT_FALSE(picture.isNull());
  struct TCase {
    double zoom;
    QPoint scroll;
  } cases[] = {{1.0, {0, 0}}, {2.0, {37, 11}}, {0.5, {0, 0}}, {3.0, {400, 300}}};
  for (const auto& c : cases) {
    view.SetZoom(c.zoom);
    view.horizontalScrollBar()->setValue(c.scroll.x());
    view.verticalScrollBar()->setValue(c.scroll.y());
    // The corner of the picture widget in viewport coordinates. It turns negative as the view
    // scrolls: with the bars at 37 and 11 it lies at (-37, -11).
    const QPoint origin = view.widget()->mapTo(view.viewport(), QPoint(0, 0));
    for (const QPoint pixel : {QPoint(0, 0), QPoint(100, 40), QPoint(250, 120)}) {
      // Aims at the middle of the enlarged pixel, away from its edges where rounding could pick a
      // neighbour. At zoom 2 scrolled to (37, 11), pixel (100, 40) becomes (201, 81) in the
      // picture and (164, 70) in the viewport.
      const QPoint at = origin + QPoint(int(pixel.x() * c.zoom + c.zoom / 2),
                                        int(pixel.y() * c.zoom + c.zoom / 2));
      // Points scrolled out of sight are passed over, because the mouse could never be there. At
      // zoom 3, scrolled to the right, pixel (0, 0) lies left of the viewport.
      if (!view.viewport()->rect().contains(at)) continue;
      const auto mapped = view.PicturePixelAt(at);
      ASSERT_TRUE(mapped.has_value()) << c.zoom;
      EXPECT_EQ(*mapped, pixel) << c.zoom << " " << pixel.x() << "," << pixel.y();
    }
  }
  // Off the picture nothing is mapped.
  view.SetZoom(0.1);
  // At a tenth of its size the picture no longer reaches the lower right corner of the viewport,
  // so the mapping has to come back empty instead of giving a pixel outside the picture.
  EXPECT_FALSE(view.PicturePixelAt(QPoint(view.viewport()->width() - 1, view.viewport()->height() - 1)));
  // Ctrl and the wheel zoom by steps; the wheel alone scrolls.
  view.SetZoom(1.0);
  // Sends a wheel event to the viewport, where a real one would arrive. A delta of 120 is one
  // notch of an ordinary wheel, and the sign gives the direction.
  auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
    QWheelEvent event(QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
  };
  wheel(Qt::ControlModifier, 120);
  EXPECT_GT(view.Zoom(), 1.0);
  // Two notches back after one forward must end below the starting zoom of 1.0, which shows that
  // the steps add up in both directions.
  wheel(Qt::ControlModifier, -240);
  EXPECT_LT(view.Zoom(), 1.0);
  const double zoom = view.Zoom();
  wheel(Qt::NoModifier, -120);
  // Exact equality is right here: the plain wheel must not touch the zoom at all, so there is no
  // rounding to allow for.
  EXPECT_EQ(view.Zoom(), zoom);
  // Fitting never enlarges and shows all of it.
  view.ZoomToFit();
  EXPECT_LE(view.Zoom(), 1.0);
  // Measured against the largest viewport, the one without scroll bars, since a picture that fits
  // needs none.
  EXPECT_LE(view.widget()->width(), view.maximumViewportSize().width());
  EXPECT_LE(view.widget()->height(), view.maximumViewportSize().height());
}

TEST(MainForm, FirstViewIsAtTheLeftEdgeOncePerFile) {
  TDecodedWindow f(NoaaRecording());
  TPictureView& view = f.form->PictureView();
  QScrollBar* bar = view.horizontalScrollBar();  // the pass is wider than the window
  // If everything fitted into the window, the bar would stand at 0 anyway and the checks on the
  // first position would prove nothing.
  ASSERT_GT(bar->maximum(), 0);
  // The lines begin at the left edge; top to bottom the view is centred.
  EXPECT_EQ(bar->value(), 0);
  QScrollBar* vertical = view.verticalScrollBar();
  EXPECT_EQ(vertical->value(), vertical->maximum() / 2);
  // Any place other than the initial one would do. Coming back to 0 after the gamma change would
  // mean that the picture was treated as a newly opened file.
  bar->setValue(7);
  f.Trigger("MenuGamma3");  // a re-run keeps the position
  EXPECT_EQ(bar->value(), 7);
}

// The lightness of a point of a widget as painted.
int Lightness(const QImage& painted, QPoint at) { return QColor(painted.pixel(at)).lightness(); }

// On every tab after a decode the horizontal bar's range is the shown
// picture's width beyond the viewport and its thumb, at the left end, is
// drawn darker than the track beside it: the view at the left edge never
// looks scrolled to the right.
TEST(MainForm, ScrollBarsShowTheLeftEdgeOnEveryTab) {
  TDecodedWindow f(NoaaRecording());
  TPictureView& view = f.form->PictureView();
  QScrollBar* bar = view.horizontalScrollBar();
  ASSERT_EQ(f.form->Tabs().count(), 4);
  EXPECT_EQ(f.form->CurrentTab(), 3);  // false colour first
  for (int tab = 3; tab >= 0; --tab) {
    f.form->Tabs().setCurrentIndex(tab);
    // Lets the layout settle after the change of tab, so that the bar's range and the painted
    // thumb belong to this tab's picture.
    QApplication::processEvents();
    const int pictureWidth = int(std::lround(view.Picture().width() * view.Zoom()));
    const int viewportWidth = view.viewport()->width();
    ASSERT_GT(pictureWidth, viewportWidth) << tab;
    EXPECT_EQ(bar->minimum(), 0) << tab;
    // Range and page step together cover the picture: 2000 pixels in a viewport of 800 give a
    // maximum of 1200 and a page step of 800.
    EXPECT_EQ(bar->maximum(), pictureWidth - viewportWidth) << tab;
    EXPECT_EQ(bar->pageStep(), viewportWidth) << tab;
    EXPECT_EQ(bar->value(), 0) << tab;
    EXPECT_EQ(view.widget()->mapTo(view.viewport(), QPoint(0, 0)).x(), 0) << tab;

    const QImage painted = bar->grab().toImage();
    // Estimates where the thumb ends from the share of the picture in view. With a bar 800 wide, a
    // maximum of 1200 and a page step of 800, that is 800 * 800 / 2000 = 320. The samples below
    // are then taken at 160 for the thumb and at 560 for the track.
    const int thumbEnd = bar->width() * bar->pageStep() / (bar->maximum() + bar->pageStep());
    const int middle = painted.height() / 2;
    const int thumb = Lightness(painted, QPoint(thumbEnd / 2, middle));
    const int track = Lightness(painted, QPoint((thumbEnd + bar->width()) / 2, middle));
    // Lightness runs from 0 to 255. The margin of 40 asks for a difference the eye can see, so a
    // thumb just slightly darker than its track fails.
    EXPECT_LT(thumb + 40, track) << tab << ": thumb " << thumb << ", track " << track;
  }
}

}  // namespace

namespace {

// An overlay as the tracker's file gives it: grid pixels (13) on every
// tenth row, the picture's width.
void GiveOverlay(TProcessingController& c, int width, int height) {
  // A reference to the controller's own overlay bitmap, filled in place. Nothing is shown from it
  // until ComposeOverlays has drawn it into the overlay pictures, so that call has to come last.
  TExtBitmap& overlay = c.Overlay().Bitmap;
  overlay.SetSize(width, height);
  for (int y = 0; y < height; y += 10) std::fill_n(overlay.ScanLine(y), width, uint8_t(13));
  c.ComposeOverlays();
}

TEST(MainForm, OverlayControlsFollowTheTabAndMoveTheOverlay) {
  // Meteor: the main tab shows the overlay.
  {
    // The block ends this window before the NOAA part opens its own.
    TDecodedWindow f;
    auto& c = f.controller();
    GiveOverlay(c, c.Pictures().Main.Width(), c.Pictures().Main.Height() + 400);
    ASSERT_FALSE(c.Pictures().MainOverlay.Empty());
    // The tab was filled before there was an overlay, so it is shown again to pick up the composed
    // picture and the controls.
    f.form->ShowTab(0);
    auto* check = f.Widget<QCheckBox>("CheckOverlay");
    EXPECT_TRUE(check->isVisible());
    EXPECT_TRUE(f.Widget<QToolButton>("ButtonOverlayUp")->isVisible());
    EXPECT_EQ(f.form->ShownPicture(), &c.Pictures().MainOverlay);

    QTest::mouseClick(check, Qt::LeftButton);  // untick: the plain picture
    EXPECT_EQ(f.form->ShownPicture(), &c.Pictures().Main);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(f.form->ShownPicture(), &c.Pictures().MainOverlay);

    // A position step moves the overlay by a row and shows it again.
    const int vertical = c.Overlay().Offsets.Vertical;
    // A deep copy, so that the comparison after the step is with the old pixels even if the view's
    // image is changed in place.
    const QImage before = f.form->PictureView().Picture().copy();
    QTest::mouseClick(f.Widget<QToolButton>("ButtonOverlayUp"), Qt::LeftButton);
    EXPECT_EQ(c.Overlay().Offsets.Vertical, vertical + 1);
    EXPECT_NE(f.form->PictureView().Picture(), before);
    EXPECT_EQ(f.Widget<QToolButton>("ButtonOverlayMinuteUp")->toolTip(), "Overlay minute up");
    EXPECT_EQ(f.Widget<QToolButton>("ButtonOverlayReset")->toolTip(), "Overlay reset");
  }
  // NOAA: the main tab is plain, channel B and false colour carry it;
  // channel A never does.
  {
    TDecodedWindow f(NoaaRecording());
    auto& c = f.controller();
    GiveOverlay(c, c.Pictures().ChannelB.Width(), c.Pictures().ChannelB.Height() + 400);
    // The pointers tell the plain pictures from those with the overlay drawn in. The controls have
    // to be visible on exactly the tabs that show an overlay picture.
    struct TCase {
      int tab;
      const TExtBitmap* shown;
      bool controls;
    } cases[] = {{0, &c.Pictures().Main, false},
                 {1, &c.Pictures().ChannelA, false},
                 {2, &c.Pictures().ChannelBOverlay, true},
                 {3, &c.Pictures().FalseColourOverlay, true}};
    for (const auto& k : cases) {
      f.form->Tabs().setCurrentIndex(k.tab);
      // A tab widget signals a change of index only when the index really changes, so the picture
      // is also asked for directly.
      f.form->ShowTab(k.tab);
      EXPECT_EQ(f.form->ShownPicture(), k.shown) << k.tab;
      EXPECT_EQ(f.Widget<QCheckBox>("CheckOverlay")->isVisible(), k.controls) << k.tab;
    }
  }
}

}  // namespace

namespace {

// The exit button cannot close the window in the middle of a run: it stops the run, and the
// closing follows once that has ended. The answer No is queued before the run starts, because the
// question appears before OpenFile and Idle are through.
TEST(MainForm, ExitDuringARunStopsItAndThenAsksAboutTheResults) {
  TWindowFixture f;
  bool pressed = false;
  QObject::connect(f.form.get(), &TFormMain::ProgressReported, [&](int percent) {
    // Late enough for a picture of the lines decoded so far.
    if (pressed || percent < 50) return;
    pressed = true;
    QTest::mouseClick(f.form->findChild<QPushButton*>("ButtonExit"), Qt::LeftButton);
    EXPECT_TRUE(f.form->isVisible());  // not while the run is going
  });
  f.modals.handlers.push_back(TModalWatcher::Answer(QMessageBox::No));
  f.form->OpenFile(QString::fromStdString(NoaaRecording().string()));
  f.Idle();
  EXPECT_TRUE(pressed);
  // The two bounds together show a run that was cut short but still left a picture. Without rows
  // there would be nothing unsaved to ask about.
  EXPECT_LT(f.controller().Pictures().Main.Height(), FullNoaaRows());
  EXPECT_GT(f.controller().Pictures().Main.Height(), 0);
  EXPECT_FALSE(f.form->isVisible());
  // The stopped run's pictures were unsaved: the closing question came first.
  EXPECT_EQ(f.modals.Titles(), std::vector<QString>{"Orbitview - unsaved image data"});
}

}  // namespace

namespace {

// At the smallest window size the controls of the strip keep the widths
// their captions need and overlap nowhere, in its two fullest states: after
// a run, with the overlay controls, the Process button (automatic update
// off) and both readouts in use; during a run, with the progress display.
TEST(MainForm, StripFitsTheSmallestWindowUnclipped) {
  TWindowFixture f;
  // Asked for less, the window keeps its minimum.
  f.form->resize(100, 100);
  QApplication::processEvents();
  EXPECT_EQ(f.form->size(), f.form->minimumSize());
  auto* strip = f.Widget<QWidget>("ControlStrip");
  auto* process = f.Widget<QPushButton>("ButtonProcess");
  // Both states are set up by hand instead of through a decode, so the strip can be filled to the
  // full at once. The second one undoes the first, as the same window is used for both.
  struct TCase {
    const char* name;
    std::function<void()> set;
  } cases[] = {
      {"after a run",
       [&] {
         f.form->SetOverlayControlsVisible(true);
         process->show();
         f.form->TemperatureReadout().setText("-100°C");
         f.form->SnrReadout().setText("SNR = 58 dB");
       }},
      {"during a run", [&] {
         f.form->SetOverlayControlsVisible(false);
         process->hide();
         f.form->ProgressShown("Processing wave file", 42);
       }},
  };
  for (const auto& c : cases) {
    c.set();
    // Showing, hiding and new texts just ask for a new layout. It has to be carried out before any
    // width or position is read.
    QApplication::processEvents();
    // A layout that needs more width than it has squeezes or cuts its controls, so the hint is
    // compared with the real width for the strip and for the window as a whole.
    EXPECT_LE(strip->minimumSizeHint().width(), strip->width()) << c.name;
    EXPECT_LE(f.form->minimumSizeHint().width(), f.form->width()) << c.name;
    EXPECT_LE(f.form->minimumSizeHint().height(), f.form->height()) << c.name;
    std::vector<std::pair<QWidget*, QRect>> placed;
    for (QWidget* w : strip->findChildren<QWidget*>()) {
      // Hidden controls take no room in this state, and children without a name are not the
      // window's own named controls.
      if (!w->isVisible() || w->objectName().isEmpty()) continue;
      const std::string name = c.name + std::string(" ") + w->objectName().toStdString();
      // Positions are converted to the strip's coordinates because some controls sit inside a
      // group. Their own coordinates count from the group's corner and could not be compared.
      const QRect inStrip(w->mapTo(strip, QPoint(0, 0)), w->size());
      EXPECT_TRUE(strip->rect().contains(inStrip)) << name;
      // Each caption fits its control.
      QString text;
      // A control that is neither button, label nor group keeps the empty text, which needs no
      // width and so passes the check below.
      if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
      if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
      if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
      EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(text)) << name;
      // No control lies over another (a group's own buttons lie in it).
      for (const auto& [other, at] : placed) {
        // The list holds just the controls met earlier in this state, so each pair is compared
        // once. Radio buttons inside their group box would overlap it by design and are left out.
        if (other->isAncestorOf(w) || w->isAncestorOf(other)) continue;
        EXPECT_FALSE(at.intersects(inStrip)) << name << " over " << other->objectName().toStdString();
      }
      placed.emplace_back(w, inStrip);
    }
  }
}

}  // namespace

namespace {

// Within each menu an access key leads to one item only.
TEST(MainForm, AccessKeysAreUniqueInEachMenu) {
  TWindowFixture f;
  for (const QAction* top : f.form->menuBar()->actions()) {
    // The map starts anew for each menu, since the same letter may be used again in another.
    // Entries inside submenus are not looked at here.
    std::map<QChar, QString> keys;
    for (const QAction* item : top->menu()->actions()) {
      const QString text = item->text();
      const qsizetype amp = text.indexOf('&');
      // Captions without an ampersand have no access key, and one at the very end has no letter
      // after it; both are skipped.
      if (amp < 0 || amp + 1 >= text.size()) continue;
      // Access keys do not depend on case, so "Save &As..." and a caption with "&a" would collide.
      // Lower case makes them equal in the map.
      const QChar key = text[amp + 1].toLower();
      EXPECT_FALSE(keys.count(key)) << top->text().toStdString() << ": " << text.toStdString()
                                    << " and " << keys[key].toStdString();
      keys[key] = text;
    }
  }
}

}  // namespace

namespace {

// The Open dialog offers every format that decodes, and all files.
TEST(MainForm, OpenDialogListsEveryFormatThatDecodes) {
  TWindowFixture f;
  QStringList filters;
  // Reads what the dialog offers and then rejects it, so the test ends without opening a file.
  f.modals.handlers.push_back([&](QWidget* w) {
    if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
      filters = dialog->nameFilters();
      dialog->reject();
    }
  });
  f.Trigger("MenuFileOpen");
  // Two filters are expected, the known formats together in the first and all files in the second.
  // The ASSERT also keeps the indexed reads below within the list.
  ASSERT_EQ(filters.size(), 2) << filters.join(" | ").toStdString();
  for (const char* pattern : {"*.wav", "*.flac", "*.ogg", "*.mp3", "*.bmp", "*.jpg", "*.png"})
    EXPECT_TRUE(filters[0].contains(pattern)) << pattern << " in " << filters[0].toStdString();
  EXPECT_EQ(filters[1], "All files (*)");
}

// Opening with unsaved pictures asks Yes, No or Cancel; Cancel keeps them and
// opens nothing.
TEST(MainForm, CancelAtTheUnsavedQuestionOpensNothing) {
  TDecodedWindow f;
  QString buttons;
  f.modals.handlers.push_back([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    // Ampersands are removed because the platform's style may put access keys into the button
    // texts.
    for (QAbstractButton* button : box->buttons()) buttons += button->text().remove('&') + " ";
    box->button(QMessageBox::Cancel)->click();
  });
  f.Click("ButtonOpen");
  // A single title means that Cancel ended the command at the question; going on would have
  // brought up the Open dialog as a second entry.
  EXPECT_EQ(f.modals.Titles(), std::vector<QString>{"Unsaved image?"});  // no Open dialog
  EXPECT_TRUE(buttons.contains("Cancel")) << buttons.toStdString();
  EXPECT_TRUE(f.controller().UnsavedResults());
  EXPECT_FALSE(f.controller().Pictures().Main.Empty());
}

// Every question the window asks can be declined with Cancel, which is also
// what Esc and closing the box give; the pictures shown stay.
TEST(MainForm, EveryQuestionOffersCancel) {
  // Pairs each question with the shortest way to bring it up from a window that holds unsaved
  // results. For overwriting, the first save writes the file quietly and the second one finds it
  // there.
  struct TCase {
    const char* title;
    std::function<void(TWindowFixture&)> ask;
  } cases[] = {
      {"Orbitview cannot determine satellite type",
       [](TWindowFixture& f) {
         f.form->OpenFile(QString::fromStdString(testsupport::NoiseRecording().string()));
         f.Idle();
       }},
      {"Orbitview - reload required", [](TWindowFixture& f) { f.Trigger("MenuRate11030"); }},
      {"Unsaved image?", [](TWindowFixture& f) { f.Click("ButtonOpen"); }},
      {"Orbitview - unsaved image data", [](TWindowFixture& f) { f.Click("ButtonExit"); }},
      {"Overwrite existing file?",
       [](TWindowFixture& f) {
         f.Click("ButtonSave");
         f.Click("ButtonSave");
       }},
  };
  for (const auto& c : cases) {
    TDecodedWindow f;
    const QImage shown = uitest::ShownImage(*f.form);
    QMessageBox::StandardButtons offered;
    bool escapeCancels = false;
    f.modals.handlers.push_back([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      offered = box->standardButtons();
      // The test for null comes first, since a box with neither an escape button nor a Cancel
      // button would otherwise compare null with null and seem to pass.
      escapeCancels = box->escapeButton() && box->escapeButton() == box->button(QMessageBox::Cancel);
      // Answers the way Esc would. Without an escape button the box is rejected instead, so the
      // test goes on and fails on its checks rather than hanging in an open box.
      box->escapeButton() ? box->escapeButton()->click() : box->reject();
    });
    c.ask(f);
    EXPECT_EQ(f.modals.Titles(), std::vector<QString>{c.title});
    EXPECT_TRUE(offered.testFlag(QMessageBox::Cancel)) << c.title;
    EXPECT_TRUE(escapeCancels) << c.title;
    EXPECT_TRUE(f.form->isVisible()) << c.title;
    // The image from before the question is compared with the one after it, so a question that
    // clears or replaces the picture before the answer is known would fail.
    EXPECT_EQ(uitest::ShownImage(*f.form), shown) << c.title;
  }
}

}  // namespace
