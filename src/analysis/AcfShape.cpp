/*
 * Searches an autocorrelation for its peak within a twentieth of the nominal lag, and separately
 * turns its values at quarters of a lag into a score that envelope statistics can tip.
 */
#include "analysis/AcfShape.h"

#include <algorithm>

TAcfPeak FindAcfPeak(std::span<const float> acf, int32_t fs) {
  TAcfPeak peak{fs, double(acf[size_t(fs)]) + 0.0001};
  // With fs 11025, fs / 20 is 551, so lags 10474 to 11576 are searched.
  const int32_t last = std::min(fs + fs / 20, int32_t(acf.size()) - 1);
  for (int32_t i = fs - fs / 20; i <= last; ++i) {
    if (acf[size_t(i)] > peak.Value) {
      peak.Value = acf[size_t(i)];
      peak.Lag = i;
    }
  }
  return peak;
}

TAcfQuarters SampleQuarters(std::span<const float> acf, int32_t b) {
  return {acf[0], acf[size_t(b / 4)], acf[size_t(b / 2)], acf[size_t(3 * b / 4)]};
}

int DoubleSpeedScore(const TAcfQuarters& q) {
  const bool quartersLikeHalf = q.Q1 > 0.8 * q.Q2 && q.Q3 > 0.8 * q.Q2;
  const bool quartersStrong = q.Q1 > 0 && q.Q3 > 0 && q.Q1 > 0.22 * q.A0 && q.Q3 > 0.22 * q.A0;
  if (!(quartersLikeHalf && quartersStrong)) return 0;
  return q.Q2 > 0.95 * q.Q1 && q.Q3 > 0.95 * q.Q2 ? 7 : 6;
}

bool IsDoubleSpeed(int score, double minimum, double mean, double peak) {
  const int dipsNearZero = minimum < 0.055 * peak ? 1 : 0;
  const int mostlyLow = mean <= 0.68 * peak ? 1 : 0;
  // A score of 6 needs one of the two hints; 0 reaches at most 2.
  return score + dipsNearZero + mostlyLow >= 7;
}
