#pragma once

// The controller's decoding chain, Signal_source -> AM_demod2 ->
// Video_decoder, configured as a wave run without "Input filter" and without
// "Tape input" configures it; and a locator of the sync in raw picture rows.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/SignalVideoDecode.h"
#include "signal/SignalDetectors.h"
#include "signal/SignalSource.h"
#include "signal/WaveCommon.h"

namespace decodertest {

struct TDecodeChain {
  TSignalSource Source{"Signal_source"};
  TSignalHilbertAMDetector Detector{"AM_demod2"};
  TSignalHilbertSyncAMDetector SyncDetector{"AM_sync_det"};
  TSatelliteVideoDecoder Decoder{"Video_decoder"};
  TStreamOptions Options;  // the decoder's, for every stream

  explicit TDecodeChain(TDecodeParameters format, int32_t rxSampleRate = 11025, int32_t taps = 21,
                        int32_t bandwidth = 1350) {
    Source.SetAGC(false);
    Source.SetChannelSelect(chMonoToBoth);
    Source.SetDataSink(&Detector);
    Detector.SetDataSink(&Decoder);
    Detector.SetCarrierFrequency(2400);
    Detector.SetSampleRate(11025);
    Detector.SetFilterTaps(taps);
    Detector.SetBandwidth(bandwidth);
    Decoder.SetDecodeParameters(format);
    Decoder.Prepare(rxSampleRate, Options);
  }

  // The end of the recording as the controller feeds it: to the line
  // tracking behind the envelope detector, the short last block and the
  // detector's delay flushed.
  void ConfigureFlush() {
    const bool on = !Options.SpecifiedDecoding && !Options.TapeInput;
    Source.SetFlushAtEnd(on);
    Decoder.SetChainDelay(on ? Detector.Taps() / 2 : -1);
  }

  // The specified line assembly instead of the tracking, or back.
  void UseSpecifiedDecoding(bool on) {
    Options.SpecifiedDecoding = on;
    Decoder.Prepare(Decoder.RXSampleRate(), Options);
  }

  // "Tape input": the synchronous detector (four samples per carrier cycle,
  // blocks marked with the count trailer) and the decoder at 9600/11025 of
  // the rate.
  void UseTapeInput() {
    SyncDetector.SetCarrierFrequency(2400);
    SyncDetector.SetQFactor(72);
    SyncDetector.SetSampleRate(11025);
    SyncDetector.SetFilterTaps(Detector.FilterTaps());
    SyncDetector.SetBandwidth(Detector.Bandwidth());
    SyncDetector.SetDataSink(&Decoder);
    Source.SetDataSink(&SyncDetector);
    Options.TapeInput = true;
    Decoder.Prepare(int32_t(int64_t(Decoder.RXSampleRate()) * 9600 / 11025), Options);
  }

