#include "ui/MainForm.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QMimeData>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

#include "controller/CommandLine.h"
#include "controller/ConsoleFrontEnd.h"
#include "signal/SoundFiles.h"
#include "ui/HelpWindow.h"
#include "ui/MainFormDialogs.h"
#include "ui/PictureImage.h"
#include "ui/PictureView.h"
#include "ui/ProgramIcon.h"

namespace {

constexpr const char* IntroductionText =
    "Please use the file, open menu (or the Open button) to open a satellite wave file.";
constexpr const char* SaveFilterJpeg = "JPEG files (*.jpg)";
constexpr const char* SaveFilterBmp = "Windows bitmap (*.bmp)";


// The std::string side is UTF-8: fromStdString decodes it here and toStdString encodes it on the
// way back.
QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Puts the opened file first and keeps the others in their order, without a second copy of that
// file and without empty names. With {a, b, c}, file b and kept 3 the result is {b, a, c}; with
// kept 2 it is {b, a}. Names are compared exactly, so two spellings of one path count as two
// files.
std::vector<std::string> RecentFilesAfterOpening(const std::vector<std::string>& recent,
                                                 const std::string& fileName, int kept) {
  std::vector<std::string> result{fileName};
  for (const std::string& file : recent)
    if (file != fileName && !file.empty() && int(result.size()) < kept) result.push_back(file);
  // The loop stops adding at the limit, so this cuts only when kept is below 1, where the opened
  // file alone is already too many. The max keeps a negative limit from turning into a huge
  // size_t.
  if (int(result.size()) > kept) result.resize(size_t(std::max(kept, 0)));
  return result;
}

// Takes one name per line and skips empty lines: "a\n\nb" gives {a, b}, and an empty text gives an
// empty list.
std::vector<std::string> SplitRecentFiles(const std::string& text) {
  std::vector<std::string> files;
  size_t start = 0;
  while (start <= text.size()) {
    // A missing newline gives npos, the largest size_t, which the min turns into the text's
    // length, so the last name needs no newline after it. The next start then lies past the length
    // and ends the loop.
    const size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) files.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return files;
}

// The reverse of SplitRecentFiles. The newline is the only separator and is not escaped, so a name
// must not contain one.
std::string JoinRecentFiles(const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& file : files) {
    // The newline goes between names only; there is none before the first or after the last.
    if (!text.empty()) text += '\n';
    text += file;
  }
  return text;
}

TFormMain::TFormMain(TSettingsStore& store, TControllerPaths paths, const TCommandLine& line,
                     const TRunOptionsEdits& longOptions,
                     QWidget* parent)
    : QMainWindow(parent) {
  setObjectName("FormMain");
  setWindowIcon(OrbitviewIcon());
  setWindowTitle(InitialCaption);
  FCaption = InitialCaption;
  FTitle = StartTitle;
  setMinimumSize(MinimumWidth, MinimumHeight);
  resize(DesignWidth, DesignHeight);
  move(DesignLeft, DesignTop);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  setProperty(HelpContextProperty, HelpWindowContext);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);

  FPictureArea = new QStackedWidget;
  auto* picturePage = new QWidget;
  auto* pictureLayout = new QVBoxLayout(picturePage);
  pictureLayout->setContentsMargins(0, 0, 0, 0);
  pictureLayout->setSpacing(0);
  FTabs = new QTabBar;
  FTabs->setObjectName("PictureTabs");
  FTabs->setExpanding(false);
  FTabs->setDrawBase(true);
  FTabs->addTab(MainTabCaption);
  FTabs->setFocusPolicy(Qt::NoFocus);
  FPictureView = new TPictureView;
  FPictureView->setObjectName("PictureView");
  FPictureView->setFocusPolicy(Qt::NoFocus);
  FPictureView->SetIntroduction(IntroductionText);
  pictureLayout->addWidget(FTabs);
  pictureLayout->addWidget(FPictureView, 1);
  FPictureArea->addWidget(picturePage);
  layout->addWidget(FPictureArea, 1);

  auto* strip = new QWidget;
  strip->setObjectName("ControlStrip");
  CreateStrip(strip);
  layout->addWidget(strip);
  setCentralWidget(central);

  auto* status = new QStatusBar;
  status->setObjectName("StatusStrip");
  status->setSizeGripEnabled(true);
  setStatusBar(status);

  FWorker = std::make_unique<TWorkerFrontEnd>(*this);
  FController = std::make_unique<TProcessingController>(*FWorker, store, std::move(paths),
                                                        font().family().toStdString());
  FController->SetCaptionCanvasProvider(&FCaptions);
  FController->SetProgramRun(line, longOptions);
  // The geometry lives under the program's key beside the other settings.
  FFormInfo = std::make_unique<TRegistryFormInfo>(
      store, FController->Settings().SourceFolder.KeyPath(), *this);
  FDialogs = std::make_unique<TMainFormDialogs>(*this);
  CreateMenus();
  CreateViewShortcuts();
  FixMinimumSize();
  SyncMenus();
  UpdateSaveHint();
  SetOverlayControlsVisible(false);

  connect(FTabs, &QTabBar::currentChanged, this, &TFormMain::ShowTab);
  // The readouts read the controller's pictures: not while a command runs.
  connect(FPictureView, &TPictureView::PictureMouseMoved, this, [this](int x, int y) {
    if (!Busy()) FDialogs->PictureMouseMoved(x, y);
  });
  connect(FPictureView, &TPictureView::PictureMouseLeft, this, [this] {
    if (!Busy()) FDialogs->PictureMouseLeft();
  });

  FCommandLineTimer.setSingleShot(true);
  FCommandLineTimer.setInterval(CommandLineDelayMs);
  connect(&FCommandLineTimer, &QTimer::timeout, this, &TFormMain::RunCommandLine);
  if (line.Form != TCommandLineForm::None) FCommandLineTimer.start();
}

