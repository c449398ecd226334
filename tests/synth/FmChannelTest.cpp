// The FM receiver channel: the audio comes back in time and at its level,
// its noise rises with frequency above the FM threshold, and below the
// threshold clicks appear at the rate the CNR gives.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "Synth.h"

using namespace synth;

namespace {

constexpr double White = 32767 * 0.70794578;  // -3 dBFS

Options NoaaThroughReceiver(double cnr, double seconds = 20) {
  Options o;
  o.Seconds = seconds;
  o.Impair.FmCnrDb = cnr;
  return o;
}

// The audio's departure from the same recording received without noise,
// in units of the white carrier's amplitude.
std::vector<double> Residual(const Recording& noisy, const Recording& quiet) {
  std::vector<double> r(noisy.Samples.size());
  for (size_t i = 0; i < r.size(); ++i) r[i] = (noisy.Samples[i] - quiet.Samples[i]) / White;
  return r;
}

// Clicks: excursions of the residual beyond 0.3 of white (a 2 pi phase
// slip gives about 0.55 after the audio filter), at least 8 samples apart.
double ClicksPerSecond(const std::vector<double>& residual, size_t from = 0, size_t to = 0) {
  if (to == 0) to = residual.size();
  int clicks = 0;
  int64_t last = -100;
  for (size_t i = from; i < to; ++i) {
    if (std::fabs(residual[i]) <= 0.3) continue;
    if (int64_t(i) - last > 8) ++clicks;
    last = int64_t(i);
  }
  return clicks / (double(to - from) / 11025);
}

// Mean power of the residual in a band, by DFT over 1024-sample blocks.
double BandPower(const std::vector<double>& r, double f0, double f1) {
  double power = 0;
  int terms = 0;
  for (size_t b = 0; b + 1024 <= r.size() && b < 100000; b += 1024) {
    for (double f = f0; f < f1; f += 100) {
      std::complex<double> s = 0;
      for (int i = 0; i < 1024; ++i) s += r[b + size_t(i)] * std::polar(1.0, -2 * M_PI * f * i / 11025);
      power += std::norm(s);
      ++terms;
    }
  }
  return power / terms;
}

const Recording& Quiet() {
  static const Recording quiet = Synthesize(NoaaThroughReceiver(60));
  return quiet;
}

TEST(FmChannel, QuietReceiverGivesTheAudioBackInTimeAndLevel) {
  // With no noise worth the name the received audio is the sent audio
  // through the receiver's 4.8 kHz low-pass: no lag and no gain change,
  // so the truth's line starts hold.
  Options o;
  o.Seconds = 20;
  const Recording sent = Synthesize(o);
  const Recording& received = Quiet();
  ASSERT_EQ(sent.Samples.size(), received.Samples.size());
  double best = -1;
  int bestLag = 99;
  for (int lag = -3; lag <= 3; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 100; i + 100 < sent.Samples.size(); ++i) {
      const double x = sent.Samples[i], y = received.Samples[size_t(int64_t(i) + lag)];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    const double c = xy / std::sqrt(xx * yy);
    if (c > best) best = c, bestLag = lag;
  }
  EXPECT_EQ(bestLag, 0);
  EXPECT_GT(best, 0.99);
  double rmsSent = 0, rmsReceived = 0;
  for (size_t i = 0; i < sent.Samples.size(); ++i) {
    rmsSent += double(sent.Samples[i]) * sent.Samples[i];
    rmsReceived += double(received.Samples[i]) * received.Samples[i];
  }
  EXPECT_NEAR(std::sqrt(rmsReceived / rmsSent), 1.0, 0.02);
}

TEST(FmChannel, NoiseAboveAndBelowTheThreshold) {
  // Measured over 60 s (seed 1): clicks per second 0 at CNR 12 dB, 0.13 at
  // 11, 0.8 at 10, 3.8 at 9, 14 at 8, 44 at 7, 102 at 6, 195 at 5; the
  // noise in 3.5 .. 4 kHz stands 13.7 dB above that in 0.5 .. 1 kHz above
  // the threshold (f squared: (3750 / 750)^2 is 14 dB), 7 dB at 9 dB, 2.1
  // dB at 7 and 0.8 dB at 5, where the clicks' flat spectrum dominates.
  struct Case {
    double Cnr;
    double MinClicks, MaxClicks;  // per second
    double MinTilt, MaxTilt;      // dB
  };
  const Case cases[] = {
      {20, 0, 0, 13, 15}, {12, 0, 0.3, 12.5, 15}, {9, 2, 6, 5.5, 9}, {7, 30, 60, 1, 4}, {5, 150, 250, 0, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Cnr);
    const std::vector<double> r = Residual(Synthesize(NoaaThroughReceiver(c.Cnr)), Quiet());
    const double clicks = ClicksPerSecond(r);
    EXPECT_GE(clicks, c.MinClicks);
    EXPECT_LE(clicks, c.MaxClicks);
    const double tilt = 10 * std::log10(BandPower(r, 3500, 4000) / BandPower(r, 500, 1000));
    EXPECT_GE(tilt, c.MinTilt);
    EXPECT_LE(tilt, c.MaxTilt);
  }
}

TEST(FmChannel, APassLowersTheCarrierNotTheAudio) {
  // Peaking at 12 dB, the pass's first and last tenths lie below 0 dB CNR,
  // where the discriminator reads mostly the noise's own frequency, while
  // its middle is free of clicks; there the audio keeps its level.
  Options o = NoaaThroughReceiver(12, 30);
  o.Impair.Pass = true;
  const Recording pass = Synthesize(o);
  Options quiet = NoaaThroughReceiver(60, 30);
  const std::vector<double> r = Residual(pass, Synthesize(quiet));
  const size_t n = r.size();
  auto rms = [&r](size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += r[i] * r[i];
    return std::sqrt(sum / double(to - from));
  };
  EXPECT_GT(rms(0, n / 10), 0.3);
  EXPECT_GT(rms(n - n / 10, n), 0.3);
  EXPECT_LT(rms(n * 4 / 10, n * 6 / 10), 0.02);
  EXPECT_LT(ClicksPerSecond(r, n * 4 / 10, n * 6 / 10), 0.5);
  double peak = 0;
  for (size_t i = n * 45 / 100; i < n * 55 / 100; ++i) peak = std::max(peak, std::fabs(double(pass.Samples[i])));
  EXPECT_NEAR(peak / White, 1.0, 0.15);
}

}  // namespace
