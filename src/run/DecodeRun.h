#pragma once

// One decode of a recording, below the controller and free of the window:
// the recording opened once and held once (run/RunRecording.h), converted
// to 16-bit 11025 Hz samples when the reader cannot replay it as it is,
// declipped, its clock and level corrected, analysed for its format, and
// replayed through the signal chain into the decoder's raw picture. The run
// owns the chain, so the decoder keeps the raw picture for the pictures the
// controller then finishes from it. What the run found comes back in a
// TRunResult; its statistics lines go to the log as they come; what needs
// the user or the front end goes to its host.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/SignalAnalysis.h"
#include "formats/StatisticsLog.h"
#include "run/DetectorChoice.h"
#include "run/RunOptions.h"
#include "run/RunRecording.h"
#include "signal/SignalAverage.h"
#include "signal/SignalDetectors.h"
#include "signal/SignalSource.h"
#include "signal/SoundFiles.h"

class TSatelliteVideoDecoder;

// What the controller does for a run while it goes.
class TDecodeRunHost {
public:
  virtual ~TDecodeRunHost() = default;
  // The recording is accepted: its analysis begins.
  virtual void RecordingAccepted() = 0;
  // The sampling rate was measured (the result's autocorrelation is new).
  virtual void RateMeasured() = 0;
  // No format was recognised: true decodes the recording as NOAA.
  virtual bool DecodeUndeterminedAsNoaa() = 0;
  // The format is decided and the level corrected; the chain is set up
  // for it next.
  virtual void FormatDecided(TDecodeParameters format) = 0;
  // Around the replay into the decoder (the decoder's progress comes
  // between); completed: it ended without an error.
  virtual void ReplayStarted() = 0;
  virtual void ReplayEnded(bool completed) = 0;
};

// How far a run got.
enum class TRunEnd {
  Refused,     // the recording was not accepted: nothing was analysed
  NotDecoded,  // analysed, then stopped or of no format: no replay
  Decoded,     // replayed into the decoder's raw picture
};

// Why a run failed, for the report's outcome (none: it did not).
enum class TRunFailure { None, UnreadableSource, NotAccepted, NotRecognised };

struct TRunResult {
  TRunEnd End = TRunEnd::Refused;
  TRunFailure Failure = TRunFailure::None;
  std::string Reason;   // the report's reason of the failure
  std::string Message;  // what the user is told of a refused recording

  // The run's part of the report.
  std::optional<TSoundFormat> InputFormat;  // the recording as stored
  std::optional<std::string> Conversion;    // how it was converted for decoding
  std::optional<double> LevelGain;          // the level correction's whole gain
  std::optional<int> FormatCode;            // the analysis result as reported: CodeOfFormat
  std::optional<double> MeasuredRate;       // Hz, by autocorrelation or the clock
  std::optional<int32_t> AppliedRate;       // Hz, the decoder's
  std::optional<int32_t> LinesDecoded;      // rows of the raw picture
  bool RecordingEndedEarly = false;         // the recording held less than it stated

  // The rates.
  int32_t SampleRate = 0;          // Hz of the stream the chain read
  double CorrectedFromRate = 0.0;  // the recorder's clock it was resampled from; 0: not
  std::vector<float> Autocorrelation;  // of the sampling rate measurement
};

class TDecodeRun {
public:
  // The statistics lines of every run go to log, which outlives the run.
  TDecodeRun(TStatisticsLog& log);
  ~TDecodeRun();
  TDecodeRun(const TDecodeRun&) = delete;
  TDecodeRun& operator=(const TDecodeRun&) = delete;

  // Decodes the recording fileName with options; the decoder then holds
  // its raw picture. The recording is released when it returns.
  const TRunResult& Decode(const std::string& fileName, const TRunOptions& options,
                           TDecodeRunHost& host);
  // The last run's result (the one in progress while it runs).
  const TRunResult& Result() const { return FResult; }
  // A source that is no recording (a picture reprocessed) has no result.
  void ForgetResult() { FResult = {}; }
  // The recording of the run in progress, as it was opened.
  const std::string& FileName() const { return FRecording.FileName(); }

