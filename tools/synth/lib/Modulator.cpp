#include "Modulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "FmChannel.h"
#include "Random.h"

namespace synth {
namespace {

constexpr uint64_t NoiseStream = 1, FadingStream = 2, CarrierStream = 4;
// Timing, gain and carrier frequency are evaluated exactly at block edges and
// interpolated linearly inside: with wobble of at most 5 % at up to 50 Hz the
// timing error over 64 samples stays below a thousandth of a sample.
constexpr int BlockFrames = 64;
// Runs that every cursor has passed are dropped in batches of this size.
constexpr size_t DropBatch = 8192;
// Fading is the mean of three slow sines; their periods avoid common multiples.
constexpr double FadingPeriods[3] = {11.0, 17.0, 29.0};
constexpr double DopplerShape = 3.0;  // steepness of the tanh sweep through mid-pass
constexpr double PassSnrDb = 30;      // noise of a pass or ramp given without an SNR

class GainProfile {
public:
  GainProfile(const Impairments& impair, double seconds, uint64_t seed)
      : FImpair(impair), FSeconds(seconds),
        FRampDepthDb(impair.RampFromDb - impair.FmCnrDb.value_or(impair.SnrDb.value_or(PassSnrDb))) {
    RandomStream random(seed, FadingStream);
    for (double& p : FPhase) p = 2 * M_PI * random.Uniform();
  }
  // Amplitude factor at recorder time t (s).
  double At(double t) const {
    double g = 1;
    if (FImpair.FadingDb > 0) {
      double s = 0;
      for (int i = 0; i < 3; ++i) s += std::sin(2 * M_PI * t / FadingPeriods[i] + FPhase[i]);
      g *= std::pow(10.0, -FImpair.FadingDb / 20 * (1 + s / 3) / 2);
    }
    if (FImpair.Pass) {
      const double e = std::sin(M_PI * std::clamp(t / FSeconds, 0.0, 1.0));
      g *= e * e;
    }
    if (FImpair.RampSeconds > 0) {
      const double fromEnd = std::min(t, FSeconds - t);
      if (fromEnd < FImpair.RampSeconds)
        g *= std::pow(10.0, FRampDepthDb / 20 * (1 - std::max(fromEnd, 0.0) / FImpair.RampSeconds));
    }
    return g;
  }

private:
  const Impairments& FImpair;
  double FSeconds;
  double FRampDepthDb;  // the ramps' start against the plateau, dB (at most 0)
  double FPhase[3];
};

// Carrier frequency (Hz of transmission time) at recorder time t: a
// sweep from +D to -D, fastest in the middle like a pass's Doppler curve.
double CarrierAt(double carrierHz, double dopplerHz, double t, double seconds) {
  if (dopplerHz == 0) return carrierHz;
  return carrierHz + dopplerHz * std::tanh(DopplerShape * (1 - 2 * t / seconds)) / std::tanh(DopplerShape);
}

int16_t ToSample(double v) {
  v = std::clamp(v, -32768.0, 32767.0);
  return static_cast<int16_t>(std::lrint(v));
}

}  // namespace

EnvelopeTrack::EnvelopeTrack(const LineLayout& layout, double lineSeconds, int lineCount)
    : FLayout(layout), FLineSeconds(lineSeconds), FLineCount(lineCount) {
  LoadNextLine();
}

double EnvelopeTrack::Filtered(double x) {
  FFiltered = true;
  const VideoFilter& filter = TransmitterFilter();
  const double from = x - filter.Reach();
  while (FEnd.back() <= x + filter.Reach()) LoadNextLine();
  // FCursorA: the run holding x - Reach (before the first run: the first).
  while (FEnd[FCursorA] <= from) ++FCursorA;
  const size_t first = FCursorA;
  // Before the recording's first run the video holds that run's level.
  const double before = first ? FLevel[first - 1] : FLevel[0];
  return filter.At(
      x, first, FEnd.size(), before, [&](size_t i) { return i ? FEnd[i - 1] : FDroppedEnd; },
      [&](size_t i) { return double(FLevel[i]); });
}

void EnvelopeTrack::LoadNextLine() {
  const size_t passed = FFiltered ? (FCursorA > 0 ? FCursorA - 1 : 0) : std::min(FCursorA, FCursorB);
  if (passed >= DropBatch) {
    FDroppedEnd = FEnd[passed - 1];
    FDroppedCum = FCum[passed - 1];
    FEnd.erase(FEnd.begin(), FEnd.begin() + passed);
    FCum.erase(FCum.begin(), FCum.begin() + passed);
    FLevel.erase(FLevel.begin(), FLevel.begin() + passed);
    FCursorA -= passed;
    FCursorB -= passed;
  }
  double end = FEnd.empty() ? 0.0 : FEnd.back();
  double cum = FCum.empty() ? 0.0 : FCum.back();
  if (FNextLine >= FLineCount) {
    // Past the last line (only a sample's half-period can reach here): black.
    FEnd.push_back(std::numeric_limits<double>::infinity());
    FCum.push_back(cum);
    FLevel.push_back(0);
    return;
  }
  const double origin = FNextLine * FLineSeconds;
  FRuns.Clear();
  FLayout.BuildLine(FNextLine, FRuns);
  for (int i = 0; i < FRuns.Count(); ++i) {
    const double runEnd = origin + std::min(FRuns.End(i), FLineSeconds);
    if (runEnd <= end) continue;
    cum += FRuns.Level(i) * (runEnd - end);
    end = runEnd;
    FEnd.push_back(end);
    FCum.push_back(cum);
    FLevel.push_back(static_cast<float>(FRuns.Level(i)));
  }
  // A layout shorter than the line is padded with black.
  const double lineEnd = origin + FLineSeconds;
  if (end < lineEnd) {
    FEnd.push_back(lineEnd);
    FCum.push_back(cum);
    FLevel.push_back(0);
  }
  ++FNextLine;
}

namespace {

// The modulated carrier, sample by sample into put(n, value): `frames`
// samples, the gain profile applied when `withGain`, noise of `sigma`.
template <typename Put>
void ModulateInto(const Options& options, const TimeBase& time, const LineLayout& layout,
                  double lineSeconds, int lineCount, int64_t frames, const GainProfile& gain,
                  bool withGain, double sigma, Put put) {
  const Impairments& impair = options.Impair;
  const double rate = time.TrueRate();
  const double seconds = frames / rate;
  const double white = 32767.0 * std::pow(10.0, options.LevelDb / 20);
  const double floor = 1 - options.ModulationDepth;
  const double depth = options.ModulationDepth / 255;

  EnvelopeTrack envelope(layout, lineSeconds, lineCount);
  RandomStream noise(options.Seed, NoiseStream);
  const GaussianTable gauss;
  double phase = 2 * M_PI * RandomStream(options.Seed, CarrierStream).Uniform();

  double x0 = time.SourceTime(0);
  double g0 = withGain ? gain.At(0) : 1;
  for (int64_t n0 = 0; n0 < frames; n0 += BlockFrames) {
    const int count = static_cast<int>(std::min<int64_t>(BlockFrames, frames - n0));
    const int64_t n1 = n0 + count;
    const double x1 = time.SourceTime(static_cast<double>(n1));
    const double g1 = withGain ? gain.At(n1 / rate) : 1;
    const double step = (x1 - x0) / count;  // transmission seconds per sample
    const double half = step / 2;
    const double perWidth = 1 / step;
    const double gainStep = (g1 - g0) / count;
    const double hz = CarrierAt(options.CarrierHz, impair.DopplerHz, (n0 + count / 2.0) / rate, seconds);
    const double turn = 2 * M_PI * hz * step;
    double zr = std::cos(phase), zi = std::sin(phase);
    const double wr = std::cos(turn), wi = std::sin(turn);
    for (int i = 0; i < count; ++i) {
      const double x = x0 + step * i;
      const double from = x - half;
      const double level = !options.HardSteps ? envelope.Filtered(x)
                           : from >= 0        ? envelope.Sum(from, x + half) * perWidth
                                              : envelope.Mean(0.0, x + half);
      // The modulator multiplies: where the filter swings the sharpest
      // detail below black far enough (sync A's bursts, by 2 % of white)
      // the carrier's phase turns over, and the spectrum stays within the
      // video band about the carrier.
      double v = white * (g0 + gainStep * i) * (floor + depth * level) * zr;
      if (sigma > 0) v += sigma * gauss.Draw(noise);
      put(n0 + i, v);
      const double r = zr * wr - zi * wi;
      zi = zr * wi + zi * wr;
      zr = r;
    }
    phase = std::fmod(phase + turn * count, 2 * M_PI);
    x0 = x1;
    g0 = g1;
  }
}

}  // namespace

std::vector<int16_t> Modulate(const Options& options, const TimeBase& time, const LineLayout& layout,
                              double lineSeconds, int lineCount, int64_t frames) {
  std::vector<int16_t> samples(static_cast<size_t>(frames));
  const Impairments& impair = options.Impair;
  const double rate = time.TrueRate();
  const double white = 32767.0 * std::pow(10.0, options.LevelDb / 20);
  const GainProfile gain(impair, frames / rate, options.Seed);

  if (impair.FmCnrDb) {
    // Through the receiver: the audio leaves the satellite at full level
    // (with its own noise only when --snr asks for it); the pass and the
    // fading lower the downlink carrier, hence the CNR.
    const double sigma = impair.SnrDb ? white / std::sqrt(2.0) / std::pow(10.0, *impair.SnrDb / 20) : 0;
    const int64_t inputs = frames + FmChannelDelay();
    std::vector<float> audio(static_cast<size_t>(inputs));
    ModulateInto(options, time, layout, lineSeconds, lineCount, inputs, gain, false, sigma,
                 [&](int64_t n, double v) { audio[static_cast<size_t>(n)] = float(v); });
    FmChannelParameters parameters;
    parameters.AudioRate = rate;
    parameters.WhiteAmplitude = white;
    parameters.CnrDb = *impair.FmCnrDb;
    parameters.Seed = options.Seed;
    std::vector<float> received;
    FmChannel(audio, received, frames, parameters, [&gain](double t) { return gain.At(t); });
    for (int64_t n = 0; n < frames; ++n) samples[static_cast<size_t>(n)] = ToSample(received[static_cast<size_t>(n)]);
    return samples;
  }

  const bool profiled = impair.Pass || impair.RampSeconds > 0;
  const std::optional<double> snr = impair.SnrDb ? impair.SnrDb : profiled ? std::optional<double>(PassSnrDb) : std::nullopt;
  const double sigma = snr ? white / std::sqrt(2.0) / std::pow(10.0, *snr / 20) : 0;
  ModulateInto(options, time, layout, lineSeconds, lineCount, frames, gain, true, sigma,
               [&](int64_t n, double v) { samples[static_cast<size_t>(n)] = ToSample(v); });
  return samples;
}

}  // namespace synth
