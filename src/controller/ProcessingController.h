#pragma once

// The non-visual heart of the program: owns the settings, the decode run
// (run/DecodeRun.h, with the signal chain and the decoder) and every result
// picture; opens a source file, has the run decode it, then post-processes
// and saves; reports everything through its front end.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controller/CommandLine.h"
#include "controller/FrontEnd.h"
#include "controller/FileOverlay.h"
#include "controller/FrontEndServices.h"
#include "controller/OptionCommands.h"
#include "controller/PicturePath.h"
#include "controller/ResultPictures.h"
#include "controller/ResultSaving.h"
#include "controller/RunReport.h"
#include "controller/SourceNames.h"
#include "noaa/ColourMaps.h"
#include "overlay/Overlay.h"
#include "picture/PictureFiles.h"
#include "run/DecodeRun.h"
#include "run/RunOptions.h"

// Where the controller finds and keeps its files.
struct TControllerPaths {
  std::string ProgramFile;                   // the program's full path (App Paths, settings key)
  std::filesystem::path DataFolder;          // per-user: colour maps, NOAA statistics files
  std::filesystem::path InstalledDataFolder; // read-only maps shipped with the program; may be empty
};

class TProcessingController : private TDecodeRunHost {
  friend class TOptionCommands;
  friend class TPicturePath;
  friend class TResultSaving;

public:
  static constexpr const char* ApplicationTitle = "Orbitview - Quillmoor's weather satellite decoder";

  // Assembles everything a run needs, in start-up order. The front end and
  // the store outlive the controller; the controller's settings write their
  // values into the store when it is destroyed (the caller then flushes it).
  // While the controller lives, core message boxes go to the front end.
  TProcessingController(TFrontEnd& frontEnd, TSettingsStore& store, TControllerPaths paths,
                        const std::string& windowFontName = "Sans");
  ~TProcessingController();
  TProcessingController(const TProcessingController&) = delete;
  TProcessingController& operator=(const TProcessingController&) = delete;

  // Dispatches by the lower-cased extension: ".wav" (and, while other
  // formats are converted, every extension the converter reads) to
  // ProcessWaveFile; ".bmp", ".jpg", ".png" to the picture path; anything
  // else returns false with no notification at all. True when a non-empty
  // main picture was produced.
  bool OpenSource(const std::string& fileName);
  // Whether OpenSource takes the file by its extension (a recording, or a
  // picture file).
  bool CanOpen(const std::string& fileName) const;
  bool ProcessWaveFile(const std::string& fileName);
  // The picture path (controller/PicturePath.h).
  TPicturePath& PicturePath() { return FPicturePath; }
  // Builds the result pictures from the decoder's raw picture with the
  // current options; true when the main picture is not empty. Refused
  // (false, nothing changed) when called from the event handling in the
  // middle of a run or of post-processing: a half-decoded picture must not
  // be published. The paths call it themselves at their end.
  bool PostProcess();
  // Saving the result pictures (controller/ResultSaving.h).
  TResultSaving& Saving() { return FSaving; }
  // A file chosen in the Open dialog (or dropped on the window): it becomes
  // SourceFileName, its folder SourceFolder, and it is opened.
  bool OpenChosenFile(const std::string& fileName);

  // The option commands of the window's menus (controller/OptionCommands.h).
  TOptionCommands& Commands() { return FCommands; }

  // The command line the program was started with, and its long options'
  // changes to the run: the run's options (from the settings at start-up)
  // become ProgramRunOptions of them, the line and those changes. Values
  // never reach the settings.
  void SetProgramRun(const TCommandLine& line, const TRunOptionsEdits& longOptions = {});
  const TCommandLine& CommandLine() const { return FCommandLine; }
  // Runs that command line; returns the process exit code of the run's
  // outcome (controller/ExitCodes.h: 0 once a batch run produced and saved
  // its pictures, or an open form produced a picture; 1 no picture; 3, 4 for
  // an unreadable source or a file that could not be written). Report() says
  // what happened. showResultsMs: how long a batch run keeps showing its
  // results after saving (0 without a window).
  int RunCommandLine(int showResultsMs = 0);

  // The platform's text drawing for overlay captions (the Qt canvas in the
  // program); without one, captions are not drawn. Not owned.
  void SetCaptionCanvasProvider(TCaptionCanvasProvider* canvases) { FCaptionCanvases = canvases; }

  // The overlay of the current file and its offsets (controller/FileOverlay.h).
  TFileOverlay& Overlay() { return FOverlay; }
  // Draws the overlay composites of the main, channel B and false-colour
  // pictures with the current overlay settings and offsets (each only when
  // its picture is not empty; all empty when there is no overlay data).
  void ComposeOverlays();

  // The overlay position commands of the window's seven buttons: the reset
  // and the six steps (overlay/OverlayOptions.h). Each changes the offsets
  // (a northbound pass reverses every step's sign; the reset puts the
  // tracker's minute rows on the decoded minute markers), redraws the
  // composites and notifies OverlayChanged.
  void OverlayReset();
  void StepOverlay(TOverlayStep step);

