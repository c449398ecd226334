// The wave path: from a recording to the decoder's raw picture, then
// post-processing, with the statistics lines of a run in their order.

#include <cstdio>
#include <exception>
#include <filesystem>

#include "analysis/AnalysisText.h"
#include "analysis/LineLayouts.h"
#include "analysis/SignalAnalysis.h"
#include "analysis/VideoSnr.h"
#include "controller/OutputNames.h"
#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"
#include "formats/DecodeFormats.h"
#include "signal/SoundFiles.h"

namespace {

constexpr int32_t MinimumSeconds = 30;

const char* const WrongFileMessage =
    "Orbitview expects an 11025 Hz sampling rate wave  file lasting at least 30 seconds.";
const char* const UndeterminedTitle = "Orbitview cannot determine satellite type";
const char* const UndeterminedQuestion =
    "The wave file you are processing did not produce a definite satellite type when it was "
    "analysed.  As far as I can determine, this file is more likely to be NOAA than "
    "Meteor/Resurs.  If the file is not a NOAA one, you could try editing any noise or "
    "interference from the beginning of the file and opening the file again.  \r\rFor more "
    "information on what happened during analysis, please see the  Options -> View "
    "Diagnostics...  menu where the tone values found are listed compared to the required "
    "levels for each satellite. \r\rContinue processing as a NOAA satellite?";

const char* const StoppedBeforeDecoding = "Stopped before decoding";

std::string Format(const char* format, double value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string SatelliteCaptionSuffix(int code, TSensorModel model) {
  switch (code) {
    case arMeteor: return " - Meteor";
    case arResurs: return " - Resurs";
    case arNOAA:
      switch (model) {
        case smNOAA12: return " - NOAA 12";
        case smNOAA14: return " - NOAA 14";
        case smNOAA15: return " - NOAA 15";
        default: return " - NOAA";
      }
    case arOkean: return " - OKEAN";
    case arSich: return " - SICH";
    case arOkeanO: return " - OKEAN-O";
    case arMeteosat: return " - Meteosat";
    case arWEFAX: return " - WEFAX";
    default: return {};
  }
}

namespace {

// Why a file's wave header could not be read, in words the user can act on.
std::string UnreadableWaveReason(const std::string& fileName, bool opened) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec))
    return ec ? fileName + " cannot be read: " + ec.message() + "." : fileName + " does not exist.";
  if (!opened) return fileName + " cannot be read.";
  return fileName + " is not a wave recording: no RIFF WAVE header with \"fmt \" and \"data\" chunks.";
}

// The stored format of a wave file whose header could be read, in the
// converter's words.
TReportInputFormat WaveFormatOf(const TWaveLayout& layout) {
  const TWaveFormat& f = layout.Format;
  TReportInputFormat format;
  format.Container = "WAV";
  if (f.FormatTag != 1)
    format.Encoding = "format tag " + std::to_string(f.FormatTag);
  else if (f.BitsPerSample == 8)
    format.Encoding = "Unsigned 8 bit PCM";
  else
    format.Encoding = "Signed " + std::to_string(f.BitsPerSample) + " bit PCM";
  format.Channels = f.Channels;
  format.SampleRate = int32_t(f.SamplesPerSec);
  format.Frames = layout.Frames();
  return format;
}

// How a data chunk that states more than the file holds (a copy cut short, a
// recorder stopped mid-write) is cut, in the converter's words for a
// compressed file cut short; empty when it holds what it states, or states
// no length (0 or 0xFFFFFFFF: the rest of the file).
std::string WaveCutShort(const TWaveLayout& layout) {
  const uint64_t frameBytes = layout.Format.BlockAlign;
  if (layout.DataSize == 0 || layout.DataSize == 0xFFFFFFFFu || frameBytes == 0 ||
      layout.DataAvailable / frameBytes >= layout.DataSize / frameBytes)
    return {};
  return "is cut short (" + std::to_string(layout.DataAvailable / frameBytes) + " of " +
         std::to_string(layout.DataSize / frameBytes) + " frames)";
}

}  // namespace

