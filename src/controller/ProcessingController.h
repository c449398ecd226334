#pragma once

// The non-visual heart of the program: owns the settings, the decode run
// (run/DecodeRun.h, with the signal chain and the decoder) and every result
// picture; opens a source file, has the run decode it, then post-processes
// and saves; reports everything through its front end.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "controller/CommandLine.h"
#include "controller/ControllerPaths.h"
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

  // A recording (".wav" and what the converter reads) or a picture file
  // (".bmp", ".jpg", ".png"); anything else is false, with no notification.
  // True when a non-empty main picture was produced.
  bool OpenSource(const std::string& fileName);
  // Whether OpenSource takes the file by its extension.
  bool CanOpen(const std::string& fileName) const;
  bool ProcessWaveFile(const std::string& fileName);
  // The picture path (controller/PicturePath.h).
  TPicturePath& PicturePath() { return FPicturePath; }
  // The result pictures from the decoder's raw picture; true when the main
  // picture is not empty. Refused (false) from the event handling during a
  // run or post-processing: a half-decoded picture must not be published.
  bool PostProcess();
  // Saving the result pictures (controller/ResultSaving.h).
  TResultSaving& Saving() { return FSaving; }
  // A file chosen in the Open dialog or dropped: it becomes Source().FileName,
  // its folder SourceFolder, and it is opened.
  bool OpenChosenFile(const std::string& fileName);

  // The option commands of the window's menus (controller/OptionCommands.h).
  TOptionCommands& Commands() { return FCommands; }

  // The command line and its long options' changes become the run's options
  // (ProgramRunOptions); the values never reach the settings.
  void SetProgramRun(const TCommandLine& line, const TRunOptionsEdits& longOptions = {});
  const TCommandLine& CommandLine() const { return FCommandLine; }
  // Runs that command line; returns the exit code of its outcome
  // (controller/ExitCodes.h). showResultsMs: how long a batch run keeps
  // showing its results after saving (0 without a window).
  int RunCommandLine(int showResultsMs = 0);

  // Text drawing for overlay captions; without one they are not drawn. Not owned.
  void SetCaptionCanvasProvider(TCaptionCanvasProvider* canvases) { FCaptionCanvases = canvases; }

  // The overlay of the current file and its offsets (controller/FileOverlay.h).
  TFileOverlay& Overlay() { return FOverlay; }
  // The overlay composites of the non-empty pictures (none without overlay data).
  void ComposeOverlays();

  // The overlay position buttons: a northbound pass reverses every step's
  // sign; the reset puts the tracker's minute rows on the decoded markers.
  // Each redraws the composites and notifies OverlayChanged.
  void OverlayReset();
  void StepOverlay(TOverlayStep step);

  // Ends the replay after the block in progress. Safe from any thread: a
  // front end that runs the controller on a worker calls it from its own.
  void RequestStop() { FRun.RequestStop(); }

  TDecodeRun& DecodeRun() { return FRun; }

  TPersistedSettings& Settings() { return *FSettings; }
  // The options of the next run and of post-processing the last one;
  // SetRunOptions leaves the settings alone.
  const TRunOptions& Options() const { return FOptions; }
  void SetRunOptions(const TRunOptions& options) { FOptions = options; }

  TResultPictures& Pictures() { return FPictures; }

  const TColourMapList& ColourMaps() const { return FColourMaps; }
  int CurrentColourMapIndex() const { return FCurrentColourMap; }  // -1: none
  void SelectColourMap(int index);

  // What the last run did, for --report.
  const TRunReport& Report() const { return FReport; }
  TRunReport& Report() { return FReport; }

  const std::vector<std::string>& Statistics() const { return FStatistics.Lines(); }
  // How the program came to run as it does (a display not reached): a report
  // warning, and the head of every run's statistics from now on.
  void AddRunNote(const std::string& note);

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
  void ReportResults();
  void RecordWrittenFile(const char* kind, const std::string& name);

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
  // The rows decoded since the last call (during the replay only).
  void SendDecodedRows();

  // Lets the front end handle its queued input in the middle of a run;
  // whatever it calls back meanwhile sees Running().
  void ProcessPendingEvents();
  bool IsWaveSource(const std::string& extension) const;  // lower case, with its dot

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
