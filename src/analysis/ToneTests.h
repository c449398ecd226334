#pragma once

// The line-sync tone tests of the satellite-type recognition: what each test
// listens for and when it passes.

#include <cstdint>

#include "signal/SignalAverage.h"

// Figures of one test, read from the folded average over its period.
struct TToneFigures {
  double MeanSignal = 0.0;   // mean of the averaged signal
  double ToneAverage = 0.0;  // mean of the square roots of the averaged tone power
  double TonePeak = 0.0;     // (lowest + highest averaged tone power) / 2
};

TToneFigures AverageStats(const TSignalAverage& average);

struct TToneTest {
  const char* Heading;   // log line with the mean signal
  const char* ToneLine;  // log line: tone, average, required, peak, required
  int32_t ToneHz;
  int32_t IntegrationCycles;  // tone detector window: this many cycles of the tone
  int32_t PassHz;             // low-pass FIR after the demodulator
  int32_t StopHz;
  int32_t Taps;
  int32_t FoldDivisor;        // fold period = rate / this: half a second or a quarter
  int32_t Seconds;            // replayed
  double RequiredAverage;     // strict lower bounds
  double RequiredPeak;
  bool RefusedWhenGeostationary;
  bool PeakMustExceedAverageShare;  // also tone peak > 0.8 * tone average
};

extern const TToneTest MeteorResursTest;
extern const TToneTest OkeanTest;
extern const TToneTest OkeanOTest;
extern const TToneTest MeteosatTest;
extern const TToneTest NoaaTest;

// Window length in samples: round(cycles * rate / tone), ties to even.
int32_t IntegrationCount(const TToneTest& test, int32_t sampleRate);
int32_t FoldLength(const TToneTest& test, int32_t sampleRate);

// Every comparison is strict: a figure equal to its requirement fails.
bool Passes(const TToneTest& test, const TToneFigures& figures, bool geostationary);
