// A decode run: from a recording to the decoder's raw picture, with the
// statistics lines of a run in their order.

#include "run/DecodeRun.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "analysis/AnalysisText.h"
#include "analysis/LineLayouts.h"
#include "analysis/VideoSnr.h"
#include "decoder/SignalVideoDecode.h"
#include "formats/DecodeFormats.h"

namespace {

constexpr int32_t MinimumSeconds = 30;

const char* const WrongFileMessage =
    "Orbitview expects an 11025 Hz sampling rate wave  file lasting at least 30 seconds.";
const char* const StoppedBeforeDecoding = "Stopped before decoding";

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
TSoundFormat WaveFormatOf(const TWaveLayout& layout) {
  const TWaveFormat& f = layout.Format;
  TSoundFormat format;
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

TDecodeRun::TDecodeRun(TStatisticsLog& log) : FLog(log) {
  FSource = std::make_unique<TSignalSource>("Signal_source");
  FSource->SetAGC(false);
  FSource->SetChannelSelect(chMonoToBoth);
  FDecoder = std::make_unique<TSatelliteVideoDecoder>("Video_decoder");
  FAmDemod = std::make_unique<TSignalHilbertAMDetector>("AM_demod2");
  FAmSyncDet = std::make_unique<TSignalHilbertSyncAMDetector>("AM_sync_det");
  FSource->SetDataSink(FAmDemod.get());
  FAmDemod->SetDataSink(FDecoder.get());
  FAmSyncDet->SetDataSink(FDecoder.get());
  FAnalysisAverage = std::make_unique<TSignalAverage>("Analysis_average");
}

TDecodeRun::~TDecodeRun() = default;

const TRunResult& TDecodeRun::Decode(const std::string& fileName, const TRunOptions& options,
                                     TDecodeRunHost& host) {
  FOptions = &options;
  FHost = &host;
  FResult = {};
  FDeclipGain = 1.0;
  FSourceDeclipping = {};
  FRecording.Release();
  int32_t frames = 0;
  if (Accept(fileName, frames)) {
    FResult.End = TRunEnd::NotDecoded;
    FHost->RecordingAccepted();
    Declip();
    std::optional<TDecodeParameters> found = AnalyseSatelliteType();
    const int32_t acfRate = MeasureSamplingRate(frames);
    // A clock far off nominal can hide the type's tones from the analysis.
    if (CorrectClock(frames, acfRate) && !found) found = AnalyseSatelliteType();
    found = DecideSatelliteType(frames, found);
    // A stop asked for during the analysis ends the run before its replay.
    std::optional<TDecodeParameters> format;
    if (FStopAsked) {
      FLog.Add(StoppedBeforeDecoding);
    } else if ((format = ConfirmUndeterminedType(found))) {
      NormaliseLevel(*format, frames);
      FHost->FormatDecided(*format);
      ApplySatelliteType(*format);
      ConfigureChain(*format, frames);
      if (FStopAsked) {
        FLog.Add(StoppedBeforeDecoding);
      } else {
        Replay();
        FResult.End = TRunEnd::Decoded;
      }
    }
  }
  // The pictures are finished from the raw picture only: the recording
  // goes with the run.
  FRecording.Release();
  FOptions = nullptr;
  FHost = nullptr;
  return FResult;
}

void TDecodeRun::RequestStop() {
  FStopAsked = true;
  FSource->Stop();
}

void TDecodeRun::Fail(TRunFailure failure, const std::string& reason) {
  FResult.Failure = failure;
  FResult.Reason = reason;
}

void TDecodeRun::Refuse(TRunFailure failure, const std::string& reason, const std::string& message) {
  Fail(failure, reason);
  FResult.Message = message;
}

void TDecodeRun::Warn(const std::string& line) { FLog.Warn(line); }

bool TDecodeRun::Accept(const std::string& fileName, int32_t& frames) {
  std::unique_ptr<TWaveFileInput> file = TWaveFileInput::Open(fileName);
  int32_t rate = 0;
  const bool header = file && GetWaveFileInfo(*file, rate, frames);
  // Anything but a wave file the reader replays as it is goes through the
  // converter, when it may.
  if (file && FOptions->ConvertOtherFormats && !(header && ReplaysAsItIs(*file, NominalRate))) {
    file.reset();
    return Convert(fileName, frames);
  }
  if (!header) {
    const std::string reason = UnreadableWaveReason(fileName, file != nullptr);
    Refuse(TRunFailure::UnreadableSource, reason, reason);
    return false;
  }
  const TWaveLayout layout = LocateWaveChunks(*file);
  FResult.InputFormat = WaveFormatOf(layout);
  FResult.SampleRate = rate;
  // Without the converter only the reader's own samples can be decoded; any
  // other layout at the right rate would replay as the wrong samples.
  if (rate == NominalRate && !ReplaysAsItIs(*file, rate)) {
    const TSoundFormat& f = *FResult.InputFormat;
    const std::string reason = fileName + " holds " + f.Encoding + " samples in " +
                               std::to_string(f.Channels) +
                               " channel(s); without conversion only 8 or 16-bit PCM, mono or "
                               "stereo, is read.";
    Refuse(TRunFailure::UnreadableSource, reason, reason);
    return false;
  }
  if (rate == NominalRate && frames / rate >= MinimumSeconds) {
    const std::string cut = WaveCutShort(layout);
    if (!cut.empty()) {
      FResult.RecordingEndedEarly = true;
      Warn(fileName + " " + cut + ": what it holds is decoded");
    }
    FRecording.HoldFile(std::move(file), fileName);
    return true;
  }
  char found[96];
  std::snprintf(found, sizeof found, " This one is sampled at %d Hz and lasts %.1f s.", int(rate),
                rate > 0 ? double(frames) / rate : 0.0);
  Refuse(TRunFailure::NotAccepted, WrongFileMessage + std::string(found), WrongFileMessage);
  return false;
}

bool TDecodeRun::Convert(const std::string& fileName, int32_t& frames) {
  TConvertedRecording converted;
  try {
    TConversionWork work;
    work.Declip = FOptions->NormaliseLevel;
    converted = ConvertRecording(fileName, NominalRate, work);
  } catch (const ERecordingError& error) {
    Refuse(TRunFailure::UnreadableSource, error.what(), error.what());
    return false;
  }
  FResult.SampleRate = NominalRate;
  FSourceDeclipping = converted.Declipped;
  frames = int32_t(converted.Stream->Samples().size());
  FResult.InputFormat = converted.From;
  const std::string conversion = DescribeSoundFormat(converted.From) + " to " +
                                 std::to_string(NominalRate) + " Hz, 16 bit, 1 channel";
  FResult.Conversion = conversion;
  FLog.Add("Converted " + conversion);
  FLog.Add(FormatText("Conversion time: %.0f msec", converted.Seconds * 1000.0));
  if (!converted.Damage.empty()) {
    FResult.RecordingEndedEarly = true;
    Warn(fileName + " " + converted.Damage + ": what it holds is decoded");
  }
  // The minimum applies to what the decoder will see.
  if (frames / NominalRate < MinimumSeconds) {
    const std::string reason = FormatText("%.1f", double(frames) / NominalRate) + " seconds of " +
                               fileName + " converted: Orbitview needs a recording of at least " +
                               std::to_string(MinimumSeconds) + " seconds.";
    Refuse(TRunFailure::NotAccepted, reason, reason);
    return false;
  }
  FRecording.HoldStream(std::move(converted.Stream), fileName);
  return true;
}

void TDecodeRun::NoteFramesMissing(int64_t missing) {
  if (missing <= 0) return;
  FResult.RecordingEndedEarly = true;
  Warn(FRecording.FileName() + " ended while it was read: the last " + std::to_string(missing) +
       " frames (" + FormatText("%.1f", double(missing) / NominalRate) +
       " s) are missing from the picture");
}

std::optional<TDecodeParameters> TDecodeRun::AnalyseSatelliteType() {
  TAnalysisOutcome outcome;
  for (double position : {0.5, 0.4, 0.6}) {
    try {
      outcome = AnalyseFile(RecordingInput(), FOptions->Geostationary, &FLog,
                            FAnalysisAverage.get(), position);
    } catch (const std::exception& error) {
      // An analysis that cannot run leaves the type undetermined; the
      // reason goes to the diagnostics.
      FLog.Add(error.what());
      outcome = TAnalysisOutcome{};
    }
    if (outcome.Result) break;
  }
  FLog.Add(FormatText("Net signal analysis time: %.0f msec", outcome.ElapsedSeconds * 1000.0));
  FResult.FormatCode = CodeOfFormat(outcome.Result);
  return outcome.Result;
}

int32_t TDecodeRun::MeasureSamplingRate(int32_t frames) {
  std::vector<float>& acf = FResult.Autocorrelation;
  FLog.Add("Using ACF to measure sampling frequency");
  acf.assign(size_t(FResult.SampleRate) * 2, 0.0f);  // rate x 8 bytes of floats
  TSamplingRateMeasurement measured;
  try {
    measured = ::MeasureSamplingRate(RecordingInput(), acf, nullptr, 0, FResult.SampleRate,
                                     frames, 0.5);
  } catch (const std::exception& error) {
    FLog.Add(error.what());
  }
  FLog.Add(FormatText("ACF analysis time: %.0f msec.", measured.ElapsedSeconds * 1000.0));
  FLog.Add(FormatText("  ACF derived sampling freq: %d Hz  (using %d Hz tone)",
                      int(measured.MeasuredRate), 0));
  if (measured.MeasuredRate > 0) FResult.MeasuredRate = measured.MeasuredRate;
  FHost->RateMeasured();
  return measured.MeasuredRate;
}

std::optional<TDecodeParameters> TDecodeRun::DecideSatelliteType(
    int32_t frames, std::optional<TDecodeParameters> toneFormat) {
  std::optional<TDecodeParameters> format = toneFormat;
  if (FOptions->SatelliteFormat) {
    format = FOptions->SatelliteFormat;
    FLog.Add(std::string("Satellite format chosen by the user: ") + LayoutFormatName(*format));
  } else if (FOptions->LayoutRecognition) {
    TLayoutRecognition layouts;
    try {
      layouts = RecogniseLineLayout(RecordingInput(), FResult.SampleRate, frames, toneFormat);
    } catch (const std::exception& error) {
      FLog.Add(error.what());
      return toneFormat;
    }
    std::string matches = "  layout match:";
    for (const TLayoutMatch& m : layouts.Matches)
      matches += FormatText(" %s %.2f", LayoutFormatName(m.Format), m.Match);
    FLog.Add("Line layout analysis over the whole file...");
    FLog.Add(matches);
    if (layouts.SteadyCarrier)
      FLog.Add("  a steady carrier: no lines to recognise");
    else if (!layouts.Result)
      FLog.Add("  no format's line layout matches clearly");
    else if (layouts.Result == toneFormat)
      FLog.Add(std::string("  line layout agrees: ") + LayoutFormatName(*layouts.Result));
    else
      FLog.Add(std::string("  analyser recognised ") + LayoutFormatName(*layouts.Result) +
               " by its line layout");
    FLog.Add(FormatText("Line layout analysis time: %.0f msec", layouts.ElapsedSeconds * 1000.0));
    format = layouts.Result;
  }
  FResult.FormatCode = CodeOfFormat(format);
  return format;
}

std::optional<TDecodeParameters> TDecodeRun::ConfirmUndeterminedType(
    std::optional<TDecodeParameters> format) {
  if (format) return format;
  if (!FHost->DecodeUndeterminedAsNoaa()) {
    Fail(TRunFailure::NotRecognised,
         FOptions->LayoutRecognition
             ? "The type of transmission could not be determined: no format's tones or line "
               "layout were found (the analysis lines list the levels found)."
             : "The type of transmission could not be determined: no format's tones were found "
               "(the analysis lines list the levels found).");
    return std::nullopt;
  }
  return dpNOAAapt;
}

void TDecodeRun::ApplySatelliteType(TDecodeParameters format) {
  FDecoder->SetDecodeParameters(format);
  if (format == dpOkean) FDecoder->SetImageWidth(OkeanImageWidth);
}

TDetectorChoice TDecodeRun::NarrowFor(TDecodeParameters format) const {
  return NarrowDetector(FOptions->InputFilter, format == dpMeteor || format == dpResurs);
}

TDetectorChoice TDecodeRun::ChooseDetector(TDecodeParameters format, int32_t frames) {
  const TDetectorChoice narrow = NarrowFor(format);
  // The synchronous detector of tape input keeps its table, and the
  // specified line assembly its detector.
  if (FOptions->TapeInput || FOptions->SpecifiedDecoding || FOptions->DetectorBandwidth == dbNarrow)
    return narrow;
  const TDetectorChoice full = FullBandDetector();
  if (FOptions->DetectorBandwidth == dbFull) return full;
  // Auto: only APT video carries detail beyond the narrow band.
  if (format != dpNOAAapt) return narrow;
  const TVideoSnr snr = MeasureAptVideoSnr(RecordingInput(), FResult.SampleRate, frames, 0.5,
                                           {full.BandwidthHz, full.Taps});
  if (!snr.Measured) {
    FLog.Add("Video SNR: no sync found, narrow detector bandwidth");
    return narrow;
  }
  const TBandChoice band = BandForVideoSnr(snr.Db, snr.DetailDb, narrow);
  // No detail above the noise is said as such, not as its -99 dB marker.
  const std::string detail = snr.DetailDb <= -MaxVideoSnrDb ? std::string("none above the noise")
                                                            : FormatText("%.1f dB", snr.DetailDb);
  FLog.Add(FormatText("Video SNR: %.2f dB over %d lines, detail %s, %s detector bandwidth (%d Hz)",
                      snr.Db, snr.Lines, detail.c_str(), band.Name, band.Detector.BandwidthHz));
  return band.Detector;
}

void TDecodeRun::ConfigureChain(TDecodeParameters format, int32_t frames) {
  FAmDemod->SetCarrierFrequency(CarrierHz);
  FAmSyncDet->SetCarrierFrequency(CarrierHz);
  FAmSyncDet->SetQFactor(72);

  const TDetectorChoice choice = ChooseDetector(format, frames);
  TSignalHilbertDownshift* detector = FAmDemod.get();
  if (FOptions->TapeInput) detector = FAmSyncDet.get();
  detector->SetSampleRate(FResult.SampleRate);
  detector->SetFilterTaps(choice.Taps);
  detector->SetBandwidth(choice.BandwidthHz);
  FSource->SetDataSink(detector);
  FDecoder->SetMatchedSampling(choice.MatchedSampling);
  // A wider band than the narrow one serves the picture's samples only: the
  // line tracking finds the syncs on the narrow band's envelope beside it,
  // where the wide band's extra noise does not jitter the lines.
  const TDetectorChoice narrow = NarrowFor(format);
  const bool syncBeside = detector == FAmDemod.get() && !FOptions->SpecifiedDecoding &&
                          !(choice == narrow);
  FAmDemod->SetSyncBand(syncBeside ? narrow.BandwidthHz : 0, narrow.Taps);
  FDecoder->SetSyncEnvelopeBeside(syncBeside);
  // The line tracking gets the recording's last lines too: the source sends
  // the short last block and flushes the detector's filter with silence,
  // which the decoder keeps out of the picture. The synchronous detector
  // resamples, so its delay is no whole number of the decoder's positions;
  // it and the specified line assembly keep the whole-block replay.
  const bool flush = !FOptions->TapeInput && !FOptions->SpecifiedDecoding;
  FSource->SetFlushAtEnd(flush);
  FDecoder->SetChainDelay(flush ? detector->Taps() / 2 : -1);
  FDecoder->Prepare(DecoderRate(*FOptions), *FOptions);
}

void TDecodeRun::Replay() {
  ResetStageTimes();
  try {
    FHost->ReplayStarted();
    std::string inMemory;
    TWaveInput& input = FRecording.ReplayInput(inMemory);
    if (!inMemory.empty()) FLog.Add("Recording replayed from memory: " + inMemory);
    FSource->PlayInput(input, FRecording.FileName(), 0, 0);
    FHost->ReplayEnded(true);
  } catch (const std::exception& error) {
    FHost->ReplayEnded(false);
    // The decoder finishes with what it has; the pictures are still made,
    // and the diagnostics say why the replay ended.
    Warn(error.what());
  }
  NoteFramesMissing(FSource->FramesMissing());
  FResult.AppliedRate = DecoderRate(*FOptions);
  const IplImage* raw = FDecoder->RawPicture();
  FResult.LinesDecoded = raw ? raw->height : 0;
  FLog.Add("Wave file processing time: " + std::to_string(FDecoder->DecodeTime()) +
           " millisecs (elapsed)");
  ReportStageTimes();
  ReportLineStartRate();
}

std::vector<TSignalProcessor*> TDecodeRun::ChainStages() const {
  std::vector<TSignalProcessor*> stages;
  for (TSignalProcessor* stage = FSource.get(); stage; stage = stage->DataSink()) {
    if (std::find(stages.begin(), stages.end(), stage) != stages.end()) break;
    stages.push_back(stage);
  }
  return stages;
}

void TDecodeRun::ResetStageTimes() {
  for (TSignalProcessor* stage : ChainStages()) stage->SetProcessingTicks(0);
}

void TDecodeRun::ReportStageTimes() {
  for (const TSignalProcessor* stage : ChainStages()) {
    const double ms = double(stage->ProcessingTicks()) * 1000.0 / double(PerformanceFrequency);
    FLog.Add("  " + stage->Name() + FormatText("    %.0f ms", ms));
  }
}
