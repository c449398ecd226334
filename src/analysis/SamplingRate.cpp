/*
 * Estimates a recording's true sampling rate from how its 2400 Hz envelope repeats, and decides
 * whether it carries four lines a second. Two seconds of samples run through a short-lived chain
 * into an autocorrelation stage; the lag of the peak near one second becomes the rate, and values
 * sampled at fractions of that lag feed the double-speed decision. Arguments are checked before
 * the chain is built.
 */
#include <algorithm>
#include <string>

#include "analysis/AcfShape.h"
#include "analysis/AnalysisPosition.h"
#include "analysis/AnalysisText.h"
#include "analysis/SignalAnalysis.h"
#include "formats/DecodeFormats.h"
#include "signal/SignalDetectors.h"
#include "signal/SignalSource.h"

namespace {

constexpr int32_t MinimumSampleRate = 100;  // Hz; below it the lag window has no room
constexpr int32_t EnvelopeBandwidthHz = 1300;
constexpr int32_t EnvelopeTaps = 31;

// Source -> 2400 Hz envelope -> capture of 1.5 s.
struct TRateChain {
  TSignalSource Source{"Signal_source"};
  TSignalHilbertAMDetector Envelope{"AM_demod"};
  TSignalAutocorrelation Acf{"ACF"};

  explicit TRateChain(int32_t fs) {
    Source.SetAGC(false);
    Source.SetChannelSelect(chMonoToBoth);
    Source.SetDataSink(&Envelope);
    Envelope.SetDataSink(&Acf);
    Envelope.SetCarrierFrequency(CarrierHz);
    Envelope.SetBandwidth(EnvelopeBandwidthHz);
    Envelope.SetFilterTaps(EnvelopeTaps);
    Envelope.SetWindowFunction(wfBlackmanOpt);
    Envelope.SetSampleRate(fs);
    // At 11025 Hz this is 5512; MeasureSamplingRate sizes the caller's table from the same fs / 2,
    // so the two have to change together.
    Acf.SetCaptureLength(fs / 2);
  }
};

// A zero whole gives 0 instead of a division by zero; 3 of 12 gives 25.
double Percent(double part, double whole) { return whole != 0.0 ? 100.0 * part / whole : 0.0; }

// g is the peak's value, so the four figures print relative to the peak and not in raw units.
void LogMeasurement(TStatisticsLog* log, int32_t toneHz, const TAcfQuarters& q, double g,
                    const TSignalAutocorrelation& acf, bool doubleSpeed) {
  LogLine(log, "  ACF for F = %dHz:  acf[0] = %.2f,  [t/2]=%.2f,  [t]=%.2f,  [3t/2]=%.2f", toneHz,
          q.A0 / g, q.Q1 / g, q.Q2 / g, q.Q3 / g);
  LogLine(log, "  ACF:  minimum %.1f%%,  mean %.1f%% of peak signal",
          Percent(acf.MinLevel(), acf.MaxLevel()), Percent(acf.MeanLevel(), acf.MaxLevel()));
  LogLine(log, doubleSpeed ? "  ACF suggests double-speed (4/second) signal)"
                           : "  ACF does not suggest double-speed signal");
}

}  // namespace

TSamplingRateMeasurement MeasureSamplingRate(const TAnalysisInput& input, std::span<float> acfTable,
                                             TStatisticsLog* log, int32_t toneHz, int32_t fs,
                                             int32_t totalSamples, double position) {
  if (fs < MinimumSampleRate)
    throw TAnalyserError("Error in MeasureSamplingRate: sample rate " + std::to_string(fs) +
                         " Hz is below " + std::to_string(MinimumSampleRate) + " Hz.");
  const int32_t captureLength = fs / 2;
  if (!acfTable.empty() && acfTable.size() < size_t(2 * captureLength))
    throw TAnalyserError("Error in MeasureSamplingRate: the table holds " +
                         std::to_string(acfTable.size()) + " values, " +
                         std::to_string(2 * captureLength) + " are needed.");

  TSamplingRateMeasurement result;
  const int32_t stretch = 2 * fs;
  // At 11025 Hz the stretch is 22050 samples, so a file of 22049 returns the zeroed result; a
  // table that is too short has already thrown by then.
  if (totalSamples < stretch) return result;

  TRateChain chain(fs);
  const int64_t started = PerformanceCounter();
  input.Play(chain.Source, stretch, StretchStart(totalSamples, stretch, position));
  // Has to precede Compute: the envelope's constant level would otherwise lift the values at all
  // lags and flatten the contrast between them.
  chain.Acf.SetRemoveMean(true);
  const std::span<const float> acf = chain.Acf.Compute();

  const TAcfPeak peak = FindAcfPeak(acf, fs);
  const TAcfQuarters quarters = SampleQuarters(acf, peak.Lag);
  // The signal repeats once a second, so a lag counted in samples is already a rate in Hz: a peak
  // at lag 11030 means 11030 samples a second.
  result.MeasuredRate = peak.Lag;
  result.DoubleSpeed = IsDoubleSpeed(DoubleSpeedScore(quarters), chain.Acf.MinLevel(),
                                     chain.Acf.MeanLevel(), chain.Acf.MaxLevel());
  result.ElapsedSeconds = TicksToSeconds(PerformanceCounter() - started);

  LogMeasurement(log, toneHz, quarters, peak.Value, chain.Acf, result.DoubleSpeed);
  if (!acfTable.empty()) std::copy_n(acf.begin(), 2 * captureLength, acfTable.begin());
  return result;
}

TSamplingRateMeasurement MeasureSamplingRate(const std::string& fileName, std::span<float> acfTable,
                                             TStatisticsLog* log, int32_t toneHz, int32_t fs,
                                             int32_t totalSamples, double position) {
  return MeasureSamplingRate(TAnalysisInput(fileName), acfTable, log, toneHz, fs, totalSamples,
                             position);
}