bool TProcessingController::ProcessWaveFile(const std::string& fileName) {
  FRunning = true;
  FPictureSource = false;
  FStopRequested = false;
  FFrontEnd.RunStarted(false);
  FStatistics.Clear();

  bool result = false;
  int32_t frames = 0;
  if (AcceptWaveFile(fileName, frames)) {
    FFrontEnd.IntroductionChanged("Processing - press Esc to stop");
    FFrontEnd.ProgressShown("Analysing signal", 0);
    DeclipRecording(fileName);
    int code = AnalyseSatelliteType();
    const int32_t acfRate = MeasureSamplingRate(frames);
    // A clock far off nominal can hide the type's tones from the analysis.
    if (CorrectClock(frames, acfRate) && code == arNotRecognised)
      code = AnalyseSatelliteType();
    code = DecideSatelliteType(frames, code);
    // A stop asked for during the analysis ends the run before its replay.
    if (FStopAsked) {
      FStatistics.Add(StoppedBeforeDecoding);
    } else if (ConfirmUndeterminedType(code)) {
      NormaliseLevel(code, frames);
      SetSourceNames(fileName);
      LoadOverlay();
      EmptyResultPictures(true);
      FIsNoaa = false;
      ApplySatelliteType(code);
      ConfigureChain(code, frames);
      if (FStopAsked)
        FStatistics.Add(StoppedBeforeDecoding);
      else
        result = DecodeWaveFile(fileName);
    }
    FFrontEnd.ProgressHidden();
    ReportPictureSizes();
  }
  // The run's recording is closed (or its stream released) with the run.
  FRecording.Release();
  EndRun();
  return result;
}

bool TProcessingController::AcceptWaveFile(const std::string& fileName, int32_t& frames) {
  FRecording.Release();
  FCorrectedFromRate = 0.0;
  FSourceDeclipping = {};
  std::unique_ptr<TWaveFileInput> file = TWaveFileInput::Open(fileName);
  int32_t rate = 0;
  const bool header = file && GetWaveFileInfo(*file, rate, frames);
  // Anything but a wave file the reader replays as it is goes through the
  // converter, when it may.
  if (file && FOptions.ConvertOtherFormats && !(header && ReplaysAsItIs(*file, NominalRate))) {
    file.reset();
    return ConvertRecordingFile(fileName, frames);
  }
  if (!header) {
    const std::string reason = UnreadableWaveReason(fileName, file != nullptr);
    FReport.Fail(roUnreadableSource, reason);
    FFrontEnd.ShowMessage(reason, "");
    return false;
  }
  const TWaveLayout layout = LocateWaveChunks(*file);
  FReport.InputFormat = WaveFormatOf(layout);
  FWaveSampleRate = rate;
  // Without the converter only the reader's own samples can be decoded; any
  // other layout at the right rate would replay as the wrong samples.
  if (rate == NominalRate && !ReplaysAsItIs(*file, rate)) {
    const TReportInputFormat& f = *FReport.InputFormat;
    const std::string reason = fileName + " holds " + f.Encoding + " samples in " +
                               std::to_string(f.Channels) +
                               " channel(s); without conversion only 8 or 16-bit PCM, mono or "
                               "stereo, is read.";
    FReport.Fail(roUnreadableSource, reason);
    FFrontEnd.ProgressHidden();
    FFrontEnd.ShowMessage(reason, "");
    return false;
  }
  if (rate == NominalRate && frames / rate >= MinimumSeconds) {
    const std::string cut = WaveCutShort(layout);
    if (!cut.empty()) {
      FReport.RecordingEndedEarly = true;
      FStatistics.Warn(fileName + " " + cut + ": what it holds is decoded");
    }
    FRecording.HoldFile(std::move(file), fileName);
    return true;
  }
  char found[96];
  std::snprintf(found, sizeof found, " This one is sampled at %d Hz and lasts %.1f s.", int(rate),
                rate > 0 ? double(frames) / rate : 0.0);
  FReport.Fail(roNotAccepted, WrongFileMessage + std::string(found));
  FFrontEnd.ProgressHidden();
  FFrontEnd.ShowMessage(WrongFileMessage, "");
  return false;
}

