#pragma once

// Which envelope detector a wave run uses. Narrow is the specified table
// (1350 Hz and 21 taps, or with the input filter 1250 / 1100 Hz and 47
// taps), sampled at one instant per row sample. Full carries the whole APT
// video band (4160 words a second: detail up to 2080 Hz) and integrates each
// row sample over its picture element. Auto measures the NOAA video's SNR
// before decoding and takes full from FullBandMinimumSnrDb on.
//
// Measured on synthesized NOAA recordings (bench/QualityBench): the full
// band gives the raw picture more detail from about 25 dB SNR up (1.4 dB
// more PSNR when clean), but the finished main picture, sampled at its 2080
// words, comes out 1.4 .. 2.2 dB better with the narrow band at every SNR
// from 40 down to 10 dB and through an FM receiver at every CNR. The full
// band's sharper edges suffer from rows that start on whole samples (a
// quarter sample of jitter against 5512.5-sample lines): with lines of a
// whole number of samples it gains 0.7 dB when clean and 0.4 dB at 40 dB,
// and loses from 35 dB down. Narrow is therefore the default.

#include <cstdint>

enum TDetectorBandwidth : int32_t { dbAuto = 0, dbNarrow = 1, dbFull = 2 };

struct TDetectorChoice {
  int32_t BandwidthHz = 1350;  // half-width of the band about the carrier
  int32_t Taps = 21;
  bool MatchedSampling = false;
  bool operator==(const TDetectorChoice&) const = default;
};

TDetectorChoice NarrowDetector(bool inputFilter, bool meteorOrResurs);
TDetectorChoice FullBandDetector();

// The video SNR (MeasureAptVideoSnr with the full-band detector, about
// 1.5 dB above the recording's SNR) from which on the full band gives the
// better main picture when the rows carry no start jitter (between 35 and
// 40 dB SNR).
constexpr double FullBandMinimumSnrDb = 38.0;
