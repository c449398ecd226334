/*
 * Opens a source file, sends it down the recording or the picture path, and relays the decoder's
 * progress to the front end during the run. At a running step new rows go out first, then the
 * front end handles its events, then a stop asked for meanwhile is passed to the run. FRunning and
 * FPendingEventsDepth mark these stretches, so that an event handled inside a run cannot open
 * another source.
 */
#include "controller/ProcessingController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "controller/DecodedRows.h"
#include "controller/SourceNames.h"
#include "decoder/SignalVideoDecode.h"
#include "signal/SoundFiles.h"

void TProcessingController::Tell(const std::string& text) {
  FReport.Warn(text);
  FFrontEnd.ShowMessage(text, "");
}

void TProcessingController::AddRunNote(const std::string& note) {
  FReport.Warn(note);
  FStatistics.KeepNote(note);
}

// Members are built in the order the header declares them, not as listed here: FReport must come
// before the message box and the statistics that use it, and FStatistics before FRun.
TProcessingController::TProcessingController(TFrontEnd& frontEnd, TSettingsStore& store,
                                             TControllerPaths paths,
                                             const std::string& windowFontName)
    : FFrontEnd(frontEnd),
      FStore(store),
      FPaths(std::move(paths)),
      FMessageBox(frontEnd, FReport),
      FMessageBoxInstalled(FMessageBox),
      FStatistics(frontEnd, FReport),
      FRun(FStatistics) {
  // The parameter paths has been moved from, so the code below must use FPaths.
  RegisterAppPath(store, FPaths.ProgramFile);
  FSettings = std::make_unique<TPersistedSettings>(store, ProgramKeyPath(FPaths.ProgramFile),
                                                   windowFontName);
  FOptions = RunOptionsFrom(*FSettings);

  // The callback keeps this, which stays valid because the controller cannot be copied or moved
  // and owns the run.
  FRun.Decoder().SetOnProgress([this](const void*, TProgressStage stage, int percent, bool,
                                       const TProgressRect&, const std::string& message) {
    OnDecoderProgress(stage, percent, message);
  });

  // Comes after the settings are made, because it reads the colour map index from them and may
  // write it back.
  LoadColourMaps();
}

TProcessingController::~TProcessingController() = default;

// The saved setting is an index into FColourMaps, so changing the order of these loads could make
// it pick another map.
void TProcessingController::LoadColourMaps() {
  for (const char* name : {"HSV", "HLS"}) {
    EnsureColourModelFile(FPaths.DataFolder, name, FPaths.InstalledDataFolder);
    LoadColourMap(FPaths.DataFolder, name, FColourMaps, FPaths.InstalledDataFolder);
  }
  LoadColourMap(FPaths.DataFolder, "User", FColourMaps, FPaths.InstalledDataFolder);
  // No map at all leaves the program without a current map rather than
  // failing at start-up.
  SelectColourMap(ColourMapIndex(FSettings->NoaaColourMapIndex.Value(), int(FColourMaps.size())));
}

// With two maps, index 2 becomes -1 and the saved index is left as it was, so the user's choice
// survives a start at which a map is missing.
void TProcessingController::SelectColourMap(int index) {
  FCurrentColourMap = index >= 0 && index < int(FColourMaps.size()) ? index : -1;
  if (FCurrentColourMap >= 0) FSettings->NoaaColourMapIndex.SetValue(FCurrentColourMap);
}

bool TProcessingController::IsWaveSource(const std::string& extension) const {
  return extension == WaveFileExtension ||
         (FOptions.ConvertOtherFormats && IsSoundFileExtension(extension));
}

namespace {

bool IsPictureExtension(const std::string& extension) {
  return extension == ".bmp" || extension == ".jpg" || extension == ".png";
}

}  // namespace

// Narrower than OpenSource: while other formats are converted, OpenSource also tries a file with
// an unknown extension as a recording, though this may answer false for it.
bool TProcessingController::CanOpen(const std::string& fileName) const {
  const std::string extension = LowerCaseExtension(fileName);
  return IsWaveSource(extension) || IsPictureExtension(extension);
}

bool TProcessingController::OpenSource(const std::string& fileName) {
  // A reload or an option change must not start a run inside the event
  // handling of a run in progress.
  if (Running()) return false;
  // Follows the Running check, so a refused call leaves the report of the run in progress
  // untouched.
  FReport.BeginSource(fileName);
  const std::string extension = LowerCaseExtension(fileName);
  // While other formats are converted, a recording is known by what it
  // holds, whatever its name: anything but a picture is tried as one (and
  // a file that is none is unreadable, as under a recording's extension).
  const bool wave =
      IsWaveSource(extension) || (FOptions.ConvertOtherFormats && !IsPictureExtension(extension));
  // Reached only while other formats are not converted; otherwise whatever is not a picture
  // already counts as a recording.
  if (!wave && !IsPictureExtension(extension)) {
    std::error_code ec;
    // The overload with an error code does not throw and gives false on an error, so a path that
    // cannot be examined is reported as not existing.
    if (!std::filesystem::exists(fileName, ec))
      FReport.Fail(roUnreadableSource, fileName + " does not exist.");
    else
      FReport.Fail(roUnsupportedSource,
                   fileName + " is neither a recording (.wav) nor a picture (.bmp, .jpg, .png).");
    return false;
  }
  // A stop left from an earlier run would be requested again at psStarting and end this one at
  // once.
  FRun.ClearStopRequest();
  TScopedFlag running(FRunning);
  return wave ? ProcessWaveFile(fileName) : FPicturePath.Process(fileName);
}

void TProcessingController::ProcessPendingEvents() {
  ++FPendingEventsDepth;
  // The destructor lowers the depth even when the front end throws; a depth left above zero would
  // refuse later runs and post-processing.
  struct TEnd {
    int& depth;
    ~TEnd() { --depth; }
  } end{FPendingEventsDepth};
  FFrontEnd.ProcessPendingEvents();
}

void TProcessingController::SendDecodedRows() {
  const IplImage* raw = FRun.Decoder().RawPicture();
  const int32_t decoded = FRun.Decoder().LineCount();
  // With 40 rows sent and 52 decoded, rows 40 to 51 go out; without new rows the front end is not
  // called.
  if (!FReplaying || !raw || decoded <= FRowsSent) return;
  FFrontEnd.RowsDecoded(DecodedRowsOf(*raw, FRowsSent, decoded, FRun.Decoder().MaxLineLength(),
                                      FRun.Decoder().ImageWidth()));
  FRowsSent = decoded;
}

void TProcessingController::OnDecoderProgress(TProgressStage stage, int percent,
                                              const std::string& message) {
  switch (stage) {
    case psStarting:
      FFrontEnd.ProgressShown(message, 0);
      FPictures.Main.SetSize(0, 0);
      FRowsSent = 0;
      // A stop asked for just before the replay began (which clears the
      // source's own request) still ends it at once.
      if (FRun.StopAsked()) FRun.RequestStop();
      break;
    case psRunning:
      SendDecodedRows();
      FFrontEnd.ProgressShown(message, percent);
      FFrontEnd.TitleChanged(std::to_string(percent) + "% - " + FSource.Caption);
      ProcessPendingEvents();
      // Tested after the events, since handling them may set the flag; the stop then takes effect
      // in this step, not the next.
      if (FStopRequested) RequestStop();
      break;
    case psEnding:
      FFrontEnd.ProgressHidden();
      break;
  }
}

void TProcessingController::SetCaption(const std::string& caption) {
  FSource.Caption = caption;
  FFrontEnd.CaptionChanged(caption);
}