bool TProcessingController::ConvertRecordingFile(const std::string& fileName, int32_t& frames) {
  TConvertedRecording converted;
  try {
    TConversionWork work;
    work.Declip = FOptions.NormaliseLevel;
    converted = ConvertRecording(fileName, NominalRate, work);
  } catch (const ERecordingError& error) {
    FReport.Fail(roUnreadableSource, error.what());
    FFrontEnd.ProgressHidden();
    FFrontEnd.ShowMessage(error.what(), "");
    return false;
  }
  FWaveSampleRate = NominalRate;
  FSourceDeclipping = converted.Declipped;
  frames = int32_t(converted.Stream->Samples().size());
  const TSoundFormat& from = converted.From;
  FReport.InputFormat = TReportInputFormat{from.Container, from.Encoding, from.Channels,
                                           from.SampleRate, from.Frames};
  const std::string conversion = DescribeSoundFormat(from) + " to " +
                                 std::to_string(NominalRate) + " Hz, 16 bit, 1 channel";
  FReport.Conversion = conversion;
  FStatistics.Add("Converted " + conversion);
  FStatistics.Add(Format("Conversion time: %.0f msec", converted.Seconds * 1000.0));
  if (!converted.Damage.empty()) {
    FReport.RecordingEndedEarly = true;
    FStatistics.Warn(fileName + " " + converted.Damage + ": what it holds is decoded");
  }
  // The minimum applies to what the decoder will see.
  if (frames / NominalRate < MinimumSeconds) {
    const std::string reason = Format("%.1f", double(frames) / NominalRate) +
                               " seconds of " + fileName +
                               " converted: Orbitview needs a recording of at least " +
                               std::to_string(MinimumSeconds) + " seconds.";
    FReport.Fail(roNotAccepted, reason);
    FFrontEnd.ProgressHidden();
    FFrontEnd.ShowMessage(reason, "");
    return false;
  }
  FRecording.HoldStream(std::move(converted.Stream), fileName);
  return true;
}

int TProcessingController::AnalyseSatelliteType() {
  TAnalysisOutcome outcome;
  for (double position : {0.5, 0.4, 0.6}) {
    try {
      outcome = AnalyseFile(RecordingInput(), FOptions.Geostationary, &FStatistics,
                            FAnalysisAverage.get(), position);
    } catch (const std::exception& error) {
      // An analysis that cannot run leaves the type undetermined; the
      // reason goes to the diagnostics.
      FStatistics.Add(error.what());
      outcome = TAnalysisOutcome{};
    }
    if (outcome.Result != arNotRecognised) break;
  }
  FStatistics.Add(Format("Net signal analysis time: %.0f msec", outcome.ElapsedSeconds * 1000.0));
  FReport.FormatCode = int(outcome.Result);
  return outcome.Result;
}

int32_t TProcessingController::MeasureSamplingRate(int32_t frames) {
  FAcfBuffer.clear();
  FStatistics.Add("Using ACF to measure sampling frequency");
  FAcfBuffer.assign(size_t(FWaveSampleRate) * 2, 0.0f);  // rate x 8 bytes of floats
  TSamplingRateMeasurement measured;
  try {
    measured = ::MeasureSamplingRate(RecordingInput(), FAcfBuffer, nullptr, 0,
                                     FWaveSampleRate, frames, 0.5);
  } catch (const std::exception& error) {
    FStatistics.Add(error.what());
  }
  FStatistics.Add(Format("ACF analysis time: %.0f msec.", measured.ElapsedSeconds * 1000.0));
  char line[128];
  std::snprintf(line, sizeof line, "  ACF derived sampling freq: %d Hz  (using %d Hz tone)",
                int(measured.MeasuredRate), 0);
  FStatistics.Add(line);
  if (measured.MeasuredRate > 0) FReport.MeasuredRate = measured.MeasuredRate;
  FFrontEnd.DiagnosticsChanged();
  return measured.MeasuredRate;
}