  // Asks the source to end the replay after the block in progress; a run
  // that has not begun its replay yet skips it. Safe from any thread: a
  // front end that runs the controller on a worker calls it from its own.
  void RequestStop() { FRun.RequestStop(); }

  // The decode run: its chain, and what the last run found.
  TDecodeRun& DecodeRun() { return FRun; }

  TPersistedSettings& Settings() { return *FSettings; }
  // The options of the next run (and of post-processing the last one). The
  // option commands change them with their settings; SetRunOptions sets
  // them for the program run without touching the settings.
  const TRunOptions& Options() const { return FOptions; }
  void SetRunOptions(const TRunOptions& options) { FOptions = options; }

  // The result pictures.
  TResultPictures& Pictures() { return FPictures; }

  const TColourMapList& ColourMaps() const { return FColourMaps; }
  int CurrentColourMapIndex() const { return FCurrentColourMap; }  // -1: none
  void SelectColourMap(int index);

  // What the last run did, for --report; the parts of a run fill it in.
  const TRunReport& Report() const { return FReport; }
  TRunReport& Report() { return FReport; }

  // The statistics list of the last run, in order.
  const std::vector<std::string>& Statistics() const { return FStatistics.Lines(); }
  // A note on how the program came to run as it does (a display that could
  // not be reached): a warning of the report, and a line that heads the
  // statistics of every run from now on.
  void AddRunNote(const std::string& note);

  // The source being processed: its names and what it turned out to be.
  const TSource& Source() const { return FSource; }
  bool BatchMode() const { return FBatchMode; }
  bool UnsavedResults() const { return FUnsavedResults; }
  // A run or post-processing is in progress, or its event handling is
  // under way: no command may start another.
  bool Running() const { return FRunning || FPostProcessing || FPendingEventsDepth > 0; }
  bool QuorumVariant() const { return FQuorumVariant; }
  // The batch run asked (option K) to keep the window open after it.
  bool KeepOpen() const { return FOptions.KeepOpen; }

  // Esc was the last key pressed while the window itself had the focus.
  bool StopRequested() const { return FStopRequested; }
  // Safe from any thread, as RequestStop.
  void SetStopRequested(bool requested) { FStopRequested = requested; }

private:
  // A message to the user that is also a warning of the run's report.
  void Tell(const std::string& text);
  // The report's part of a post-processing: picture size, NOAA results.
  void ReportResults();
  // A picture file has been written: its name, kind, format and size.
  void RecordWrittenFile(const char* kind, const std::string& name);

  // Start-up steps.
  void LoadColourMaps();

  // Wave path steps: the run's part of the report, and what the run asks
  // of its host.
  void ReportRun(const TRunResult& run);
  void RecordingAccepted() override;
  void RateMeasured() override;
  bool DecodeUndeterminedAsNoaa() override;
  void FormatDecided(TDecodeParameters format) override;
  void ReplayStarted() override;
  void ReplayEnded(bool completed) override;
  void SetSourceNames(const std::string& fileName);
  void ReportPictureSizes();
  void EndRun();

  // The caption: SourceStem, then the satellite suffix, then the program.
  void SetCaption(const std::string& caption);
  void OnDecoderProgress(TProgressStage stage, int percent, const std::string& message);
  // The rows decoded since the last call go to the front end (during the
  // replay only).
  void SendDecodedRows();

  // Lets the front end handle its queued input in the middle of a run;
  // whatever it calls back meanwhile sees Running().
  void ProcessPendingEvents();
  bool IsWaveSource(const std::string& extension) const;  // lower case, with its dot

  // Overlay steps.
  void LoadOverlay();
  void ResetOverlayOffsetsFromNoaa();
  // After a NOAA result's offsets are reset: the tracker's overlay when it
  // left files, else the predicted one (when an element set file is set).
  void ChooseOverlaySource();

  void ReportMissingPicture();

  TFrontEnd& FFrontEnd;
  TSettingsStore& FStore;  // also holds the tracker's key and App Paths
  TControllerPaths FPaths;
  TRunReport FReport;
  TFrontEndMessageBox FMessageBox;
  TScopedMessageBoxService FMessageBoxInstalled;
  TFrontEndStatistics FStatistics;

  std::unique_ptr<TPersistedSettings> FSettings;
  TRunOptions FOptions;
  TCommandLine FCommandLine;

  TDecodeRun FRun;
  TOptionCommands FCommands{*this};
  TResultSaving FSaving{*this};
  TPicturePath FPicturePath{*this};

  TResultPictures FPictures;

  TFileOverlay FOverlay;
  TCaptionCanvasProvider* FCaptionCanvases = nullptr;

  TColourMapList FColourMaps;
  int FCurrentColourMap = -1;

  TSource FSource;
  bool FBatchMode = false;
  std::atomic<bool> FStopRequested{false};  // set from the front end's thread
  bool FReplaying = false;   // the source is replaying the wave file into the decoder
  int32_t FRowsSent = 0;     // rows of the raw picture the front end has had
  bool FUnsavedResults = false;
  bool FRunning = false;  // a run is in progress: no nested run may start
  bool FPostProcessing = false;
  int FPendingEventsDepth = 0;  // inside the front end's event handling
  bool FQuorumVariant = false;  // never persisted
};
