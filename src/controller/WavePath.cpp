// The wave path: a decode run (run/DecodeRun.h) from a recording to the
// decoder's raw picture, with the front end told as it goes, then
// post-processing.

#include <cstdio>
#include <exception>
#include <filesystem>

#include "controller/OutputNames.h"
#include "controller/ProcessingController.h"
#include "controller/SourceNames.h"

namespace {

const char* const UndeterminedTitle = "Orbitview cannot determine satellite type";
const char* const UndeterminedQuestion =
    "The wave file you are processing did not produce a definite satellite type when it was "
    "analysed.  As far as I can determine, this file is more likely to be NOAA than "
    "Meteor/Resurs.  If the file is not a NOAA one, you could try editing any noise or "
    "interference from the beginning of the file and opening the file again.  \r\rFor more "
    "information on what happened during analysis, please see the  Options -> View "
    "Diagnostics...  menu where the tone values found are listed compared to the required "
    "levels for each satellite. \r\rContinue processing as a NOAA satellite?";


// Fills the struct by position, so the order here has to follow the fields of TReportInputFormat.
TReportInputFormat ReportFormatOf(const TSoundFormat& format) {
  return {format.Container, format.Encoding, format.Channels, format.SampleRate, format.Frames};
}

// None ends in roNoPicture too, but ReportRun calls this only for a real failure.
TRunOutcome OutcomeOf(TRunFailure failure) {
  switch (failure) {
    case TRunFailure::UnreadableSource: return roUnreadableSource;
    case TRunFailure::NotAccepted: return roNotAccepted;
    case TRunFailure::NotRecognised: return roNotRecognised;
    case TRunFailure::None: break;
  }
  return roNoPicture;
}

}  // namespace

// The controller hands itself to the run, which reports back to it while decoding. The result is
// true only when the run ended as Decoded and PostProcess succeeded as well.
bool TProcessingController::ProcessWaveFile(const std::string& fileName) {
  FRunning = true;
  FSource.PictureSource = false;
  // Cleared before decoding starts, so that a stop asked for during an earlier run does not carry
  // over into this one.
  FStopRequested = false;
  FFrontEnd.RunStarted(false);
  FStatistics.Clear();

  const TRunResult& run = FRun.Decode(fileName, FOptions, *this);
  // Done before the kind of ending is looked at, so that a refused run also leaves its figures and
  // failure in the report.
  ReportRun(run);
  bool result = false;
  // A refused run shows its message and lists no picture sizes; every other ending lists them,
  // whether or not a picture was decoded.
  if (run.End == TRunEnd::Refused) {
    FFrontEnd.ProgressHidden();
    FFrontEnd.ShowMessage(run.Message, "");
  } else {
    if (run.End == TRunEnd::Decoded) {
      FFrontEnd.IntroductionChanged("");
      result = PostProcess();
    }
    FFrontEnd.ProgressHidden();
    ReportPictureSizes();
  }
  EndRun();
  return result;
}

void TProcessingController::ReportRun(const TRunResult& run) {
  if (run.InputFormat) FReport.InputFormat = ReportFormatOf(*run.InputFormat);
  // What the run did not get to stays as the report has it.
  const auto take = [](auto& field, const auto& value) {
    if (value) field = value;
  };
  take(FReport.Conversion, run.Conversion);
  take(FReport.LevelGain, run.LevelGain);
  take(FReport.FormatCode, run.FormatCode);
  take(FReport.MeasuredRate, run.MeasuredRate);
  take(FReport.AppliedRate, run.AppliedRate);
  take(FReport.LinesDecoded, run.LinesDecoded);
  // Only ever raised here: a run that did not end early leaves the flag as it was.
  if (run.RecordingEndedEarly) FReport.RecordingEndedEarly = true;
  if (run.Failure != TRunFailure::None) FReport.Fail(OutcomeOf(run.Failure), run.Reason);
}

void TProcessingController::RecordingAccepted() {
  FFrontEnd.IntroductionChanged("Processing - press Esc to stop");
  FFrontEnd.ProgressShown("Analysing signal", 0);
}

void TProcessingController::RateMeasured() { FFrontEnd.DiagnosticsChanged(); }

bool TProcessingController::DecodeUndeterminedAsNoaa() {
  // No and Cancel alike leave the recording undecoded.
  return !FBatchMode &&
         FFrontEnd.Ask(UndeterminedTitle, UndeterminedQuestion, abYesNoCancel, aaNo) == aaYes;
}

void TProcessingController::FormatDecided(TDecodeParameters format) {
  // Has to come first: it sets the bare stem as caption, which would otherwise replace the full
  // caption built below.
  SetSourceNames(FRun.FileName());
  LoadOverlay();
  FPictures.Clear(true);
  FSource.IsNoaa = format == dpNOAAapt;
  SetCaption(FSource.Caption + SatelliteCaptionSuffix(format, FOptions.SensorModel) + " - " +
             "Quillmoor's weather satellite decoder");
  FFrontEnd.TitleChanged(FSource.Caption);
}

void TProcessingController::ReplayStarted() { FReplaying = true; }

void TProcessingController::ReplayEnded(bool completed) {
  // The rows are sent while FReplaying is still set; a replay that was broken off sends none here
  // and only clears the flag.
  if (completed) SendDecodedRows();
  FReplaying = false;
}

void TProcessingController::SetSourceNames(const std::string& fileName) {
  FSource.Stem = SourceStemOf(fileName);
  FSource.Path = fileName;
  // An empty image folder is filled with the recording's own before the output name is built from
  // it. The setting then stays: a later recording from another folder is still written to the
  // first one's, unless the setting is emptied in between.
  if (FSettings->ImageFolder.Value().empty()) FSettings->ImageFolder.SetValue(FolderOf(fileName));
  FSource.OutputBaseName = OutputBaseNameFor(FSettings->ImageFolder.Value(), fileName);
  SetCaption(FSource.Stem);
}

void TProcessingController::ReportPictureSizes() {
  // Holds references, so that no bitmap is copied just to read its size.
  const struct {
    const char* name;
    const TExtBitmap& picture;
  } sizes[] = {{"Main", FPictures.Main},
               {"Channel A", FPictures.ChannelA},
               {"Channel B", FPictures.ChannelB},
               {"Channel C", FPictures.FalseColour}};
  for (const auto& size : sizes) {
    // The longest line takes 52 characters: a name of 9, two numbers of up to 11 and 21 of fixed
    // text.
    char line[96];
    std::snprintf(line, sizeof line, "%s bitmap: %d (W) x  %d (H)", size.name,
                  size.picture.Width(), size.picture.Height());
    FStatistics.Add(line);
  }
  FFrontEnd.DiagnosticsChanged();
}

// FRunning falls last, so the front end's RunEnded is still called with the run marked as going.
void TProcessingController::EndRun() {
  FFrontEnd.IntroductionChanged("");
  FFrontEnd.RunEnded();
  FRunning = false;
}
