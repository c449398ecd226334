/*
 * Recognises the kind of satellite transmission by a decision tree of tone tests over one stretch
 * of the recording. The Meteor/Resurs test comes first; if it fails, the autocorrelation
 * measurement splits the signals into double speed (Okean, Okean-O, Meteosat, SICH or WEFAX) and
 * normal speed (NOAA or nothing). The tests share one filter chain and the caller's average, which
 * each run fills anew with its own fold length, so figures have to be read before the next test
 * starts.
 */
#include <cmath>

#include "analysis/AnalysisPosition.h"
#include "analysis/AnalysisText.h"
#include "analysis/SignalAnalysis.h"
#include "analysis/ToneTests.h"
#include "analysis/WedgeTest.h"
#include "formats/DecodeFormats.h"
#include "signal/SignalFilters.h"
#include "signal/SignalIIRFilters.h"
#include "signal/SignalSource.h"
#include "signal/SignalToneDetect.h"

namespace {

constexpr int32_t StretchSeconds = 9;    // the longest test's replay

// Source -> 20-pole band-pass -> envelope -> low-pass FIR -> tone detector ->
// the caller's folded average. Every test replays the same stretch with its
// own filter, tone and fold settings.
class TRecognitionChain {
public:
  // Wires the stages and makes the settings common to all tests; Run sets the rest. The input and
  // the average are held by reference and have to outlive the chain.
  TRecognitionChain(const TAnalysisInput& input, TSignalAverage& average, int32_t start)
      : FInput(input), FAverage(average), FStart(start) {
    FSource.SetAGC(false);
    FSource.SetChannelSelect(chMonoToBoth);
    FSource.SetDataSink(&FBandPass);
    FBandPass.SetDataSink(&FDemod);
    FDemod.SetDataSink(&FLowPass);
    FLowPass.SetDataSink(&FTone);
    FTone.SetDataSink(&FAverage);
    FLowPass.SetFilterType(ftLowPass);
    FLowPass.SetWindowFunction(wfBartlett);
    FSource.SetSampleRate(NominalRate);
  }
  // Unhooks the caller's stage so that the tone detector holds no pointer to it while the chain is
  // torn down.
  ~TRecognitionChain() { FTone.SetDataSink(nullptr); }  // the average outlives the chain

