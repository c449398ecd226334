#pragma once

// Reading the envelope's autocorrelation: the lag of its repetition near one
// second (the true sampling rate) and whether it repeats four times a second.

#include <cstdint>
#include <span>

// The lag in rate - rate/20 .. rate + rate/20 with the largest value, if it
// exceeds acf[rate] + 0.0001; otherwise exactly rate. Ties keep the earlier
// lag. acf must hold more than rate + rate/20 lags.
struct TAcfPeak {
  int32_t Lag = 0;
  double Value = 0.0;  // the value the lag was chosen by (acf[rate] + 0.0001 when none beat it)
};
TAcfPeak FindAcfPeak(std::span<const float> acf, int32_t sampleRate);

// The autocorrelation at 0 and at a quarter, a half and three quarters of the
// measured second b (indices b/4, b/2, 3b/4).
struct TAcfQuarters {
  double A0 = 0.0, Q1 = 0.0, Q2 = 0.0, Q3 = 0.0;
};
TAcfQuarters SampleQuarters(std::span<const float> acf, int32_t lag);

// 7: clearly four lines per second; 6: plausibly; 0: not.
int DoubleSpeedScore(const TAcfQuarters& q);

// Score 7 alone, or 6 with an envelope that dips near zero (minimum below
// 5.5 % of the peak) or spends much time low (mean at most 68 % of it).
bool IsDoubleSpeed(int score, double minimum, double mean, double peak);
