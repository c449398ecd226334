#pragma once

// Analysis of a recording before it is decoded: which kind of transmission it
// holds (AnalyseFile) and the recorder's true sampling rate
// (MeasureSamplingRate). Both replay stretches of the file through short-lived
// chains of their own and keep nothing between calls.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "formats/DecodeTypes.h"
#include "signal/SignalAverage.h"
#include "formats/StatisticsLog.h"
#include "signal/WaveCommon.h"

class TSignalSource;

class TAnalyserError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Where the analysis reads its samples: a wave file by name, or wave bytes
// held by the caller (kept alive while the analysis runs).
class TAnalysisInput {
public:
  explicit TAnalysisInput(std::string fileName);
  TAnalysisInput(TWaveInput& input, std::string name);

  const std::string& Name() const { return FName; }
  // The wave header's rate (Hz) and frame count; false when unreadable.
  bool GetInfo(int32_t& sampleRate, int32_t& frameCount) const;
  // Replays maxSamples frames (in whole blocks) from startSample through the
  // source's chain. EWaveInError and stage errors reach the caller.
  void Play(TSignalSource& source, int32_t maxSamples, int32_t startSample) const;

private:
  std::string FName;
  TWaveInput* FInput = nullptr;  // null: read the file FName
};

struct TSamplingRateMeasurement {
  int32_t MeasuredRate = 0;  // Hz: the lag of the envelope's repetition near one second; 0 when too short
  bool DoubleSpeed = false;  // four lines per second
  double ElapsedSeconds = 0.0;
};

// Measures the sampling rate from the autocorrelation of 1.5 s of 2400 Hz
// envelope taken from 2 s of the file starting at
// round((totalSamples - 2 * sampleRate) * position). Returns 0 (flag false,
// nothing written or logged) when the file holds fewer than 2 * sampleRate
// samples.
//   acfTable: empty, or at least 2 * (sampleRate / 2) floats, which receive
//     the first 2 * (sampleRate / 2) autocorrelation values.
//   log: null, or receives three lines.
//   toneHz: only printed in the first log line.
// Throws TAnalyserError for a sample rate below 100 Hz or a table too short;
// EWaveInError when the file cannot be read.
TSamplingRateMeasurement MeasureSamplingRate(const TAnalysisInput& input, std::span<float> acfTable,
                                             TStatisticsLog* log, int32_t toneHz,
                                             int32_t sampleRate, int32_t totalSamples,
                                             double position);
TSamplingRateMeasurement MeasureSamplingRate(const std::string& fileName, std::span<float> acfTable,
                                             TStatisticsLog* log, int32_t toneHz,
                                             int32_t sampleRate, int32_t totalSamples,
                                             double position);

struct TAnalysisOutcome {
  std::optional<TDecodeParameters> Result;  // none: not recognised
  int32_t ToneHz = 0;  // sync tone of the recognised format, 0 for none / SICH / WEFAX
  double ElapsedSeconds = 0.0;
};

// Recognises the transmission in a 9 s stretch of the file starting at
// round((total samples - 9 * 11025) * position), position 0 .. 1.
//   geostationary: the user's option; Okean and Okean-O cannot pass, and an
//     unrecognised double-speed signal is reported as WEFAX instead of SICH.
//   log: null, or receives the measurement lines.
//   average: the caller's stage; it is left holding the folded average of the
//     last test (or cleared when the last step cleared it).
// Throws TAnalyserError (before measuring anything) when average is null, the
// header cannot be read, the rate is not 11025 Hz, or the file is shorter
// than 9 s; EWaveInError when the file cannot be replayed.
TAnalysisOutcome AnalyseFile(const TAnalysisInput& input, bool geostationary, TStatisticsLog* log,
                             TSignalAverage* average, double position);
TAnalysisOutcome AnalyseFile(const std::string& fileName, bool geostationary, TStatisticsLog* log,
                             TSignalAverage* average, double position);
