#pragma once

// The program's main window, TFormMain: the picture tabs above a strip of
// controls, three menus, and the front end of the processing controller.
// Its slots forward each command one to one to the controller's operations
// and react to its notifications; nothing here decodes or saves.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/FrontEnd.h"
#include "controller/ProcessingController.h"
#include "settings/RegistryVariables.h"
#include "ui/GrowingPicture.h"
#include "ui/QtCaptionCanvas.h"
#include "ui/WorkerFrontEnd.h"

class QAction;
class QActionGroup;
class QMenu;
class QStatusBar;
class TPictureView;
class TArchiveDock;
class TMainFormDialogs;
class THelpWindow;

class TFormMain : public QMainWindow, public TFrontEnd, public TFormGeometry {
  Q_OBJECT

public:
  static constexpr const char* InitialCaption = "Quillmoor's weather satellite decoder";
  static constexpr const char* StartTitle = "Orbitview - Satellite Signal decoder";
  // The main tab's caption, before and after a decode alike.
  static constexpr const char* MainTabCaption = "Main Image";
  static constexpr int DesignLeft = 192, DesignTop = 107, DesignWidth = 684, DesignHeight = 520;
  static constexpr int MinimumWidth = 670, MinimumHeight = 520;
  // How long a batch run in the window keeps showing its results after saving.
  static constexpr int BatchShowResultsMs = 5000;
  static constexpr int CommandLineDelayMs = 200;
  static constexpr int RecentFilesKept = 8;
  // The picture of a decode in progress is shown again at most this often
  // (ms): often enough to watch it grow, seldom enough to cost nothing.
  static constexpr int GrowingPictureIntervalMs = 100;
  // Help contexts: the window (the introduction), the Open button, the
  // direction group, the FAQs.
  static constexpr int HelpWindowContext = 10;
  static constexpr int HelpOpenContext = 70;
  static constexpr int HelpDirectionContext = 270;
  static constexpr int HelpFaqContext = 340;
  // The property that gives a control its help context (an int): F1 shows
  // the topic of the focused control or of its nearest parent that has one.
  static constexpr const char* HelpContextProperty = "helpContext";

  // line: the program's command line, with longOptions' changes to the
  // run; unless it has no form, it is run 200 ms after the window is shown.
  TFormMain(TSettingsStore& store, TControllerPaths paths, const TCommandLine& line = {},
            const TRunOptionsEdits& longOptions = {}, QWidget* parent = nullptr);
  ~TFormMain() override;

  TProcessingController& Controller() { return *FController; }
  TArchiveDock* ArchiveDock() const { return FArchiveDock; }  // nullptr until an archive is opened
  // The exit code of the command line (1 until a batch run produced a picture).
  int ExitCode() const { return FExitCode; }
  // How long a batch run keeps showing its results after saving (ms).
  void SetBatchShowResultsMs(int ms) { FBatchShowResultsMs = ms; }

  // For the readouts and dialogs: the picture view and the picture it shows
  // (null when none), the selected tab (-1: none), the strip's readouts.
  TPictureView& PictureView() { return *FPictureView; }
  const TExtBitmap* ShownPicture() const { return FShownPicture; }
  int CurrentTab() const { return FTabs->currentIndex(); }
  QTabBar& Tabs() { return *FTabs; }
  // Puts a dialog that opens over the window below the picture tabs,
  // centred across the window, and on the screen: centred over the window
  // (the usual place) it hid the bottom of the tab labels.
  void PlaceBelowTabs(QWidget& dialog);
  // The picture pixel under the mouse after zoom and scroll, or empty.
  std::optional<QPoint> MousePicturePixel() const;
  QLabel& TemperatureReadout() { return *FTemperatureReadout; }
  QLabel& SnrReadout() { return *FSnrReadout; }
  // The area the tabs and picture fill: the diagnostics panel is added to it
  // as a page over the picture.
  QStackedWidget& PictureArea() { return *FPictureArea; }
  TMainFormDialogs& Dialogs() { return *FDialogs; }

  // The application title (the task bar's text), apart from the caption.
  const QString& ApplicationTitle() const { return FTitle; }
  bool RunInProgress() const { return FRunInProgress; }
  bool PostProcessingInProgress() const { return FPostProcessing; }
  // A command is running on the worker thread: every command that would
  // read or change the controller is disabled until it has ended.
  bool Busy() const { return FWorker->Busy(); }
  // The one-line messages of the status strip ("Saved ...", "Stopped ...").
  QStatusBar& StatusStrip() const;
  // The picture of the decode in progress.
  const TGrowingPicture& GrowingPicture() const { return FGrowing; }