  // Asks the source to end the replay after the block in progress; a run
  // that has not begun its replay skips it. Safe from any thread.
  void RequestStop();
  // Forgets a stop asked for before the next run.
  void ClearStopRequest() { FStopAsked = false; }
  bool StopAsked() const { return FStopAsked; }

  // The chain: the source, the two envelope detectors, the decoder, and
  // the averaging the analysis uses.
  TSignalSource& Source() { return *FSource; }
  TSignalHilbertAMDetector& AmDemod() { return *FAmDemod; }
  TSignalHilbertSyncAMDetector& AmSyncDet() { return *FAmSyncDet; }
  TSatelliteVideoDecoder& Decoder() { return *FDecoder; }
  const TSatelliteVideoDecoder& Decoder() const { return *FDecoder; }
  TSignalAverage& AnalysisAverage() { return *FAnalysisAverage; }
  // Zeroes ProcessingTicks of every stage from the source along DataSink.
  void ResetStageTimes();
  // One statistics line "  <Name>    <ms> ms" per stage along the same path.
  void ReportStageTimes();

private:
  // Accepting the recording: the wave reader's own, else converted.
  bool Accept(const std::string& fileName, int32_t& frames);
  bool Convert(const std::string& fileName, int32_t& frames);
  void Refuse(TRunFailure failure, const std::string& reason, const std::string& message);
  void Fail(TRunFailure failure, const std::string& reason);
  void Warn(const std::string& line);
  // The recording ended while it was read: warned. Nothing when missing is 0.
  void NoteFramesMissing(int64_t missing);

  // Analysis.
  TAnalysisInput RecordingInput() const { return FRecording.AnalysisInput(); }
  std::optional<TDecodeParameters> AnalyseSatelliteType();
  int32_t MeasureSamplingRate(int32_t frames);
  // The tone tests' format, the format forced by the options, or the one
  // the line layouts decide (with their statistics lines).
  std::optional<TDecodeParameters> DecideSatelliteType(int32_t frames,
                                                       std::optional<TDecodeParameters> toneFormat);
  // The format decided, or NOAA when the host says so for none.
  std::optional<TDecodeParameters> ConfirmUndeterminedType(std::optional<TDecodeParameters> format);

  // Corrections (RecordingCorrection.cpp): clipped carrier peaks rebuilt
  // and the stream scaled back into range (FDeclipGain); the clock once
  // measured (true when the stream was resampled); the level once the
  // type is known.
  void Declip();
  void LogClipping(const TClipping& clipping, int64_t samples, double seconds);
  bool CorrectClock(int32_t& frames, int32_t acfRate);
  double MeasuredClockRate(int32_t frames, int32_t acfRate);
  void NormaliseLevel(TDecodeParameters format, int32_t frames);
  double LevelGain(TDecodeParameters format, int32_t frames);
  // The recording's samples in memory, read from its file the first time.
  TWaveStreamInput& RecordingStream();

  // The chain for the format, and the replay.
  void ApplySatelliteType(TDecodeParameters format);
  // The detector for the run: the option, or for auto the measured video
  // SNR and picture detail of a NOAA recording (logged).
  TDetectorChoice ChooseDetector(TDecodeParameters format, int32_t frames);
  // The specified detector for the format and the input filter option.
  TDetectorChoice NarrowFor(TDecodeParameters format) const;
  void ConfigureChain(TDecodeParameters format, int32_t frames);
  void Replay();
  void ReportLineStartRate();
  std::vector<TSignalProcessor*> ChainStages() const;

  TStatisticsLog& FLog;
  std::unique_ptr<TSignalSource> FSource;
  std::unique_ptr<TSatelliteVideoDecoder> FDecoder;
  std::unique_ptr<TSignalHilbertAMDetector> FAmDemod;
  std::unique_ptr<TSignalHilbertSyncAMDetector> FAmSyncDet;
  std::unique_ptr<TSignalAverage> FAnalysisAverage;

  // Of the run in progress.
  const TRunOptions* FOptions = nullptr;
  TDecodeRunHost* FHost = nullptr;
  TRunRecording FRecording;
  TSourceDeclipping FSourceDeclipping;  // done by the converter, at the recording's rate
  double FDeclipGain = 1.0;  // the gain that brought a declipped stream into range
  TRunResult FResult;
  std::atomic<bool> FStopAsked{false};
};