TFormMain::~TFormMain() {
  // A command still running ends first (a run stops after its block).
  FController->RequestStop();
  FWorker->Shutdown();
  // Geometry and settings are written into the store here; the caller
  // flushes it after the window is gone.
  FFormInfo.reset();
  FHelp.reset();
  FDialogs.reset();
  FController.reset();
}

void TFormMain::CreateStrip(QWidget* strip) {
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);

  FOpenButton = new QPushButton("Open");
  FOpenButton->setObjectName("ButtonOpen");
  FOpenButton->setDefault(true);
  FOpenButton->setProperty(HelpContextProperty, HelpOpenContext);
  FOpenButton->installEventFilter(this);
  connect(FOpenButton, &QPushButton::clicked, this, &TFormMain::OpenCommand);

  FDirection = new QGroupBox(" Direction, towards ");
  FDirection->setObjectName("GroupDirection");
  FDirection->setProperty(HelpContextProperty, HelpDirectionContext);
  auto* directionLayout = new QHBoxLayout(FDirection);
  directionLayout->setContentsMargins(8, 2, 8, 2);
  FSouth = new QRadioButton("South");
  FSouth->setObjectName("RadioSouth");
  FNorth = new QRadioButton("North");
  FNorth->setObjectName("RadioNorth");
  FSouth->setChecked(true);
  directionLayout->addWidget(FSouth);
  directionLayout->addWidget(FNorth);
  connect(FSouth, &QRadioButton::clicked, this,
          [this] { Command([this] { FController->Commands().SetNorthbound(false); }); });
  connect(FNorth, &QRadioButton::clicked, this,
          [this] { Command([this] { FController->Commands().SetNorthbound(true); }); });

  FTemperatureReadout = new QLabel;
  FTemperatureReadout->setObjectName("LabelTemperature");
  FTemperatureReadout->setToolTip("Apparent temperature - click to change units");
  FTemperatureReadout->installEventFilter(this);

  FProcessButton = new QPushButton("Process");
  FProcessButton->setObjectName("ButtonProcess");
  FProcessButton->hide();
  connect(FProcessButton, &QPushButton::clicked, this, &TFormMain::ProcessCommand);

  // Progress text over the bar, the SNR readout beside them.
  auto* progress = new QWidget;
  auto* progressLayout = new QVBoxLayout(progress);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  progressLayout->setSpacing(2);
  FProgressText = new QLabel;
  FProgressText->setObjectName("LabelProgress");
  FProgressText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FProgressText->setMinimumWidth(FProgressText->fontMetrics().horizontalAdvance("Processing wave file") + 8);
  FProgressBar = new QProgressBar;
  FProgressBar->setObjectName("ProgressBar");
  FProgressBar->setRange(0, 100);
  FProgressBar->setTextVisible(false);
  FProgressBar->setMaximumHeight(FProgressText->sizeHint().height());
  FProgressBar->hide();
  FProgressText->hide();
  progressLayout->addWidget(FProgressText);
  progressLayout->addWidget(FProgressBar);
  FSnrReadout = new QLabel;
  FSnrReadout->setObjectName("LabelSnr");

  FOverlayCheck = new QCheckBox("Overlay");
  FOverlayCheck->setObjectName("CheckOverlay");
  FOverlayCheck->setLayoutDirection(Qt::RightToLeft);  // text on the left
  FOverlayCheck->setChecked(true);
  FOverlayCheck->setToolTip("Show or hide the overlay");
  connect(FOverlayCheck, &QCheckBox::clicked, this, [this](bool on) { ShowOverlay(on); });
  // The arrows carry no hints; the other three do.
  const struct {
    const char* name;
    Qt::ArrowType arrow;
    const char* glyph;
    const char* hint;
    void (*step)(TProcessingController&);
  } overlayButtons[] = {
      {"ButtonOverlayUp", Qt::UpArrow, "", "", [](TProcessingController& c) { c.StepOverlay(osUp); }},
      {"ButtonOverlayDown", Qt::DownArrow, "", "", [](TProcessingController& c) { c.StepOverlay(osDown); }},
      {"ButtonOverlayLeft", Qt::LeftArrow, "", "", [](TProcessingController& c) { c.StepOverlay(osLeft); }},
      {"ButtonOverlayRight", Qt::RightArrow, "", "", [](TProcessingController& c) { c.StepOverlay(osRight); }},
      {"ButtonOverlayReset", Qt::NoArrow, "\u25CF", "Overlay reset",
       [](TProcessingController& c) { c.OverlayReset(); }},
      {"ButtonOverlayMinuteUp", Qt::NoArrow, "\u21C8", "Overlay minute up",
       [](TProcessingController& c) { c.StepOverlay(osMinuteUp); }},
      {"ButtonOverlayMinuteDown", Qt::NoArrow, "\u21CA", "Overlay minute down",
       [](TProcessingController& c) { c.StepOverlay(osMinuteDown); }},
  };
  auto* overlay = new QWidget;
  auto* overlayLayout = new QHBoxLayout(overlay);
  overlayLayout->setContentsMargins(0, 0, 0, 0);
  overlayLayout->setSpacing(1);
  overlayLayout->addWidget(FOverlayCheck);
  for (const auto& b : overlayButtons) {
    auto* button = new QToolButton;
    button->setObjectName(b.name);
    button->setArrowType(b.arrow);
    if (*b.glyph) button->setText(QString::fromUtf8(b.glyph));
    if (*b.hint) button->setToolTip(b.hint);
    const auto step = b.step;
    // Each step redraws the composites; OverlayChanged shows them.
    connect(button, &QToolButton::clicked, this, [this, step] { step(*FController); });
    overlayLayout->addWidget(button);
    FOverlayButtons.push_back(button);
  }

  FSaveButton = new QPushButton("Save");
  FSaveButton->setObjectName("ButtonSave");
  FSaveButton->setEnabled(false);
  connect(FSaveButton, &QPushButton::clicked, this, &TFormMain::SaveCommand);
  FExitButton = new QPushButton("Exit");
  FExitButton->setObjectName("ButtonExit");
  connect(FExitButton, &QPushButton::clicked, this, &QWidget::close);

  // The controls keep their natural widths: a narrow window grows to fit
  // them rather than clip their captions. The progress display (during a
  // run) and the overlay controls (after one) are never shown together, so
  // the strip has room for either at the smallest window size.
  for (QWidget* fixed : std::initializer_list<QWidget*>{FDirection, FOverlayCheck})
    fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Buttons as wide as their captions need (the style's usual minimum of
  // 80 pixels would not leave room for the overlay controls).
  const QFontMetrics metrics = FOpenButton->fontMetrics();
  for (QPushButton* button : {FOpenButton, FProcessButton, FSaveButton, FExitButton}) {
    const int caption = std::max({metrics.horizontalAdvance(button->text()),
                                  metrics.horizontalAdvance("Stop"), metrics.horizontalAdvance("Exit")});
    button->setFixedWidth(std::max(caption + 28, 60));
  }
  const int buttonHeight = FOpenButton->sizeHint().height();
  for (QToolButton* button : FOverlayButtons) button->setFixedSize(buttonHeight - 2, buttonHeight - 2);

  // The readouts' text on the buttons' line.
  for (QLabel* readout : {FTemperatureReadout, FSnrReadout}) {
    readout->setFixedHeight(FOpenButton->sizeHint().height());
    readout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

  // Left group keeps to the left edge, the overlay controls, Save and Exit
  // to the right edge.
  layout->addWidget(FOpenButton, 0, Qt::AlignBottom);
  layout->addWidget(FDirection);
  layout->addWidget(FTemperatureReadout, 0, Qt::AlignBottom);
  layout->addWidget(FProcessButton, 0, Qt::AlignBottom);
  layout->addWidget(progress, 0, Qt::AlignBottom);
  layout->addWidget(FSnrReadout, 0, Qt::AlignBottom);
  layout->addStretch(1);
  layout->addWidget(overlay, 0, Qt::AlignBottom);
  layout->addWidget(FSaveButton, 0, Qt::AlignBottom);
  layout->addWidget(FExitButton, 0, Qt::AlignBottom);
}

void TFormMain::FixMinimumSize() {
  QSize least(MinimumWidth, MinimumHeight);
  // The two fullest states of the strip: the overlay controls after a run,
  // the progress display during one; each with a readout in use.
  FTemperatureReadout->setText("-100\u00b0C");
  FSnrReadout->setText("SNR = 58 dB");
  FProcessButton->show();
  for (const bool overlay : {true, false}) {
    SetOverlayControlsVisible(overlay);
    FProgressText->setText("Processing wave file");
    FProgressText->setVisible(!overlay);
    FProgressBar->setVisible(!overlay);
    centralWidget()->layout()->activate();
    least = least.expandedTo(minimumSizeHint());
  }
  FTemperatureReadout->clear();
  FSnrReadout->clear();
  FProgressText->clear();
  FProgressText->hide();
  FProgressBar->hide();
  SetOverlayControlsVisible(false);
  FProcessButton->setVisible(!FController->Settings().AutoUpdate.Value());
  setMinimumSize(least);
}

void TFormMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // A window system that ignores the minimum (one without a window manager)
  // is asked for it again: the controls never overlap.
  const QSize least = minimumSize();
  if (!isMaximized() && !isFullScreen() && (width() < least.width() || height() < least.height()))
    QTimer::singleShot(0, this, [this] { resize(size().expandedTo(minimumSize())); });
}

