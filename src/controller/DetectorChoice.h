#pragma once

// Which envelope detector a wave run uses. Narrow is the specified table
// (1350 Hz and 21 taps, or with the input filter 1250 / 1100 Hz and 47
// taps), sampled at one instant per row sample. Full carries the whole APT
// video band (4160 words a second: detail up to 2080 Hz) and integrates each
// row sample over its picture element. Auto measures the NOAA video's SNR
// before decoding, logs it, and would take full from FullBandMinimumSnrDb on.
//
// Measured on synthesized NOAA recordings (bench/QualityBench) with the
// line tracking's fractional row starts: the full band gives the raw
// picture more detail from about 25 dB SNR up (32.2 against 30.3 dB PSNR
// when clean), but the finished main picture, sampled at its 2080 words,
// comes out better with the narrow band at every SNR: clean 41.3 / 40.5 dB
// (narrow / full), 40 dB 40.1 / 39.2, 35 dB 38.3 / 37.2, 30 dB 35.2 /
// 33.9, 20 dB 26.5 / 25.0, 10 dB 17.7 / 12.4; likewise with lines of a
// whole number of samples (clean 41.3 / 39.8) and through an FM receiver
// at every CNR (20 dB 40.4 / 39.9). Narrow is the default.

#include <cstdint>
#include <limits>

#include "run/RunOptions.h"  // TDetectorBandwidth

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
// better main picture: none, as measured above, so auto keeps the narrow
// band, which is within 0.3 dB of the better bandwidth at every SNR (a
// threshold at 38 dB lost 0.9 dB at 40 dB and 0.8 dB when clean).
constexpr double FullBandMinimumSnrDb = std::numeric_limits<double>::infinity();
