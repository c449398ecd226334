#pragma once

// Which envelope detector a wave run uses. Narrow is the specified table
// (1350 Hz and 21 taps, or with the input filter 1250 / 1100 Hz and 47
// taps). Full carries the whole APT video band (4160 words a second: detail
// up to 2080 Hz) and integrates each row sample over its picture element.
// Wide carries the band to 2300 Hz with 127 taps and reads each word at its
// centre, unintegrated. Auto measures the NOAA video's SNR before decoding,
// logs it, and takes wide from WideBandMinimumSnrDb on, full from
// FullBandMinimumSnrDb, narrow below.
//
// Measured on synthesized NOAA recordings against the words as sent, over
// the whole line (bench/QualityBench, 120 s; narrow / full / wide, the
// video SNR in brackets): clean 27.3 / 31.7 / 37.7 dB (57.8), 35 dB 27.1 /
// 31.0 / 34.8 (36.8), 30 dB 26.8 / 29.8 / 31.8 (31.8), 25 dB 25.8 / 27.5 /
// 27.7 (26.8), 20 dB 23.8 / 23.9 / 23.2 (21.7), 15 dB 20.6 / 19.8 / 18.8
// (16.8), 10 dB 16.9 / 15.8 / 14.8 (11.4), 6 dB 14.0 / 13.1 / 12.5 (6.5);
// through the receiver at CNR 30 27.2 / 31.3 / 36.7 (53.1), 14 27.1 / 30.9
// / 34.9 (37.9), 9 26.5 / 29.2 / 30.9 (32.5), 7 24.5 / 25.4 / 25.1 (24.0),
// 5 16.7 / 20.1 / 19.3 (15.1). The resolution chart: clean 19.2 / 22.8 /
// 32.6, 30 dB 19.1 / 22.5 / 30.1, 20 dB 18.4 / 20.7 / 23.1, 10 dB 14.7 /
// 14.5 / 14.1, CNR 7 18.3 / 20.5 / 23.5. No one band is within 0.3 dB of
// the best everywhere. The thresholds lose 0.2 dB at CNR 7 (wide against
// full), 0.8 dB at 15 dB (full against narrow; at CNR 5 and a lower video
// SNR full gains 3.4 dB over narrow) and on the chart at 20 dB 2.4 dB (full
// against wide, where the natural scene gains 0.7 dB with full).
// Full starts at a video SNR of 20 dB, not 14: at 15 dB (16.99) narrow
// gives 0.78 dB more than full, and at 20 dB with 10 dB fading (19.03)
// full's noisier telemetry wedges lose the channel identification that
// narrow keeps; from 20 dB (21.9) and CNR 7 (21.1) on, full gains.

#include <cstdint>

#include "run/RunOptions.h"  // TDetectorBandwidth

struct TDetectorChoice {
  int32_t BandwidthHz = 1350;  // half-width of the band about the carrier
  int32_t Taps = 21;
  bool MatchedSampling = false;
  bool operator==(const TDetectorChoice&) const = default;
};

TDetectorChoice NarrowDetector(bool inputFilter, bool meteorOrResurs);
TDetectorChoice FullBandDetector();
TDetectorChoice WideBandDetector();

// The video SNR (MeasureAptVideoSnr with the full-band detector, about
// 1.5 dB above the recording's SNR) from which on each band gives the
// better main picture, as measured above.
constexpr double WideBandMinimumSnrDb = 23;
constexpr double FullBandMinimumSnrDb = 20;

struct TBandChoice {
  TDetectorChoice Detector;
  const char* Name = "narrow";  // as the statistics line names it
};
// Auto's choice for a measured video SNR.
TBandChoice BandForVideoSnr(double videoSnrDb, const TDetectorChoice& narrow);