void TFormMain::PlaceBelowTabs(QWidget& dialog) {
  constexpr int Gap = 4;
  dialog.adjustSize();
  const QSize size = dialog.frameGeometry().size();
  const int tabsBottom = FTabs->mapToGlobal(QPoint(0, FTabs->height())).y();
  QPoint at(frameGeometry().center().x() - size.width() / 2, tabsBottom + Gap);
  if (const QScreen* shown = screen()) {
    const QRect room = shown->availableGeometry();
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
  }
  dialog.move(at);
}

// The hidden state set here is also read by OverlayChanged, which ignores steps while the box is
// hidden.
void TFormMain::SetOverlayControlsVisible(bool visible) {
  FOverlayCheck->setVisible(visible);
  for (QToolButton* button : FOverlayButtons) button->setVisible(visible);
}

bool TFormMain::RunCommand(std::function<void()> command, std::function<void()> then) {
  if (Busy()) {
    SyncMenus();  // a tick the user just clicked goes back
    return false;
  }
  SetCommandsEnabled(false);
  return FWorker->Start(std::move(command), [this, then = std::move(then)] {
    SetCommandsEnabled(true);
    FDialogs->DiagnosticsChanged();
    if (then) then();
    // A follow-up that started the next command leaves the rest to its end.
    if (Busy()) return;
    FinishCommand();
    emit CommandFinished();
  });
}