  // Replays the stretch with the test's settings and reads the figures.
  TToneFigures Run(const TToneTest& test) {
    FLowPass.SetTaps(test.Taps);
    FLowPass.SetPassFreq(test.PassHz);
    FLowPass.SetStopFreq(test.StopHz);
    FAverage.SetFoldLength(FoldLength(test, NominalRate));
    FTone.SetFrequency(test.ToneHz);
    FTone.SetIntegrationCount(IntegrationCount(test, NominalRate));
    // A test shorter than 9 s still begins at FStart and just stops earlier, so the tests all hear
    // the same opening samples. A 9 s test plays 99225 frames.
    FInput.Play(FSource, test.Seconds * NominalRate, FStart);
    return AverageStats(FAverage);
  }

private:
  const TAnalysisInput& FInput;
  TSignalAverage& FAverage;
  int32_t FStart;
  TSignalSource FSource{"Signal_source"};
  TSignalIIRFilter20pole FBandPass{"IIR_20pole"};
  TSignalSyncDemod FDemod{"AM_demod"};
  TSignalFIRFilter FLowPass{"FIR_lowpass"};
  TSignalToneDetect2 FTone{"Tone_detect"};
};

// Fills total for the caller and throws before anything is replayed or logged. The length check
// lets the later steps take a full 9 s stretch for granted, which also covers the 2 s that the
// rate measurement needs.
void CheckAnalysable(const TAnalysisInput& input, const TSignalAverage* average, int32_t& total) {
  if (!average) throw TAnalyserError("Error in AnalyseFile: \"avg\" must be assigned.");
  int32_t rate = 0;
  if (!input.GetInfo(rate, total))
    throw TAnalyserError("Error in AnalyseFile: Can't get wave file information.");
  if (rate != NominalRate)  // the only rate the thresholds are tuned for
    throw TAnalyserError("Error in AnalyseFile: Expect sample rate to be 11025.");
  if (total < StretchSeconds * NominalRate)
    throw TAnalyserError("Error in AnalyseFile: Need more samples than there are in the wave file.");
}

// Runs one test and writes its two log lines; true when it passes.
bool RunToneTest(TRecognitionChain& chain, const TToneTest& test, bool geostationary,
                 TStatisticsLog* log, TToneFigures& figures) {
  // The replay and both log lines come before the verdict, so a test that the geostationary option
  // refuses still leaves its figures in the log.
  figures = chain.Run(test);
  LogLine(log, test.Heading, figures.MeanSignal);
  LogLine(log, test.ToneLine, test.ToneHz, figures.ToneAverage, test.RequiredAverage,
          figures.TonePeak, test.RequiredPeak);
  return Passes(test, figures, geostationary);
}

// Four lines a second: Okean, then SICH unless Okean-O or Meteosat (or, for a
// geostationary station, WEFAX) is recognised.
TAnalysisOutcome RecogniseDoubleSpeed(TRecognitionChain& chain, TSignalAverage& average,
                                      bool geostationary, TStatisticsLog* log) {
  // The order decides the result: the first test that passes wins, and the fallbacks are reached
  // only when all three have failed.
  TToneFigures figures;
  if (RunToneTest(chain, OkeanTest, geostationary, log, figures)) {
    LogLine(log, "  analyser recognised OKEAN (piano key)");
    return {dpOkean, OkeanTest.ToneHz, 0.0};
  }
  average.Reset();
  // Written before the remaining tests run, so the log can show this line and then a different
  // final recognition.
  LogLine(log, "  analyser recognised SICH (2 x speed - OKEAN or SICH)");
  if (RunToneTest(chain, OkeanOTest, geostationary, log, figures)) {
    LogLine(log, "  analyser recognised OKEAN-0");
    return {dpOkeanO, OkeanOTest.ToneHz, 0.0};
  }
  if (RunToneTest(chain, MeteosatTest, geostationary, log, figures)) {
    LogLine(log, "  analyser recognised Meteosat");
    return {dpMeteosat, MeteosatTest.ToneHz, 0.0};
  }
  if (geostationary) {
    LogLine(log, "  analyser recognised generic WEFAX");
    return {dpWEFAX, 0, 0.0};
  }
  return {dpSich, 0, 0.0};
}

// Passes false for geostationary, so the user's option has no influence on this test. A failure
// clears the average and returns an outcome without a Result.
TAnalysisOutcome RecogniseNoaa(TRecognitionChain& chain, TSignalAverage& average,
                               TStatisticsLog* log) {
  TToneFigures figures;
  if (RunToneTest(chain, NoaaTest, false, log, figures)) {
    LogLine(log, "  analyser recognised NOAA APT");
    return {dpNOAAapt, NoaaTest.ToneHz, 0.0};
  }
  average.Reset();
  return {};
}

}  // namespace

TAnalysisOutcome AnalyseFile(const TAnalysisInput& input, bool geostationary, TStatisticsLog* log,
                             TSignalAverage* average, double position) {
  const int64_t started = PerformanceCounter();
  int32_t total = 0;
  CheckAnalysable(input, average, total);
  LogLine(log, "Signal analysis at %.2f into the file...", position);

  TAnalysisOutcome outcome;
  {
    // The start is computed for the longest replay: with 299225 samples and position 0.5 it is
    // (299225 - 99225) * 0.5 = 100000.
    TRecognitionChain chain(input, *average,
                            StretchStart(total, StretchSeconds * NominalRate, position));
    TToneFigures figures;
    if (RunToneTest(chain, MeteorResursTest, geostationary, log, figures)) {
      // Works on the average that the test above has just folded, so it has to come before any
      // other run of the chain.
      outcome.Result = MeteorOrResurs(*average, figures.TonePeak,
                                      IntegrationCount(MeteorResursTest, NominalRate), NominalRate);
      outcome.ToneHz = MeteorResursTest.ToneHz;
      LogLine(log, outcome.Result == dpResurs ? "  analyser recognised Resurs"
                                              : "  analyser recognised Meteor");
    } else {
      LogLine(log, "Analysis - checking auto-correlation");
      // Plays through a chain of its own and leaves the average alone. Only the DoubleSpeed flag
      // is used here; the empty table asks for no autocorrelation values.
      const TSamplingRateMeasurement rate =
          MeasureSamplingRate(input, {}, log, 0, NominalRate, total, position);
      outcome = rate.DoubleSpeed ? RecogniseDoubleSpeed(chain, *average, geostationary, log)
                                 : RecogniseNoaa(chain, *average, log);
    }
  }
  // Set last because the assignments above replace the whole outcome with an elapsed time of 0;
  // the figure covers the rate measurement too.
  outcome.ElapsedSeconds = TicksToSeconds(PerformanceCounter() - started);
  return outcome;
}

TAnalysisOutcome AnalyseFile(const std::string& fileName, bool geostationary, TStatisticsLog* log,
                             TSignalAverage* average, double position) {
  return AnalyseFile(TAnalysisInput(fileName), geostationary, log, average, position);
}
