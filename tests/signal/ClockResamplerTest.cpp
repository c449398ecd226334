// The clock resampler: the picture's band passed flat and aligned, its
// images rejected, every output as a slow evaluation of the interpolator
// gives it, and the same stream for any thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "signal/ClockResampler.h"
#include "support/WaveFileBuilder.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Nominal = 11025.0;

std::vector<int16_t> Tone(double hz, double rate, double amplitude, size_t n) {
  std::vector<int16_t> tone(n);
  for (size_t i = 0; i < n; ++i) tone[i] = int16_t(std::lround(amplitude * std::cos(2 * Pi * hz * double(i) / rate)));
  return tone;
}

struct TToneFit {
  double GainDb;      // of the tone at the output rate
  double PhaseDeg;    // of the tone: 0 when the output is aligned with the input
  double SpuriousDb;  // everything else, against the tone
};

// The output against the tone it should carry (hz at the output rate), away
// from the stream's ends.
TToneFit FitTone(const std::vector<int16_t>& out, double hz, double amplitude) {
  const double w = 2 * Pi * hz / Nominal;
  double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
  const size_t from = 100, to = out.size() - 100;
  for (size_t n = from; n < to; ++n) {
    const double c = std::cos(w * double(n)), s = std::sin(w * double(n));
    cc += c * c, ss += s * s, cs += c * s, yc += out[n] * c, ys += out[n] * s;
  }
  const double det = cc * ss - cs * cs;
  const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
  double residual = 0;
  for (size_t n = from; n < to; ++n) {
    const double e = out[n] - a * std::cos(w * double(n)) - b * std::sin(w * double(n));
    residual += e * e;
  }
  const double rms = std::sqrt(residual / double(to - from));
  const double shown = std::hypot(a, b);
  return {20 * std::log10(shown / amplitude), std::atan2(-b, a) * 180 / Pi,
          20 * std::log10(rms / (shown / std::sqrt(2.0)))};
}

// The interpolator evaluated directly in double: a sinc cut off at the
// input's half rate under a Kaiser window of beta 8.7 over Taps samples,
// its weights at each output's position scaled to sum to 1.
std::vector<double> SlowResample(const std::vector<int16_t>& in, double ratio, size_t length) {
  const int taps = TClockResampler::Taps, before = taps / 2 - 1;
  const auto kernel = [&](double t) {
    const double u = t / (taps / 2.0);
    const double window = std::cyl_bessel_i(0.0, 8.7 * std::sqrt(std::max(0.0, 1 - u * u))) /
                          std::cyl_bessel_i(0.0, 8.7);
    return (t == 0 ? 1.0 : std::sin(Pi * t) / (Pi * t)) * window;
  };
  std::vector<double> out(length);
  for (size_t n = 0; n < length; ++n) {
    const double x = double(n) * ratio;
    const int64_t i = int64_t(x);
    double sum = 0, weights = 0;
    for (int64_t k = i - before; k < i - before + taps; ++k) {
      const double w = kernel(double(k) - x);
      weights += w;
      if (k >= 0 && k < int64_t(in.size())) sum += w * in[size_t(k)];
    }
    out[n] = sum / weights;
  }
  return out;
}

}  // namespace

// Full-scale noise (every frequency, the limits reached) at rates across
// a recorder's range, in lengths that end runs and tiles anywhere: each
// output within 1 LSB of the direct evaluation (the table's blend of two
// phases is accurate to about 0.1 LSB; the rest is the rounding of a value
// near a half), its length the input's duration at the output rate, and
// the same stream from 1 and from 3 threads.
TEST(ClockResampler, EveryOutputAsTheInterpolatorGivesIt) {
  uint32_t seed = 1;
  for (const double rate : {10900.0, 11024.9, 11025.1, 11150.0}) {
    for (const size_t n : {size_t(1), size_t(7), size_t(4099), size_t(6007)}) {
      const std::vector<int16_t> in = testsupport::FullScaleNoise(n, seed++);
      const std::vector<int16_t> out = ResampleClock(in, rate, Nominal, 1);
      const std::string what = std::to_string(rate) + " Hz, " + std::to_string(n) + " samples";
      ASSERT_EQ(out.size(), size_t(std::llround(double(n) * Nominal / rate))) << what;
      const std::vector<double> slow = SlowResample(in, rate / Nominal, out.size());
      int worst = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        const double expected = std::clamp(slow[i], -32768.0, 32767.0);
        worst = std::max(worst, int(std::abs(out[i] - std::lround(expected))));
      }
      EXPECT_LE(worst, 1) << what;
      EXPECT_EQ(ResampleClock(in, rate, Nominal, 3), out) << what;
    }
  }
}

// Nothing in, nothing out; rates that are no recorder's clock are refused.
TEST(ClockResampler, EmptyStreamsAndRatesFarFromOne) {
  EXPECT_TRUE(ResampleClock({}, 11020, Nominal, 2).empty());
  EXPECT_THROW(TClockResampler(0, Nominal), std::invalid_argument);
  EXPECT_THROW(TClockResampler(11025, -1), std::invalid_argument);
  EXPECT_THROW(TClockResampler(48000, Nominal), std::invalid_argument);
  EXPECT_THROW(TClockResampler(Nominal * 1.021, Nominal), std::invalid_argument);
  EXPECT_NO_THROW(TClockResampler(Nominal * 1.019, Nominal));
}

// Tones across the picture's band at the extremes of a recorder's clock
// and near nominal. Measured: flat within 0.0005 dB to 4.5 kHz, spurious
// (images, the table's interpolation and the 16-bit rounding of input and
// output) 89 dB or more below the tone.
TEST(ClockResampler, PassesThePictureBandFlatAndRejectsItsImages) {
  const double amplitude = 30000;
  for (const double rate : {10900.0, 11020.0, 11029.4, 11150.0}) {
    for (double hz = 100; hz <= 4500; hz += 200) {
      const std::vector<int16_t> out = ResampleClock(Tone(hz, rate, amplitude, 20000), rate, Nominal, 1);
      const TToneFit fit = FitTone(out, hz, amplitude);
      const std::string what = std::to_string(rate) + " Hz, tone " + std::to_string(hz) + " Hz";
      EXPECT_NEAR(fit.GainDb, 0.0, 0.01) << what;
      EXPECT_NEAR(fit.PhaseDeg, 0.0, 0.01) << what;
      EXPECT_LT(fit.SpuriousDb, -80.0) << what;
    }
  }
}