  void PlayFile(const std::string& fileName) {
    ConfigureFlush();
    Source.PlayFile(fileName);
  }
  void PlayWave(const std::vector<uint8_t>& wave) {
    TWaveMemoryInput input(wave.data(), wave.size());
    PlayInput(input, "memory");
  }
  void PlayInput(TWaveInput& input, const std::string& name) {
    ConfigureFlush();
    Source.PlayInput(input, name);
  }
};

// Where a row's sync lies: the offset (samples from the row's first sample;
// negative when the sync began before it) at which the pattern fits the row
// best, and the normalised correlation there (1 for a perfect fit up to
// level and gain).
struct TSyncFit {
  int Offset = 0;
  double Score = -1;
};

// The ideal sync as a zero-mean shape: a sine burst of `cycles` cycles, or
// for one cycle a low half then a high half.
inline std::vector<double> SyncPattern(int cycles, double hz, int rate) {
  const int length = int(cycles * double(rate) / hz);
  std::vector<double> pattern(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    pattern[size_t(i)] = cycles > 1 ? std::sin(2 * std::numbers::pi * hz * i / rate)
                                    : (i < length / 2 ? -1.0 : 1.0);
  }
  return pattern;
}

// SICH: 22 ms low, 11 ms high.
inline std::vector<double> SichSyncPattern(int rate) {
  const int length = rate * 33 / 1000;
  std::vector<double> pattern(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) pattern[size_t(i)] = i < length * 2 / 3 ? -1.0 : 1.0;
  return pattern;
}

// The pattern is laid at each offset d in [from, to] over one fixed window
// of the row, [0, pattern length + to + tail), counting as 0 wherever it is
// not laid; so a fit one cycle early, which leaves the burst's last cycle
// unmatched in the window, scores below the true one.
inline TSyncFit LocateSync(const uint16_t* row, int width, const std::vector<double>& pattern,
                           int from, int to, int tail = 40) {
  const int length = int(pattern.size());
  const int window = std::min(width, length + std::max(to, 0) + tail);
  double mean = 0;
  for (int i = 0; i < window; ++i) mean += row[i];
  mean /= window;
  double xx = 0;
  for (int i = 0; i < window; ++i) xx += (row[i] - mean) * (row[i] - mean);
  TSyncFit best;
  for (int d = from; d <= to; ++d) {
    double xy = 0, yy = 0;
    for (int i = std::max(0, d); i < std::min(window, d + length); ++i) {
      const double y = pattern[size_t(i - d)];
      xy += (row[i] - mean) * y;
      yy += y * y;
    }
    const double score = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    if (score > best.Score) best = {d, score};
  }
  return best;
}

// The mean of the first `width` columns over all rows.
inline std::vector<uint16_t> MeanRowStart(const IplImage& raw, int width) {
  std::vector<double> sums(static_cast<size_t>(width), 0.0);
  for (int r = 0; r < raw.height; ++r)
    for (int i = 0; i < width; ++i) sums[size_t(i)] += Row16(raw, r)[i];
  std::vector<uint16_t> mean(static_cast<size_t>(width));
  for (int i = 0; i < width; ++i) mean[size_t(i)] = uint16_t(sums[size_t(i)] / raw.height + 0.5);
  return mean;
}

// The lag (samples, within +-maxLag) at which a row's columns [from, to)
// best match the same columns of the reference, and the normalised
// correlation there.
inline TSyncFit RowLag(const uint16_t* row, const uint16_t* reference, int from, int to,
                       int maxLag) {
  TSyncFit best;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double mx = 0, my = 0;
    for (int i = from; i < to; ++i) {
      mx += row[i + lag];
      my += reference[i];
    }
    mx /= to - from;
    my /= to - from;
    double xy = 0, xx = 0, yy = 0;
    for (int i = from; i < to; ++i) {
      const double x = row[i + lag] - mx, y = reference[i] - my;
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    const double score = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    if (score > best.Score) best = {lag, score};
  }
  return best;
}

// The line tracking opens a row half a row sample after its sync's start,
// the specified line assembly two samples after it.
constexpr double TrackedRowOpening = 0.5;
constexpr double SpecifiedRowOpening = 2;

// Every row opens with its sync. The mean of the rows' first columns holds
// the sync starting at the row's opening (within syncTolerance), and
// every row matches that mean within rowTolerance samples over the sync and
// the level just after it, where a row slipped by a sync cycle or more
// would show a lag of a cycle. lagRange: the lags searched, a sync cycle and
// a little for bursts, a few samples for a single step.
inline void ExpectRowsOpenOnSync(const IplImage& raw, const std::vector<double>& pattern,
                                 int lagRange, int syncTolerance, double minSyncScore,
                                 int rowTolerance = 1, double opening = TrackedRowOpening) {
  const int to = int(pattern.size()) + 15;
  ASSERT_LT(to + lagRange, raw.width);
  const std::vector<uint16_t> mean = MeanRowStart(raw, to + lagRange);
  const TSyncFit sync = LocateSync(mean.data(), int(mean.size()), pattern, -lagRange, lagRange);
  EXPECT_LE(std::abs(sync.Offset + opening), syncTolerance)
      << "sync of the mean row at " << sync.Offset;
  EXPECT_GT(sync.Score, minSyncScore);
  for (int r = 0; r < raw.height; ++r) {
    const TSyncFit lag = RowLag(Row16(raw, r), mean.data(), lagRange, to, lagRange);
    ASSERT_LE(std::abs(lag.Offset), rowTolerance) << "row " << r << " score " << lag.Score;
  }
}

}  // namespace decodertest
