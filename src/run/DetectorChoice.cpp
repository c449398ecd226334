#include "run/DetectorChoice.h"

TDetectorChoice NarrowDetector(bool inputFilter, bool meteorOrResurs) {
  if (!inputFilter) return {1350, 21, false};
  return {meteorOrResurs ? 1250 : 1100, 47, false};
}

// 2100 Hz passes the words' fundamental at 2080 Hz and stays below the
// carrier, so the band's lower edge (300 Hz) keeps clear of 0 Hz; 63 taps
// give it steep edges.
TDetectorChoice FullBandDetector() { return {2100, 63, true}; }

// The transmitter's video reaches 2.4 kHz: 2300 Hz and the steepest edges
// the filter allows (127 taps) pass it up to 2 kHz, and the lower edge
// still ends above 0 Hz.
TDetectorChoice WideBandDetector() { return {2300, 127, false}; }

TBandChoice BandForVideoSnr(double videoSnrDb, double detailDb, const TDetectorChoice& narrow) {
  if (videoSnrDb >= WideBandMinimumSnrDb ||
      (videoSnrDb >= FullBandMinimumSnrDb && detailDb >= WideBandDetailDb))
    return {WideBandDetector(), "wide"};
  if (videoSnrDb >= FullBandMinimumSnrDb ||
      (videoSnrDb >= DetailedFullBandMinimumSnrDb && detailDb >= FullBandDetailDb))
    return {FullBandDetector(), "full"};
  return {narrow, "narrow"};
}