  // Opens the help window at the topic of a context number (10 the
  // introduction, 70 opening files, ...); 0 the contents, -1 the index.
  void ShowHelp(int context);
  THelpWindow* HelpWindow() const { return FHelp.get(); }

  // Re-reads every tick and the Process button from the controller: after
  // each command, refused or not, and after options set from outside.
  void SyncMenus();

  // Shows (or hides) the overlay check box and its position buttons together.
  void SetOverlayControlsVisible(bool visible);
  // Shows the selected tab's picture with its overlay composite (ticking the
  // Overlay check box first), or plain. Also for the overlay options dialog
  // once it closes with OK (after ComposeOverlays).
  void ShowOverlay(bool withOverlay);

  // TFrontEnd.
  void RunStarted(bool picturePath) override;
  void RunEnded() override;
  void StatisticsCleared() override;
  void StatisticsLine(const std::string& text) override;
  void CaptionChanged(const std::string& text) override;
  void TitleChanged(const std::string& text) override;
  void ProgressShown(const std::string& text, int percent) override;
  void ProgressHidden() override;
  void PostProcessStarted() override;
  void PostProcessEnded() override;
  void ResultsChanged() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  TAskAnswer Ask(const std::string& title, const std::string& text, TAskButtons buttons,
                 TAskAnswer defaultButton) override;
  void IntroductionChanged(const std::string& text) override;
  void OverlayChanged() override;
  void DiagnosticsChanged() override;
  void RowsDecoded(const TDecodedRows& rows) override;
  void ProcessPendingEvents() override;

  // TFormGeometry (Part of the settings' form-info group).
  int32_t FormState() const override;
  int32_t FormLeft() const override;
  int32_t FormTop() const override;
  int32_t FormWidth() const override;
  int32_t FormHeight() const override;
  void SetFormState(int32_t state) override;
  void SetFormBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

public slots:
  void OpenCommand();           // Open button, File Open
  // As chosen in the Open dialog; runs on the worker (see Busy). With
  // offerToSave, the unsaved-results question comes first, and Cancel
  // leaves the file unopened.
  void OpenFile(const QString& fileName, bool offerToSave = false);
  void SaveCommand();           // Save button, File Save
  void SaveAsCommand();         // File Save As
  void ChooseOrbitElementsFile();  // Options "Orbital elements file ...": a file dialog
  void ChooseStationLocation();    // Options "Station location ...": LAT,LON[,HEIGHT]
  void OpenArchiveCommand();    // File, Open archive…: an archive's index.json chosen in a dialog
  // Shows the archive's gallery list in its dock; a message says why not.
  void OpenArchive(const QString& indexFile);
  void ProcessCommand();        // Process button
  void ShowTab(int index);      // shows the picture of a tab

signals:
  // A progress report reached the window (after it was shown).
  void ProgressReported(int percent);
  // The command line's handling has ended.
  void CommandLineDone(int exitCode);
  // A command that ran on the worker has ended and the window shows its
  // outcome.
  void CommandFinished();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // Construction.
  void CreateStrip(QWidget* strip);
  void CreateMenus();
  void CreateFileMenu();
  void CreateOptionsMenu();
  void CreateHelpMenu();
  void CreateViewShortcuts();
  QAction* AddToggle(QMenu* menu, const QString& caption, const char* name,
                     TOptionEffect (TOptionCommands::*command)(bool));
  QAction* AddRadio(QMenu* menu, QActionGroup* group, const QString& caption, const char* name);
  // A submenu of radio items for the codes 0, 1, ... of one setting; the
  // items are named name + code.
  std::vector<QAction*> AddCodeItems(QMenu* menu, const QString& caption, const QString& name,
                                     const QStringList& captions,
                                     TOptionEffect (TOptionCommands::*command)(int32_t));
  // The smallest size at which nothing of the strip or the status strip is
  // squeezed, whichever of its controls are shown (and never below the
  // classic 670 x 520): the window's minimum.
  void FixMinimumSize();
  void SetSaveEnabled(bool enabled);
  void UpdateSaveHint();

