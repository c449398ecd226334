// A decode run's corrections of a recording as users have it, made before
// the decode: clipped carrier peaks rebuilt, one fixed gain that brings the
// signal to the format's recommended level once its type is known, and a
// resampling that takes a recorder's measured clock to the nominal rate.
// All change the stream in memory, so the chain's stages stay on fixed
// blocks at one rate. The clipping goes first, before any analysis and
// before a resampling would smear its flat tops; the clock comes before the
// level, since the type analysis itself needs lines of the nominal length.

#include <cmath>

#include "analysis/AnalysisPosition.h"
#include "analysis/AnalysisText.h"
#include "analysis/RecordingMeasures.h"
#include "decoder/SignalVideoDecode.h"
#include "formats/DecodeFormats.h"
#include "run/DecodeRun.h"
#include "run/RecommendedLevel.h"
#include "signal/ClockResampler.h"
#include "signal/Declipping.h"
#include "signal/SoundFiles.h"

namespace {

// A level this close to the recommended one is left alone, so that such a
// recording decodes exactly as it always did.
constexpr double LevelDeadBandDb = 1.5;
// A clock this close to nominal is left alone: the decoder follows a line
// half a sample longer or shorter than its own without losing the sync.
constexpr double ClockDeadBandHz = 0.5;
// A clock matched over fewer seconds than this is not trusted: on a pass
// that rises out of the noise, or from a wobbling recorder, the short
// baselines match a neighbouring stretch and read hundreds of ppm off.
constexpr double MinimumClockBaselineSeconds = 16.0;

double Db(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace

bool TDecodeRun::CorrectClock(int32_t& frames,
                                         int32_t acfRate) {
  if (!FOptions->CorrectSampleRate) return false;
  const double rate = MeasuredClockRate(frames, acfRate);
  if (rate == NominalRate) return false;
  const int64_t started = PerformanceCounter();
  TWaveStreamInput& stream = RecordingStream();
  // A recorder's clock lies within a percent or two of nominal, where the
  // short interpolator keeps the picture's band; a rate farther off takes
  // the general converter.
  const bool nearNominal = std::abs(rate / NominalRate - 1.0) <= MaxClockRatioDeviation;
  stream.SetSamples(nearNominal ? ResampleClock(stream.Samples(), rate, NominalRate)
                                : ResampleStream(stream.Samples(), rate, NominalRate));
  FResult.CorrectedFromRate = rate;
  frames = int32_t(stream.Samples().size());
  const std::string resampled = FormatText("clock resampled from %.1f Hz to %d Hz", rate, int(NominalRate));
  FResult.Conversion = FResult.Conversion ? *FResult.Conversion + "; " + resampled : resampled;
  LogLine(&FLog, "  Clock: resampled from %.1f Hz to %d Hz (%+.0f ppm) in %.0f msec", rate,
          int(NominalRate), (rate / NominalRate - 1.0) * 1e6,
          TicksToSeconds(PerformanceCounter() - started) * 1000.0);
  return true;
}

void TDecodeRun::Declip() {
  FDeclipGain = 1.0;
  // Rebuilt peaks lie beyond full scale: only the level normalisation that
  // follows can bring them back into range.
  if (!FOptions->NormaliseLevel) return;
  // A converted recording was declipped at its own rate, where the flat
  // tops are still flat.
  if (FSourceDeclipping.Clipping.Found()) {
    FDeclipGain = FSourceDeclipping.Gain;
    LogClipping(FSourceDeclipping.Clipping, FSourceDeclipping.Samples, FSourceDeclipping.Seconds);
    return;
  }
  const int64_t started = PerformanceCounter();
  // A file is read into memory to be looked at, and kept there only when
  // it clips: an unclipped one decodes from the file as it always did.
  std::unique_ptr<TWaveStreamInput> loaded;
  int64_t missing = 0;
  if (!FRecording.Stream()) loaded = FRecording.ReadStream(&missing);
  NoteFramesMissing(missing);
  TWaveStreamInput& stream = loaded ? *loaded : *FRecording.Stream();
  const double carrier = double(CarrierHz) / stream.SampleRate();
  const TClipping clipping = FindClipping(stream.Samples(), carrier);
  if (!clipping.Found()) return;
  const std::vector<float> rebuilt = ReconstructClipped(stream.Samples(), clipping, carrier);
  FDeclipGain = GainWithinFullScale(rebuilt);
  ScaleSamples(rebuilt, FDeclipGain, stream.MutableSamples());
  if (loaded) FRecording.HoldStream(std::move(loaded), FRecording.FileName());
  LogClipping(clipping, int64_t(rebuilt.size()), TicksToSeconds(PerformanceCounter() - started));
}

void TDecodeRun::LogClipping(const TClipping& clipping, int64_t samples, double seconds) {
  LogLine(&FLog, "  Clipping: %lld samples (%.2f %%) beyond %+d / %+d reconstructed in %.0f msec",
          static_cast<long long>(clipping.Samples), 100.0 * double(clipping.Samples) / double(samples),
          int(clipping.High), int(clipping.Low), seconds * 1000.0);
}

void TDecodeRun::NormaliseLevel(TDecodeParameters format, int32_t frames) {
  if (!FOptions->NormaliseLevel) return;
  const double gain = LevelGain(format, frames);
  FResult.LevelGain = gain * FDeclipGain;
  if (gain != 1.0) ScaleSamples(RecordingStream().MutableSamples(), gain);
}

double TDecodeRun::LevelGain(TDecodeParameters format, int32_t frames) {
  const TSignalLevel level = MeasureSignalLevel(RecordingInput(), FResult.SampleRate, frames);
  if (level.PeakLevel <= 0.0) {
    FLog.Add("  Signal level: no signal, left unchanged");
    return 1.0;
  }
  const double target = RecommendedRawLevel(format);
  const double db = Db(target / level.PeakLevel);
  // A declipped stream was scaled into range already: the line gives the
  // recording's level and the whole gain from it.
  const bool scaled = FDeclipGain != 1.0;
  const bool unchanged = !scaled && std::abs(db) <= LevelDeadBandDb;
  const double peak = level.PeakLevel / FDeclipGain;
  const std::string measured = FormatText("  Signal level: peak %.0f (%.1f dBFS), recommended %.0f: ",
                                          peak, Db(peak / 32768.0), target);
  FLog.Add(measured + (unchanged ? FormatText("left unchanged (within %.1f dB)", LevelDeadBandDb)
                                        : FormatText("gain %+.1f dB", Db(target / peak))));
  return unchanged ? 1.0 : target / level.PeakLevel;
}

double TDecodeRun::MeasuredClockRate(int32_t frames,
                                                int32_t acfRate) {
  // A rate the user chose for this run is the rate the decoder is to
  // assume: the stream is left as recorded.
  const int32_t chosen = FOptions->SampleRate;
  if (chosen != NominalRate) {
    LogLine(&FLog, "  Sampling freq %d Hz chosen by the user: clock not corrected", int(chosen));
    return NominalRate;
  }
  const TClockMeasurement clock = RefineSamplingRate(RecordingInput(), FResult.SampleRate,
                                                     frames, acfRate > 0 ? acfRate : NominalRate);
  if (clock.BaselineSeconds < MinimumClockBaselineSeconds) {
    LogLine(&FLog, "  Clock: lines matched over %.0f s only (%.0f s needed), not resampled",
            clock.BaselineSeconds, MinimumClockBaselineSeconds);
    return NominalRate;
  }
  LogLine(&FLog, "  Clock: sampling freq %.1f Hz, measured over %.0f s", clock.Rate,
          clock.BaselineSeconds);
  FResult.MeasuredRate = clock.Rate;
  if (std::abs(clock.Rate - NominalRate) <= ClockDeadBandHz) {
    LogLine(&FLog, "  Clock: within %.1f Hz of %d Hz, not resampled", ClockDeadBandHz,
            int(NominalRate));
    return NominalRate;
  }
  return clock.Rate;
}

TWaveStreamInput& TDecodeRun::RecordingStream() {
  // A file the reader took as it is comes into memory to be changed.
  int64_t missing = 0;
  TWaveStreamInput& stream = FRecording.LoadStream(&missing);
  NoteFramesMissing(missing);
  return stream;
}

void TDecodeRun::ReportLineStartRate() {
  // The synchronous detector's samples follow the carrier, not the clock.
  if (!FOptions->CorrectSampleRate || FOptions->TapeInput) return;
  const TLineStartFit fit = FitLineStarts(FDecoder->RowStarts(),
                                          FDecoder->SamplesPerLine(),
                                          FDecoder->LinesPerSecond());
  if (fit.Rate <= 0.0) return;
  // On the recording's own clock, to compare with the measured one.
  const double scale = FResult.CorrectedFromRate > 0.0 ? FResult.CorrectedFromRate / NominalRate : 1.0;
  LogLine(&FLog, "  Line starts give sampling freq %.1f Hz (%d lines)",
          fit.Rate * scale, int(fit.Rows));
}