void TFormMain::SetCommandsEnabled(bool enabled) {
  // Open stays: during a run it is Stop. The diagnostics panel shows copies.
  // Every item of the Options menu and its submenus (a submenu's items can
  // be triggered on their own).
  const std::function<void(QMenu*)> setItems = [&](QMenu* menu) {
    for (QAction* action : menu->actions()) {
      if (action->menu()) setItems(action->menu());
      if (action->objectName() != "MenuViewDiagnostics") action->setEnabled(enabled);
    }
  };
  setItems(menuBar()->findChild<QMenu*>("MenuOptions"));
  // The signal level is that of a wave file.
  if (enabled) FSignalLevelItem->setEnabled(!FController->Source().PictureSource);
  FRecentMenu->setEnabled(enabled && !FRecentMenu->isEmpty());
  FDirection->setEnabled(enabled);
  FProcessButton->setEnabled(enabled);
  FOverlayCheck->setEnabled(enabled);
  for (QToolButton* button : FOverlayButtons) button->setEnabled(enabled);
  if (!enabled)
    SetSaveEnabled(false);
  else
    SetSaveEnabled(!FController->Pictures().Main.Empty());
}

void TFormMain::ShowStatus(const QString& text) { statusBar()->showMessage(text); }

QStatusBar& TFormMain::StatusStrip() const { return *statusBar(); }

void TFormMain::FinishCommand() {
  SyncMenus();
  // Closing was asked for during a run that has ended now.
  if (FCloseAfterRun && !Busy()) {
    FCloseAfterRun = false;
    close();
  }
}

void TFormMain::ChooseUserSampleRate() {
  if (Busy()) return SyncMenus();
  const std::optional<int32_t> rate = FDialogs->UserSampleRate(FController->Settings().SampleRate.Value());
  if (rate)
    Command([this, value = *rate] { FController->Commands().SetSampleRate(value); });
  else
    SyncMenus();  // Cancel changes nothing, the tick included
}

void TFormMain::SetSaveEnabled(bool enabled) {
  FSaveButton->setEnabled(enabled);
  FSaveAction->setEnabled(enabled);
  FSaveAsAction->setEnabled(enabled);
}

void TFormMain::UpdateSaveHint() {
  FSaveButton->setToolTip("Save files to folder: " + Q(FController->Settings().ImageFolder.Value()));
}

void TFormMain::OpenCommand() {
  if (FRunInProgress) {
    FStopAsked = true;
    FController->RequestStop();
    return;
  }
  if (Busy()) return;
  FPictureView->SetIntroduction("");
  // The question may save (on the worker); Cancel opens nothing.
  auto goOn = std::make_shared<bool>(true);
  RunCommand([this, goOn] { *goOn = FController->Saving().OfferToSaveUnsaved(); },
             [this, goOn] {
               if (*goOn) OpenChosen();
             });
}

static QString OpenDialogFilter() {
  // Every extension that decodes: the wave reader's own, those the
  // converter reads, and the pictures of the picture path.
  QStringList patterns{"*.wav"};
  for (const std::string& extension : SoundFileExtensions())
    if (extension != ".wav") patterns << "*" + QString::fromStdString(extension);
  patterns << "*.bmp" << "*.jpg" << "*.png";
  return "Source files (" + patterns.join(' ') + ");;All files (*)";
}

