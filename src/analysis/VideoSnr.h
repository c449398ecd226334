#pragma once

// The signal-to-noise ratio of NOAA APT video as an envelope detector shows
// it, measured on a stretch of the recording before it is decoded: the
// detector's noise in the two space views of each line (47 words held at one
// level, outside the minute markers) against the black-to-white swing of the
// sync A burst of the same line. Both come through the same detector, so
// the ratio holds for white noise and for a receiver's rising noise and
// clicks alike. A decode run chooses the detector's bandwidth by it
// (run/DetectorChoice.h).
//
// Beside it, the picture's detail near the band edge: the power of channel
// A's picture after a high-pass that passes most from 1.5 kHz up, against
// the same of the space views' noise. Fine detail (a resolution chart, sharp
// coasts) shows above the noise there; a smooth scene at the same SNR does
// not, and a wider detector then adds mostly noise.

#include <cstdint>

#include "analysis/EnvelopeStretch.h"
#include "analysis/SignalAnalysis.h"

struct TVideoSnr {
  bool Measured = false;  // enough lines with a sync were found
  double Db = 0.0;        // 20 log10(sync swing / noise RMS), at most MaxVideoSnrDb
  int32_t Lines = 0;      // lines measured
  // 10 log10 of the picture's high-passed power above the noise's, per the
  // noise's (MaxVideoSnrDb when noiseless; -MaxVideoSnrDb when none shows).
  double DetailDb = 0.0;
};

constexpr double MaxVideoSnrDb = 99.0;

// Measures `seconds` (whole lines of 0.5 s, at least 3) of the recording,
// starting at round((totalSamples - stretch) * position), at `sampleRate`.
// Not measured when the recording holds fewer than 3 lines or fewer than 3
// lines show a sync burst. EWaveInError when the file cannot be replayed.
TVideoSnr MeasureAptVideoSnr(const TAnalysisInput& input, int32_t sampleRate, int32_t totalSamples,
                             double position, const TEnvelopeDetectorSetup& detector,
                             double seconds = 10.0);