int TProcessingController::DecideSatelliteType(int32_t frames,
                                              int toneCode) {
  int code = toneCode;
  if (FOptions.SatelliteFormat != arNotRecognised) {
    code = FOptions.SatelliteFormat;
    FStatistics.Add(std::string("Satellite format chosen by the user: ") +
                    LayoutFormatName(TAnalysisResult(code)));
  } else if (FOptions.LayoutRecognition) {
    TLayoutRecognition layouts;
    try {
      layouts = RecogniseLineLayout(RecordingInput(), FWaveSampleRate, frames,
                                    TAnalysisResult(toneCode));
    } catch (const std::exception& error) {
      FStatistics.Add(error.what());
      return toneCode;
    }
    std::string matches = "  layout match:";
    for (const TLayoutMatch& m : layouts.Matches)
      matches += FormatText(" %s %.2f", LayoutFormatName(m.Format), m.Match);
    FStatistics.Add("Line layout analysis over the whole file...");
    FStatistics.Add(matches);
    if (layouts.SteadyCarrier)
      FStatistics.Add("  a steady carrier: no lines to recognise");
    else if (layouts.Result == arNotRecognised)
      FStatistics.Add("  no format's line layout matches clearly");
    else if (layouts.Result == toneCode)
      FStatistics.Add(std::string("  line layout agrees: ") + LayoutFormatName(layouts.Result));
    else
      FStatistics.Add(std::string("  analyser recognised ") + LayoutFormatName(layouts.Result) +
                      " by its line layout");
    FStatistics.Add(FormatText("Line layout analysis time: %.0f msec", layouts.ElapsedSeconds * 1000.0));
    code = layouts.Result;
  }
  FReport.FormatCode = code;
  return code;
}

bool TProcessingController::ConfirmUndeterminedType(int& code) {
  if (code != arNotRecognised) return true;
  const char* const reason =
      FOptions.LayoutRecognition
          ? "The type of transmission could not be determined: no format's tones or line layout "
            "were found (the analysis lines list the levels found)."
          : "The type of transmission could not be determined: no format's tones were found "
            "(the analysis lines list the levels found).";
  if (FBatchMode) {
    FReport.Fail(roNotRecognised, reason);
    return false;
  }
  if (FFrontEnd.Ask(UndeterminedTitle, UndeterminedQuestion, abYesNo, aaNo) != aaYes) {
    FReport.Fail(roNotRecognised, reason);
    return false;
  }
  code = arNOAA;
  return true;
}

void TProcessingController::SetSourceNames(const std::string& fileName) {
  FSourceStem = SourceStemOf(fileName);
  FSourcePath = fileName;
  if (FSettings->ImageFolder.Value().empty()) FSettings->ImageFolder.SetValue(FolderOf(fileName));
  FOutputBaseName = OutputBaseNameFor(FSettings->ImageFolder.Value(), fileName);
  SetCaption(FSourceStem);
}

void TProcessingController::ApplySatelliteType(int code) {
  FVideoDecoder->SetDecodeParameters(FormatOfAnalysisCode(code));
  if (code == arNOAA) FIsNoaa = true;
  if (code == arOkean) FVideoDecoder->SetImageWidth(OkeanImageWidth);
  SetCaption(FCaption + SatelliteCaptionSuffix(code, FOptions.SensorModel) + " - " +
             "Quillmoor's weather satellite decoder");
  FFrontEnd.TitleChanged(FCaption);
}

TDetectorChoice TProcessingController::ChooseDetector(int code, int32_t frames) {
  const TDetectorChoice narrow =
      NarrowDetector(FOptions.InputFilter, code == arMeteor || code == arResurs);
  // The synchronous detector of tape input keeps its table.
  if (FOptions.TapeInput || FOptions.DetectorBandwidth == dbNarrow) return narrow;
  const TDetectorChoice full = FullBandDetector();
  if (FOptions.DetectorBandwidth == dbFull) return full;
  // Auto: only APT video carries detail beyond the narrow band.
  if (code != arNOAA) return narrow;
  const TVideoSnr snr = MeasureAptVideoSnr(RecordingInput(), FWaveSampleRate,
                                           frames, 0.5, {full.BandwidthHz, full.Taps});
  if (!snr.Measured) {
    FStatistics.Add("Video SNR: no sync found, narrow detector bandwidth");
    return narrow;
  }
  const TBandChoice band = BandForVideoSnr(snr.Db, narrow);
  char line[96];
  std::snprintf(line, sizeof line, "Video SNR: %.2f dB over %d lines, %s detector bandwidth (%d Hz)",
                snr.Db, snr.Lines, band.Name, band.Detector.BandwidthHz);
  FStatistics.Add(line);
  return band.Detector;
}