  // Commands. Each controller command runs on the worker; then, on the
  // window's thread, `then` and the menus' ticks again. False when another
  // command is still running (the controls are disabled then anyway).
  bool RunCommand(std::function<void()> command, std::function<void()> then = {});
  void Command(std::function<void()> command) { RunCommand(std::move(command)); }
  // The commands that cannot run beside a command in progress.
  void SetCommandsEnabled(bool enabled);
  void SaveThen(std::function<bool()> save);
  void ShowStatus(const QString& text);
  void ShowGrowingPicture();
  void ChooseUserSampleRate();
  void RunCommandLine();
  void OpenChosen();  // the Open dialog, then the file chosen
  void AddRecentFile(const std::string& fileName);
  void UpdateRecentMenu();
  // After each command: the ticks again, and a close asked for during its run.
  void FinishCommand();

  // Tabs.
  const TExtBitmap* PlainPicture(int index);
  void ShowPicture(const TExtBitmap* picture);
  void RebuildTabs();

  TQtCaptionCanvasProvider FCaptions;  // overlay captions; outlives the controller
  // Before the controller, which reports to it; after it in destruction.
  std::unique_ptr<TWorkerFrontEnd> FWorker;
  std::unique_ptr<TProcessingController> FController;
  std::unique_ptr<TRegistryFormInfo> FFormInfo;
  std::unique_ptr<TMainFormDialogs> FDialogs;
  std::unique_ptr<THelpWindow> FHelp;
  QTimer FCommandLineTimer;

  // Widgets.
  QStackedWidget* FPictureArea = nullptr;
  QTabBar* FTabs = nullptr;
  TPictureView* FPictureView = nullptr;
  QPushButton* FOpenButton = nullptr;
  QGroupBox* FDirection = nullptr;
  QRadioButton* FSouth = nullptr;
  QRadioButton* FNorth = nullptr;
  QLabel* FTemperatureReadout = nullptr;
  QPushButton* FProcessButton = nullptr;
  QLabel* FProgressText = nullptr;
  QLabel* FSnrReadout = nullptr;
  QProgressBar* FProgressBar = nullptr;
  QCheckBox* FOverlayCheck = nullptr;
  std::vector<QToolButton*> FOverlayButtons;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FExitButton = nullptr;

  // Menu items whose state follows the controller.
  struct TToggle {
    QAction* action;
    std::function<bool()> value;
  };
  std::vector<TToggle> FToggles;
  QAction* FSaveAction = nullptr;
  QAction* FSaveAsAction = nullptr;
  QMenu* FRecentMenu = nullptr;
  TArchiveDock* FArchiveDock = nullptr;  // made when an archive is first opened
  std::vector<std::pair<QAction*, int32_t>> FRateItems;  // rate in Hz
  QAction* FUserRateItem = nullptr;
  std::vector<QAction*> FSensorItems;  // NOAA 12, 14, 15, 14 - Quorum
  std::vector<QAction*> FSharpenItems;
  std::vector<QAction*> FGammaItems;
  std::vector<QAction*> FFormatItems;
  std::vector<QAction*> FColourMapItems;
  std::vector<QAction*> FDetectorItems;  // auto, narrow, full
  std::vector<QAction*> FSatelliteFormatItems;  // as recognised, then the eight formats
  QAction* FSignalLevelItem = nullptr;

  // State.
  const TExtBitmap* FShownPicture = nullptr;
  bool FShowingColour = false;  // the view shows a 24-bit picture
  bool FViewCentred = false;
  bool FResultsOfRun = false;  // the run in progress, or the last one, brought results
  bool FRunInProgress = false;
  bool FPostProcessing = false;
  bool FCloseAfterRun = false;
  bool FShownOnce = false;
  int FExitCode = 0;
  int FBatchShowResultsMs = BatchShowResultsMs;
  QString FCaption;
  QString FTitle;
  int FTabBeforePostProcess = -1;
  bool FGreyBeforePostProcess = false;
  QPoint FScrollBeforePostProcess;
  bool FStopAsked = false;  // Stop or Esc during the run in progress
  TGrowingPicture FGrowing;
  bool FShowingGrowing = false;  // the view shows FGrowing
  std::chrono::steady_clock::time_point FGrowingShown;
};

// The recent-files list after opening fileName: it first, no repeats, at most `kept`.
std::vector<std::string> RecentFilesAfterOpening(const std::vector<std::string>& recent,
                                                 const std::string& fileName, int kept);
// The "RecentFiles" setting's text and back (one path a line).
std::vector<std::string> SplitRecentFiles(const std::string& text);
std::string JoinRecentFiles(const std::vector<std::string>& files);