// The program's own dialog (the same on every desktop, and scriptable in the
// window tests) for choosing a file to read.
static void SetUpReadDialog(QFileDialog& dialog, const char* objectName, QFileDialog::FileMode mode,
                            const QString& filter) {
  dialog.setObjectName(objectName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(mode);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(filter);
}

void TFormMain::OpenChosen() {
  if (Busy()) return;
  QFileDialog dialog(this, "Open");
  SetUpReadDialog(dialog, "OpenDialog", QFileDialog::ExistingFile, OpenDialogFilter());
  dialog.setDefaultSuffix("wav");
  dialog.setSizeGripEnabled(true);
  const std::string& folder = FController->Settings().SourceFolder.Value();
  if (!folder.empty()) dialog.setDirectory(Q(folder));
  if (!FController->Source().FileName.empty())
    dialog.selectFile(QFileInfo(Q(FController->Source().FileName)).fileName());
  PlaceBelowTabs(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenFile(dialog.selectedFiles().front());
}

void TFormMain::ChooseOrbitElementsFile() {
  if (Busy()) return;
  QFileDialog dialog(this, "Orbital elements file");
  SetUpReadDialog(dialog, "OrbitElementsDialog", QFileDialog::AnyFile,
                  "Two-line elements (*.txt *.tle);;All files (*)");
  const std::string& current = FController->Settings().OrbitElementsFile.Value();
  if (!current.empty()) dialog.selectFile(Q(current));
  PlaceBelowTabs(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  // An empty name turns the prediction off.
  const QStringList chosen = dialog.selectedFiles();
  const std::string file = chosen.isEmpty() || QFileInfo(chosen.front()).isDir()
                               ? std::string()
                               : QFileInfo(chosen.front()).absoluteFilePath().toStdString();
  Command([this, file] { FController->Commands().SetOrbitElementsFile(file); });
}

void TFormMain::ChooseStationLocation() {
  if (Busy()) return;
  bool accepted = false;
  const QString place = QInputDialog::getText(
      this, "Station location", "Latitude, longitude (degrees north and east) and height (metres):",
      QLineEdit::Normal, Q(FController->Settings().StationLocation.Value()), &accepted);
  if (!accepted) return;
  const std::string text = place.trimmed().toStdString();
  Command([this, text] { FController->Commands().SetStationLocation(text); });
}

void TFormMain::OpenFile(const QString& fileName, bool offerToSave) {
  if (Busy()) return;
  const std::string name = QFileInfo(fileName).absoluteFilePath().toStdString();
  if (offerToSave) FPictureView->SetIntroduction("");
  RunCommand(
      [this, name, offerToSave] {
        if (offerToSave && !FController->Saving().OfferToSaveUnsaved()) return;
        FController->OpenChosenFile(name);
      },
      [this, name] {
        if (FController->Source().FileName == name) AddRecentFile(name);
      });
}

// The setting holds the whole list as one text, so it is split, reordered and joined again, and
// the menu is then rebuilt from the stored value.
void TFormMain::AddRecentFile(const std::string& fileName) {
  auto& setting = FController->Settings().RecentFiles;
  setting.SetValue(JoinRecentFiles(
      RecentFilesAfterOpening(SplitRecentFiles(setting.Value()), fileName, RecentFilesKept)));
  UpdateRecentMenu();
}

void TFormMain::UpdateRecentMenu() {
  FRecentMenu->clear();
  const auto files = SplitRecentFiles(FController->Settings().RecentFiles.Value());
  int number = 1;
  for (const std::string& file : files) {
    const QString path = Q(file);
    QAction* action = FRecentMenu->addAction(
        QString("&%1 %2").arg(number++).arg(QFileInfo(path).fileName()), this,
        [this, path] { OpenFile(path, true); });
    action->setToolTip(path);
  }
  FRecentMenu->setEnabled(!files.empty() && !Busy());
}

void TFormMain::SaveThen(std::function<bool()> save) {
  // What this save wrote: the report's files listed after the ones before.
  auto before = std::make_shared<size_t>(FController->Report().Files.size());
  auto written = std::make_shared<bool>(false);
  RunCommand([save = std::move(save), written] { *written = save(); },
             [this, before, written] {
               const auto& files = FController->Report().Files;
               QStringList names;
               QString folder;
               for (size_t i = *before; i < files.size(); ++i) {
                 const QFileInfo file(Q(files[i].Path));
                 names << file.fileName();
                 folder = file.absolutePath();
               }
               if (FController->Saving().SaveCancelled())
                 ShowStatus("Save cancelled: no file was written.");
               else if (names.isEmpty())
                 ShowStatus(*written ? "Nothing was saved." : "Not saved: see the message.");
               else
                 ShowStatus(QString("Saved %1 in %2: %3")
                                .arg(names.size() == 1 ? QString("1 picture")
                                                       : QString("%1 pictures").arg(names.size()))
                                .arg(folder, names.join(", ")));
               UpdateSaveHint();
             });
}

void TFormMain::SaveCommand() {
  if (Busy()) return;
  SaveThen([this] { return FController->Saving().SaveResults(FController->Source().OutputBaseName); });
}

void TFormMain::SaveAsCommand() {
  if (Busy()) return;
  QFileDialog dialog(this, "Save As");
  dialog.setObjectName("SaveDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({SaveFilterJpeg, SaveFilterBmp});
  dialog.setDefaultSuffix("jpg");
  switch (FController->Settings().OutputFormat.Value()) {
    case ofBMP:
      dialog.selectNameFilter(SaveFilterBmp);
      dialog.setDefaultSuffix("bmp");
      break;
    case ofJPEG:
      dialog.selectNameFilter(SaveFilterJpeg);
      break;
    default:
      break;
  }
  // The overwrite question is the controller's, for the main picture only.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const std::string& folder = FController->Settings().ImageFolder.Value();
  if (!folder.empty()) dialog.setDirectory(Q(folder));
  dialog.selectFile(Q(FController->Source().Stem));
  PlaceBelowTabs(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string name = dialog.selectedFiles().front().toStdString();
  SaveThen([this, name] { return FController->Saving().SaveResultsAs(name); });
}

void TFormMain::ProcessCommand() {
  Command([this] { FController->Commands().Process(); });
}

void TFormMain::RunCommandLine() {
  FCommandLineTimer.stop();
  if (Busy()) return;
  const TCommandLine& line = FController->CommandLine();
  const bool batch = line.Form == TCommandLineForm::Batch;
  // A batch run that closes by itself shows the hourglass throughout.
  const bool hourglass = batch && !FController->KeepOpen();
  if (hourglass) QApplication::setOverrideCursor(Qt::WaitCursor);
  // The open form opens its file as the Open dialog would: it becomes recent.
  if (line.Form == TCommandLineForm::Open)
    AddRecentFile(QFileInfo(QString::fromStdString(line.Source)).absoluteFilePath().toStdString());
  const int showMs = batch ? FBatchShowResultsMs : 0;
  auto exitCode = std::make_shared<int>(1);
  RunCommand([this, showMs, exitCode] { *exitCode = FController->RunCommandLine(showMs); },
             [this, hourglass, batch, exitCode] {
               FExitCode = *exitCode;
               if (hourglass) QApplication::restoreOverrideCursor();
               SyncMenus();
               emit CommandLineDone(FExitCode);
               if (batch && !FController->KeepOpen()) close();
             });
}

// Notifications.

void TFormMain::RunStarted(bool picturePath) {
  FRunInProgress = true;
  FViewCentred = false;
  FResultsOfRun = false;
  FStopAsked = false;
  ShowStatus("");
  // The old pictures go: the main tab shows the rows as they are decoded.
  FGrowing.Clear();
  FShowingGrowing = false;
  SetOverlayControlsVisible(false);
  {
    const QSignalBlocker block(FTabs);
    while (FTabs->count() > 1) FTabs->removeTab(FTabs->count() - 1);
    FTabs->setTabText(0, MainTabCaption);
    FTabs->setCurrentIndex(0);
  }
  ShowPicture(nullptr);
  FOpenButton->setText("Stop");
  FProcessButton->hide();
  FDirection->setEnabled(false);
  FSaveButton->setEnabled(false);
  // The signal-level item follows the source once the run has ended.
  (void)picturePath;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TFormMain::RunEnded() {
  FRunInProgress = false;
  FPictureView->SetIntroduction("");
  // Rows that made no picture (too few) stay in view; new pictures replace
  // them.
  FShowingGrowing = false;
  const bool decoded = FResultsOfRun;
  // A run that ended before decoding (stopped or declined at the analysis,
  // a file that cannot be read) leaves the controller's pictures as they
  // were: the view, cleared at its start, shows them again.
  if (!decoded && !FController->Pictures().Main.Empty()) ResultsChanged();
  if (FStopAsked) {
    const int lines = FController->Report().LinesDecoded.value_or(0);
    const QString text =
        !decoded ? (lines > 0 ? QString("Stopped after %1 lines: too few for a picture.").arg(lines)
                              : QString("Stopped before any line was decoded."))
                 : QString("Stopped after %1 lines: the picture holds the lines decoded so far.").arg(lines);
    ShowStatus(text);
    // An empty picture area says why it is empty.
    if (!FShownPicture) FPictureView->SetIntroduction(text);
  }
  FTabs->setEnabled(true);
  FOpenButton->setText("Open");
  FDirection->setEnabled(true);
  FProcessButton->setVisible(!FController->Settings().AutoUpdate.Value());
  QApplication::restoreOverrideCursor();
  setWindowTitle(FCaption);
  UpdateSaveHint();
}

void TFormMain::StatisticsCleared() { FDialogs->StatisticsCleared(); }
void TFormMain::StatisticsLine(const std::string& text) { FDialogs->StatisticsLine(text); }
void TFormMain::DiagnosticsChanged() { FDialogs->DiagnosticsChanged(); }

// Remembered as well as shown, so that TitleChanged and RunEnded can bring the caption back after
// a notice.
void TFormMain::CaptionChanged(const std::string& text) {
  FCaption = Q(text);
  setWindowTitle(FCaption);
}

void TFormMain::TitleChanged(const std::string& text) {
  FTitle = Q(text);
  // The window's title is what the task bar shows: the progress or the
  // saving notice while they last, the caption otherwise.
  const bool notice = FTitle != TProcessingController::ApplicationTitle && FTitle != StartTitle;
  setWindowTitle(notice ? FTitle : FCaption);
}

void TFormMain::ProgressShown(const std::string& text, int percent) {
  FProgressText->setText(Q(text));
  FProgressBar->setValue(percent);
  FProgressText->show();
  FProgressBar->show();
  // repaint draws at once, where update would wait for the event loop, so the progress appears
  // even while processing holds the thread.
  FProgressText->repaint();
  FProgressBar->repaint();
  emit ProgressReported(percent);
}

void TFormMain::ProgressHidden() {
  FProgressText->clear();
  FProgressText->hide();
  FProgressBar->hide();
}

void TFormMain::PostProcessStarted() {
  FPostProcessing = true;
  FTabBeforePostProcess = FTabs->currentIndex();
  FGreyBeforePostProcess = FShownPicture && !FShowingColour;
  FScrollBeforePostProcess = FPictureView->ScrollPosition();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SetSaveEnabled(false);
  FProcessButton->hide();
  FProgressBar->show();
  FTabs->setEnabled(false);
  SetOverlayControlsVisible(false);
  // The view keeps what it shows (the rows of a decode, or the pictures
  // being rebuilt) until the new pictures replace it: the controller's
  // pictures are not read while they are being built.
  if (FShowingGrowing) ShowGrowingPicture();
  FShownPicture = nullptr;
}

void TFormMain::PostProcessEnded() {
  FPostProcessing = false;
  ProgressHidden();
  QApplication::restoreOverrideCursor();
  // During a run the button stays hidden here, and RunEnded decides about it.
  FProcessButton->setVisible(!FController->Settings().AutoUpdate.Value() && !FRunInProgress);
}

void TFormMain::ResultsChanged() {
  auto& c = *FController;
  FResultsOfRun = true;
  SetSaveEnabled(true);
  RebuildTabs();
  // A greyscale picture shown before keeps its tab; false colour, or
  // nothing shown yet, goes to the last tab.
  const int index = FGreyBeforePostProcess ? std::max(FTabBeforePostProcess, 0) : FTabs->count() - 1;
  if (index >= 0 && index < FTabs->count()) {
    const QSignalBlocker block(FTabs);
    FTabs->setCurrentIndex(index);
    ShowTab(index);
  }
  FShowingGrowing = false;
  FPictureView->SetPictureCursor(c.Pictures().Temperature.Empty() ? Qt::ArrowCursor : Qt::CrossCursor);
  if (!FViewCentred) {
    // Once per file: centred from top to bottom, from the picture's left
    // edge (where its lines begin).
    FViewCentred = true;
    FPictureView->ScrollToCentre();
    FPictureView->SetScrollPosition(QPoint(0, FPictureView->ScrollPosition().y()));
  } else {
    // Clearing the view during post-processing lost the user's position.
    FPictureView->SetScrollPosition(FScrollBeforePostProcess);
  }
  FTabs->setEnabled(true);
}

void TFormMain::RebuildTabs() {
  auto& c = *FController;
  const QSignalBlocker block(FTabs);
  while (FTabs->count() > 0) FTabs->removeTab(0);
  FTabs->addTab(MainTabCaption);
  if (!c.Pictures().ChannelA.Empty()) FTabs->addTab("Channel A");
  if (!c.Pictures().ChannelB.Empty()) FTabs->addTab("Channel B");
  if (!c.Pictures().FalseColour.Empty()) FTabs->addTab("False colour");
}

void TFormMain::ShowTab(int index) {
  auto& c = *FController;
  SetOverlayControlsVisible(false);
  FDialogs->TabShown(index);
  // The main tab of a NOAA result (which has a false-colour picture) is
  // always plain.
  const bool overlayTab = c.Overlay().HasData() && (index == 2 || index == 3 ||
                                                 (index == 0 && c.Pictures().FalseColour.Empty()));
  if (overlayTab) {
    SetOverlayControlsVisible(!c.Overlay().Bitmap.Empty());
    ShowOverlay(true);
  } else {
    ShowPicture(PlainPicture(index));
  }
  FPictureView->viewport()->update();
}

const TExtBitmap* TFormMain::PlainPicture(int index) {
  auto& c = *FController;
  switch (index) {
    case 0: return &c.Pictures().Main;
    case 1: return &c.Pictures().ChannelA;
    case 2: return &c.Pictures().ChannelB;
    case 3: return &c.Pictures().FalseColour;
    default: return nullptr;
  }
}

void TFormMain::ShowOverlay(bool withOverlay) {
  if (withOverlay) FOverlayCheck->setChecked(true);
  auto& c = *FController;
  const int index = FTabs->currentIndex();
  const TExtBitmap* composite = index == 0   ? &c.Pictures().MainOverlay
                                : index == 2 ? &c.Pictures().ChannelBOverlay
                                : index == 3 ? &c.Pictures().FalseColourOverlay
                                             : nullptr;
  if (!composite) return;
  ShowPicture(withOverlay && !composite->Empty() ? composite : PlainPicture(index));
}

// isHidden is true only if the box itself was hidden, whereas isVisible would also be false
// whenever the whole window is not shown.
void TFormMain::OverlayChanged() {
  // A position step: the composite shown is drawn anew.
  if (FOverlayCheck->isChecked() && !FOverlayCheck->isHidden()) ShowOverlay(true);
}

void TFormMain::ShowPicture(const TExtBitmap* picture) {
  // Null and empty both become null, so other code needs only one test for whether something is
  // shown.
  FShownPicture = picture && !picture->Empty() ? picture : nullptr;
  // Kept for PostProcessStarted, which tells greyscale from colour by it.
  FShowingColour = FShownPicture && FShownPicture->PixelFormat() == pf24bit;
  FPictureView->SetPicture(FShownPicture ? ToQImage(*FShownPicture) : QImage());
}

std::optional<QPoint> TFormMain::MousePicturePixel() const {
  return FPictureView->MousePicturePixel();
}

void TFormMain::ShowMessage(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Information, caption.empty() ? QString("Orbitview") : Q(caption),
                  Q(ConsoleText(text)), QMessageBox::Ok, this);
  box.setObjectName("MessageBox");
  box.exec();
}

TAskAnswer TFormMain::Ask(const std::string& title, const std::string& text, TAskButtons buttons,
                          TAskAnswer defaultButton) {
  QMessageBox::StandardButtons choices = QMessageBox::Yes | QMessageBox::No;
  if (buttons == abYesNoCancel) choices |= QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Question, Q(title), Q(ConsoleText(text)), choices, this);
  box.setObjectName("QuestionBox");
  // Indexed by the value of TAskAnswer, so the order must follow that enumeration: yes, no,
  // cancel.
  const QMessageBox::StandardButton defaults[] = {QMessageBox::Yes, QMessageBox::No,
                                                  QMessageBox::Cancel};
  box.setDefaultButton(defaults[defaultButton]);
  // Escape and the window's close button give the mildest answer on offer: Cancel if there is one,
  // otherwise No.
  box.setEscapeButton(buttons == abYesNoCancel ? QMessageBox::Cancel : QMessageBox::No);
  // The hourglass of a run does not belong over a question.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int answer = box.exec();
  QApplication::restoreOverrideCursor();
  switch (answer) {
    case QMessageBox::Yes: return aaYes;
    case QMessageBox::No: return aaNo;
    default: return buttons == abYesNoCancel ? aaCancel : aaNo;
  }
}

void TFormMain::IntroductionChanged(const std::string& text) {
  // During a run the text ("Processing - press Esc to stop", the batch
  // run's file) goes to the status strip: the picture area shows the rows.
  if (FRunInProgress || Busy()) {
    if (!text.empty()) ShowStatus(Q(text));
    else if (!FStopAsked) ShowStatus("");
    FPictureView->SetIntroduction("");
    return;
  }
  FPictureView->SetIntroduction(Q(text));
}

void TFormMain::RowsDecoded(const TDecodedRows& rows) {
  FGrowing.Add(rows);
  const auto now = std::chrono::steady_clock::now();
  if (!FShowingGrowing || now - FGrowingShown >= std::chrono::milliseconds(GrowingPictureIntervalMs))
    ShowGrowingPicture();
}

void TFormMain::ShowGrowingPicture() {
  if (FGrowing.Rows() == 0) return;
  FShowingGrowing = true;
  FGrowingShown = std::chrono::steady_clock::now();
  FShownPicture = nullptr;
  FShowingColour = false;
  FPictureView->SetPicture(FGrowing.Image());
  // The newest rows in view, from the left edge: now, and once the view has
  // laid out the taller picture.
  const auto toNewest = [this] {
    if (FShowingGrowing) FPictureView->SetScrollPosition(QPoint(0, std::numeric_limits<int>::max()));
  };
  toNewest();
  QTimer::singleShot(0, this, toNewest);
}

void TFormMain::ProcessPendingEvents() {
  // Only a command run on the window's own thread gets here.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Geometry.

int32_t TFormMain::FormState() const {
  // Tested first, so a window minimised from the maximised state, which has both flags, is stored
  // as maximised. SetFormState reads the same numbers: 0 normal, 1 minimised, 2 maximised.
  if (isMaximized()) return 2;
  if (isMinimized()) return 1;
  return 0;
}
// A visible window reports the bounds of its normal state, so a maximised one does not store the
// size of the screen as its own. A hidden one reports its plain position and size.
int32_t TFormMain::FormLeft() const { return isVisible() ? normalGeometry().x() : x(); }
int32_t TFormMain::FormTop() const { return isVisible() ? normalGeometry().y() : y(); }
int32_t TFormMain::FormWidth() const { return isVisible() ? normalGeometry().width() : width(); }
int32_t TFormMain::FormHeight() const { return isVisible() ? normalGeometry().height() : height(); }

// Any number other than 1 or 2 gives a normal window.
void TFormMain::SetFormState(int32_t state) {
  setWindowState(state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
}

void TFormMain::SetFormBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  // The bounds are those of the normal state: a maximised or minimised
  // window takes them while normal and keeps its state.
  const Qt::WindowStates state = windowState();
  if (state & (Qt::WindowMaximized | Qt::WindowMinimized)) setWindowState(Qt::WindowNoState);
  // A stored size below the smallest one grows to it.
  resize(QSize(width, height).expandedTo(minimumSize()));
  move(left, top);
  if (state & (Qt::WindowMaximized | Qt::WindowMinimized)) setWindowState(state);
}

// Events.

void TFormMain::showEvent(QShowEvent* event) {
  if (!FShownOnce) {
    // The stored geometry is applied only at the first showing; later ones keep the place and size
    // the user has given the window since.
    FShownOnce = true;
    FFormInfo->Apply();
  }
  QMainWindow::showEvent(event);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    // The run ends after its current block; the window closes then.
    FController->RequestStop();
    FCloseAfterRun = true;
    event->ignore();
    return;
  }
  if (!FController->Saving().QueryClose()) {
    event->ignore();
    return;
  }
  if (FHelp) FHelp->close();
  event->accept();
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
  QWidget* focus = focusWidget();
  if (event->key() == Qt::Key_F1) {
    // The topic of the focused control, or of the nearest of its parents
    // that has one (the window's own at the top).
    for (QObject* on = focus ? static_cast<QObject*>(focus) : this; on; on = on->parent()) {
      const QVariant context = on->property(HelpContextProperty);
      if (context.isValid()) return ShowHelp(context.toInt());
    }
    return ShowHelp(HelpWindowContext);
  }
  // Only while the window itself, and none of its controls, has the focus.
  if (!focus || focus == this) {
    const bool esc = event->key() == Qt::Key_Escape;
    FController->SetStopRequested(esc);
    if (FRunInProgress) FStopAsked = esc;
  }
  QMainWindow::keyPressEvent(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FOpenButton && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (FRunInProgress) FStopAsked = true;
    FController->RequestStop();
    return true;
  }
  if (watched == FTemperatureReadout && event->type() == QEvent::MouseButtonRelease) {
    FDialogs->TemperatureReadoutClicked();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!Busy() && urls.size() == 1 && urls.front().isLocalFile() &&
      FController->CanOpen(urls.front().toLocalFile().toStdString()))
    event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (Busy() || urls.size() != 1 || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  const QString file = urls.front().toLocalFile();
  // As if chosen in the Open dialog; the drop itself is finished first.
  QTimer::singleShot(0, this, [this, file] { OpenFile(file, true); });
}

void TFormMain::ShowHelp(int context) {
  if (!FHelp) {
    // A window of its own, closed with the main window.
    FHelp = std::make_unique<THelpWindow>();
    // The application quits when its last window with this attribute closes, so an open help
    // window must not keep it running.
    FHelp->setAttribute(Qt::WA_QuitOnClose, false);
  }
  // Zero asks for the contents, a negative number for the index and a positive one for the topic
  // with that number. The same window is used every time.
  if (context == 0)
    FHelp->ShowContents();
  else if (context < 0)
    FHelp->ShowIndex();
  else
    FHelp->ShowContext(context);
}
