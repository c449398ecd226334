/*
 * Looks up each format's peak level as a fraction of the plotted range and rescales it to raw
 * 16-bit levels.
 */
#include "run/RecommendedLevel.h"

TRecommendedLevel RecommendedLevel(TDecodeParameters format) {
  switch (format) {
    case dpMeteor:
    case dpResurs:
      return {0.75, "Meteor\nResurs", "Meteor"};
    case dpNOAAapt:
      return {0.707, "NOAA", "NOAA"};
    case dpOkean:
    case dpSich:
    case dpOkeanO:
      return {0.25, "Okean\nSICH", "Okean"};
    case dpMeteosat:
    case dpWEFAX:
      break;
  }
  return {0.707, "Aim", "Aim"};
}

double RecommendedRawLevel(TDecodeParameters format) {
  // For Okean, 0.25 * 32768 / 1.22 is about 6715.
  return RecommendedLevel(format).Fraction * 32768 / LevelPlotSpan;
}