void TProcessingController::ConfigureChain(int code, int32_t frames) {
  FAmDemod->SetCarrierFrequency(CarrierHz);
  FAmSyncDet->SetCarrierFrequency(CarrierHz);
  FAmSyncDet->SetQFactor(72);

  const TDetectorChoice choice = ChooseDetector(code, frames);
  TSignalHilbertDownshift* detector = FAmDemod.get();
  if (FOptions.TapeInput) detector = FAmSyncDet.get();
  detector->SetSampleRate(FWaveSampleRate);
  detector->SetFilterTaps(choice.Taps);
  detector->SetBandwidth(choice.BandwidthHz);
  FSignalSource->SetDataSink(detector);
  FVideoDecoder->SetTapeInput(FOptions.TapeInput);
  FVideoDecoder->SetMatchedSampling(choice.MatchedSampling);
  FVideoDecoder->SetSpecifiedDecoding(FOptions.SpecifiedDecoding);
  // The line tracking gets the recording's last lines too: the source sends
  // the short last block and flushes the detector's filter with silence,
  // which the decoder keeps out of the picture. The synchronous detector
  // resamples, so its delay is no whole number of the decoder's positions;
  // it and the specified line assembly keep the whole-block replay.
  const bool flush = !FOptions.TapeInput && !FOptions.SpecifiedDecoding;
  FSignalSource->SetFlushAtEnd(flush);
  FVideoDecoder->SetChainDelay(flush ? detector->Taps() / 2 : -1);
  FVideoDecoder->SetRXSampleRate(FOptions.TapeInput ? TapeInputRate(FOptions.SampleRate)
                                                    : FOptions.SampleRate);
}

bool TProcessingController::DecodeWaveFile(const std::string& fileName) {
  ResetStageTimes();
  try {
    FReplaying = true;
    FSignalSource->PlayInput(FRecording.Input(), fileName, 0, 0);
    SendDecodedRows();
    FReplaying = false;
  } catch (const std::exception& error) {
    FReplaying = false;
    // The decoder finishes with what it has; post-processing still runs,
    // and the diagnostics say why the replay ended.
    FStatistics.Warn(error.what());
  }
  NoteFramesMissing(fileName, FSignalSource->FramesMissing());
  FReport.AppliedRate = FVideoDecoder->RXSampleRate();
  const IplImage* raw = FVideoDecoder->RawPicture();
  FReport.LinesDecoded = raw ? raw->height : 0;
  FStatistics.Add("Wave file processing time: " + std::to_string(FVideoDecoder->DecodeTime()) +
                  " millisecs (elapsed)");
  ReportStageTimes();
  ReportLineStartRate();
  FFrontEnd.IntroductionChanged("");
  // Post-processing reads only the raw picture: the recording goes first.
  FRecording.Release();
  return PostProcess();
}

void TProcessingController::NoteFramesMissing(const std::string& fileName, int64_t missing) {
  if (missing <= 0) return;
  FReport.RecordingEndedEarly = true;
  FStatistics.Warn(fileName + " ended while it was read: the last " + std::to_string(missing) +
                   " frames (" + Format("%.1f", double(missing) / NominalRate) +
                   " s) are missing from the picture");
}

void TProcessingController::ReportPictureSizes() {
  const struct {
    const char* name;
    const TExtBitmap& picture;
  } sizes[] = {{"Main", FMainPicture},
               {"Channel A", FChannelAPicture},
               {"Channel B", FChannelBPicture},
               {"Channel C", FFalseColourPicture}};
  for (const auto& size : sizes) {
    char line[96];
    std::snprintf(line, sizeof line, "%s bitmap: %d (W) x  %d (H)", size.name,
                  size.picture.Width(), size.picture.Height());
    FStatistics.Add(line);
  }
  FFrontEnd.DiagnosticsChanged();
}

void TProcessingController::EndRun() {
  FFrontEnd.IntroductionChanged("");
  FFrontEnd.RunEnded();
  FRunning = false;
}
