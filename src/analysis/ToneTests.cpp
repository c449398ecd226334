/*
 * Holds the settings of the tone tests and turns a folded average into a verdict. The recognition
 * chain takes its sample counts from IntegrationCount and FoldLength, replays the recording, reads
 * the figures with AverageStats and hands them to Passes. ToneAverage is an amplitude while
 * TonePeak is a power, so the two are not on one scale.
 */
#include "analysis/ToneTests.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char* ToneLineAverge = "  %d Hz tone: averge: %.3f (req: %.3f),  peak: %.3f (req: %.3f)";
constexpr const char* ToneLineWide = "  %d Hz tone: average:  %.3f (req: %.3f),  peak: %.3f (req: %.3f)";
constexpr const char* ToneLine = "  %d Hz tone: average: %.3f (req: %.3f),  peak: %.3f (req: %.3f)";
// The Meteosat sync tone must stand out of its surroundings: the peak of its
// averaged power must reach this share of the mean of its amplitude.
constexpr double MeteosatPeakShare = 0.8;
}  // namespace

// The values are positional, in the order of TToneTest's fields. The header's extern declarations
// give these constants external linkage; without them a const at namespace scope would stay local
// to this file.
const TToneTest MeteorResursTest{"Meteor/Resurs analysis: mean signal: %.2f", ToneLineAverge,
                                 256, 12, 1100, 1900, 31, 2, 9, 0.095, 0.08, false, false};
const TToneTest OkeanTest{"OKEAN analysis: mean signal: %.2f", ToneLineWide,
                          1200, 50, 1300, 1600, 59, 4, 3, 0.045, 0.065, true, false};
const TToneTest OkeanOTest{"Okean-0 analysis: mean signal: %.2f", ToneLine,
                           1200, 12, 1200, 1600, 55, 4, 2, 0.06, 0.04, true, false};
const TToneTest MeteosatTest{"Meteosat analysis: mean signal: %.2f", ToneLine,
                             840, 7, 1050, 1500, 55, 4, 2, 0.046, 0.06, false, true};
const TToneTest NoaaTest{"NOAA analysis: mean signal: %.2f", ToneLine,
                         832, 7, 832, 1600, 47, 2, 2, 0.015, 0.057, false, false};

TToneFigures AverageStats(const TSignalAverage& average) {
  TToneFigures figures;
  const auto signal = average.MeanRe();
  const auto power = average.MeanIm();
  // An empty average leaves the figures at 0, which fails every test here because the requirements
  // are positive.
  if (signal.empty()) return figures;
  double signalSum = 0.0, amplitudeSum = 0.0;
  for (float v : signal) signalSum += v;
  for (float v : power) amplitudeSum += std::sqrt(std::max(double(v), 0.0));
  const auto [lo, hi] = std::minmax_element(power.begin(), power.end());
  figures.MeanSignal = signalSum / double(signal.size());
  figures.ToneAverage = amplitudeSum / double(power.size());
  // The midpoint of the extremes, not the maximum: powers from 0.02 to 0.18 give 0.10.
  figures.TonePeak = (double(*lo) + double(*hi)) / 2.0;
  return figures;
}

int32_t IntegrationCount(const TToneTest& test, int32_t sampleRate) {
  return int32_t(std::nearbyint(double(test.IntegrationCycles) * sampleRate / test.ToneHz));
}

// Integer division drops the remainder: 11025 / 2 gives 5512 and 11025 / 4 gives 2756.
int32_t FoldLength(const TToneTest& test, int32_t sampleRate) { return sampleRate / test.FoldDivisor; }

bool Passes(const TToneTest& test, const TToneFigures& figures, bool geostationary) {
  if (test.RefusedWhenGeostationary && geostationary) return false;
  // Negating the whole condition makes a NaN figure fail as well.
  if (!(figures.ToneAverage > test.RequiredAverage && figures.TonePeak > test.RequiredPeak))
    return false;
  // With an average above 0.075 this asks more than MeteosatTest's own 0.06: an average of 0.1
  // needs a peak above 0.08.
  if (test.PeakMustExceedAverageShare && !(figures.TonePeak > MeteosatPeakShare * figures.ToneAverage))
    return false;
  return true;
}
