#pragma once

// Which envelope detector a wave run uses. Narrow is the specified table
// (1350 Hz and 21 taps, or with the input filter 1250 / 1100 Hz and 47
// taps). Full carries the whole APT video band (4160 words a second: detail
// up to 2080 Hz) and integrates each row sample over its picture element.
// Wide carries the band to 2300 Hz with 127 taps and reads each word at its
// centre, unintegrated. Auto, the default, measures the NOAA video's SNR
// and the picture's detail near the band edge before decoding, logs both,
// and chooses by them (BandForVideoSnr).
//
// Measured on synthesized NOAA recordings of 300 s against the words as
// sent, over the whole line (bench/QualityBench-sent-words.txt; narrow /
// full / wide, the video SNR and the detail in brackets): clean 27.4 /
// 31.8 / 37.7 dB (57.7, 28.9), 30 dB 26.8 / 29.9 / 31.8 (31.8, 9.0), 25 dB
// 25.9 / 27.5 / 27.7 (26.9, 4.2), 20 dB 23.8 / 24.0 / 23.2 (21.9, -0.4),
// 15 dB 20.6 / 19.8 / 18.8 (17.0, -4.7), 10 dB 16.9 / 15.8 / 14.8 (11.6,
// -8.4); with 10 dB fading at 20 dB 15.8 / 15.7 / 15.4 (19.0, -3.2), where
// full's noisier telemetry wedges also lose the channel identification;
// through the receiver at CNR 7 24.6 / 25.4 / 25.2 (21.1, -8.6), CNR 5
// 20.1 / 20.2 / 19.4 (14.4, none). The resolution chart: clean 19.1 / 22.8
// / 32.8 (55.3, 36.9), 20 dB 18.4 / 20.7 / 23.1 (21.9, 9.8), 15 dB 17.2 /
// 18.0 / 18.5 (17.0, 4.8), 10 dB 14.7 / 14.5 / 14.1 (11.6, -0.1), CNR 7
// 18.3 / 20.5 / 23.5 (21.4, 9.4). At one video SNR the chart gains with a
// wider band where the natural scene loses: the detail tells them apart.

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
// better main picture, as measured above: wide from 23 dB; full from 20 dB,
// and wide there too when the detail reaches WideBandDetailDb; from 14 dB
// full when the detail reaches FullBandDetailDb; narrow below.
constexpr double WideBandMinimumSnrDb = 23;
constexpr double FullBandMinimumSnrDb = 20;
constexpr double DetailedFullBandMinimumSnrDb = 14;
constexpr double WideBandDetailDb = 5;
constexpr double FullBandDetailDb = 1;

struct TBandChoice {
  TDetectorChoice Detector;
  const char* Name = "narrow";  // as the statistics line names it
};
// Auto's choice for a measured video SNR and picture detail.
TBandChoice BandForVideoSnr(double videoSnrDb, double detailDb, const TDetectorChoice& narrow);
