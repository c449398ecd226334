#include "FmChannel.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "Random.h"

namespace synth {
namespace {

constexpr uint64_t FmNoiseStream = 5;
// The IF runs at six times the audio rate (66.15 kHz for 11025 Hz audio):
// wide enough for the carrier's 17 kHz swing and the 40 kHz IF, so that
// nothing but noise folds.
constexpr int Oversampling = 6;
// An even IF filter length puts the filter's delay half a sample off the
// grid, which the discriminator's half-sample lag completes; the audio
// filter's length then makes the whole delay a whole number of audio
// samples: (48 / 2 + 42) / 6 = 11. 48 taps pass the carrier's 17 kHz swing
// flat and are down by 20 kHz.
constexpr int IfTaps = 48;
constexpr int AudioTaps = 85;
// The audio is brought to the IF rate by windowed-sinc interpolation (a
// linear one would already lose 15 % of the 2400 Hz carrier).
constexpr int InterpolationTaps = 24;

// The interpolation filter for a position `fraction` (0 <= fraction < 1)
// past a sample: taps for the samples at -11 .. +12 from it.
std::vector<double> InterpolationFilter(double fraction) {
  std::vector<double> h(InterpolationTaps);
  double sum = 0;
  for (int j = 0; j < InterpolationTaps; ++j) {
    const double x = j - (InterpolationTaps / 2 - 1) - fraction;
    const double sinc = std::fabs(x) < 1e-12 ? 1 : std::sin(M_PI * x) / (M_PI * x);
    const double window = 0.5 + 0.5 * std::cos(M_PI * x / (InterpolationTaps / 2));
    h[size_t(j)] = sinc * window;
    sum += h[size_t(j)];
  }
  for (double& v : h) v /= sum;
  return h;
}

// Hann-windowed sinc low-pass of the given length, cut-off as a fraction
// of the sampling rate, unity gain at 0 Hz.
std::vector<double> LowPass(int taps, double cutoff) {
  std::vector<double> h(static_cast<size_t>(taps));
  const double middle = (taps - 1) / 2.0;
  double sum = 0;
  for (int i = 0; i < taps; ++i) {
    const double x = i - middle;
    const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
    const double window = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / taps);
    h[static_cast<size_t>(i)] = sinc * window;
    sum += h[static_cast<size_t>(i)];
  }
  for (double& v : h) v /= sum;
  return h;
}

}  // namespace

int FmChannelDelay() { return (IfTaps / 2 + (AudioTaps - 1) / 2) / Oversampling; }

void FmChannel(const std::vector<float>& audio, std::vector<float>& output, int64_t n,
               const FmChannelParameters& p, const std::function<double(double)>& rfAmplitude) {
  const int64_t inputs = n + FmChannelDelay();
  output.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), 0.0f);
  if (n <= 0 || int64_t(audio.size()) < inputs) return;
  const double fs = p.AudioRate * Oversampling;
  const std::vector<double> ifFilter = LowPass(IfTaps, p.IfBandwidthHz / 2 / fs);
  const std::vector<double> audioFilter = LowPass(AudioTaps, p.AudioCutoffHz / fs);
  // Complex noise whose power across the IF bandwidth is the carrier's
  // over the CNR: per sample at fs, fs / bandwidth times that.
  const double noisePower = std::pow(10.0, -p.CnrDb / 10) * fs / p.IfBandwidthHz;
  const double sigma = std::sqrt(noisePower / 2);  // per component
  const double radiansPerUnit = 2 * M_PI * p.PeakDeviationHz / fs / p.WhiteAmplitude;
  const double hzScale = fs / (2 * M_PI) / p.PeakDeviationHz * p.WhiteAmplitude;

  // Hi-rate sample m reads the audio at (m - 1/2) / Oversampling: six
  // fractions, one filter each.
  std::vector<std::vector<double>> interpolation;
  for (int sub = 0; sub < Oversampling; ++sub) {
    const double x = (Oversampling + sub - 0.5) / Oversampling;
    interpolation.push_back(InterpolationFilter(x - std::floor(x)));
  }
  const int64_t last = int64_t(audio.size()) - 1;
  RandomStream random(p.Seed, FmNoiseStream);
  const GaussianTable gauss;
  // Rings written twice, at i and i + taps, so that the newest `taps`
  // values always lie side by side.
  std::vector<std::complex<double>> ifRing(2 * IfTaps);
  std::vector<double> audioRing(2 * AudioTaps);
  int ifAt = 0, audioAt = 0;
  std::complex<double> previous(1, 0);
  double phase = 0;
  double amplitude = rfAmplitude(0);
  const int64_t total = inputs * Oversampling;
  for (int64_t m = 0; m < total; ++m) {
    const int64_t k = m / Oversampling;
    const int sub = int(m % Oversampling);
    if (sub == 0 && k % 64 == 0) amplitude = rfAmplitude(double(k) / p.AudioRate);
    // The carrier turns by the frequency at the middle of the step from
    // m - 1 to m, so the discriminator's step at m reads the audio at
    // m - 1/2.
    const int64_t k0 = int64_t(std::floor((m - 0.5) / Oversampling));
    const std::vector<double>& h = interpolation[size_t(sub)];
    const int64_t first = k0 - (InterpolationTaps / 2 - 1);
    double a = 0;
    if (first >= 0 && first + InterpolationTaps - 1 <= last) {
      const float* x = audio.data() + first;
      for (int j = 0; j < InterpolationTaps; ++j) a += h[size_t(j)] * x[j];
    } else {
      for (int j = 0; j < InterpolationTaps; ++j)
        a += h[size_t(j)] * audio[static_cast<size_t>(std::clamp<int64_t>(first + j, 0, last))];
    }
    phase += radiansPerUnit * a;
    if (phase > M_PI) phase -= 2 * M_PI;
    if (phase < -M_PI) phase += 2 * M_PI;
    const std::complex<double> z =
        std::polar(amplitude, phase) +
        std::complex<double>(sigma * gauss.Draw(random), sigma * gauss.Draw(random));
    ifRing[size_t(ifAt)] = ifRing[size_t(ifAt + IfTaps)] = z;
    ifAt = (ifAt + 1) % IfTaps;
    const std::complex<double>* window = ifRing.data() + ifAt;
    double re = 0, im = 0;
    for (int i = 0; i < IfTaps; ++i) {
      re += ifFilter[size_t(i)] * window[i].real();
      im += ifFilter[size_t(i)] * window[i].imag();
    }
    const std::complex<double> filtered(re, im);
    // Discriminator: the phase step since the last IF sample.
    const double step = std::arg(filtered * std::conj(previous)) * hzScale;
    previous = filtered;
    audioRing[size_t(audioAt)] = audioRing[size_t(audioAt + AudioTaps)] = step;
    audioAt = (audioAt + 1) % AudioTaps;
    // The audio filter centred on m - 42 reads the audio at m - 42 - 24
    // (IF filter and discriminator): audio sample k - 11 when sub is 0.
    if (sub != 0) continue;
    const int64_t out = k - FmChannelDelay();
    if (out < 0 || out >= n) continue;
    const double* values = audioRing.data() + audioAt;
    double sum = 0;
    for (int i = 0; i < AudioTaps; ++i) sum += audioFilter[size_t(i)] * values[i];
    output[static_cast<size_t>(out)] = float(sum);
  }
}

}  // namespace synth
