/*
 * Demodulates recordings for the synthesizer tests and runs the synthesizer itself as a child
 * process. Envelope turns raw samples into carrier amplitude; At, Mean and RisingCrossing then
 * read that vector by sample position, and Level scales an amplitude against the white one that
 * WhiteAmplitude gives. RunSynth builds a quoted shell command, sends both output streams to files
 * in a temporary folder and loads them with ReadFile for callers that want them.
 */
#include "SynthSignal.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/TestPaths.h"

namespace synthtest {

std::vector<double> Envelope(const std::vector<int16_t>& samples, double rate, double carrierHz) {
  constexpr int Taps = 61;
  constexpr double CutoffHz = 1800;
  std::vector<double> h(Taps);
  double sum = 0;
  for (int i = 0; i < Taps; ++i) {
    // k runs from -30 to 30; its zero needs the limit value, since sin(0)/0 is undefined.
    const double k = i - (Taps - 1) / 2.0;
    const double sinc = k == 0 ? 2 * CutoffHz / rate : std::sin(2 * M_PI * CutoffHz / rate * k) / (M_PI * k);
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 1) / (Taps + 1));
    h[i] = sinc * hann;
    sum += h[i];
  }
  // Unit gain at zero frequency keeps the carrier's amplitude unscaled.
  for (double& v : h) v /= sum;

  const size_t n = samples.size();
  std::vector<double> re(n), im(n);
  for (size_t i = 0; i < n; ++i) {
    const double phase = 2 * M_PI * carrierHz * static_cast<double>(i) / rate;
    re[i] = samples[i] * std::cos(phase);
    im[i] = -samples[i] * std::sin(phase);
  }
  std::vector<double> env(n, 0.0);
  const int half = (Taps - 1) / 2;
  // The first and last 30 values stay 0, because the taps would reach outside the samples there.
  for (size_t i = half; i + half < n; ++i) {
    double a = 0, b = 0;
    for (int k = 0; k < Taps; ++k) {
      a += h[k] * re[i + k - half];
      b += h[k] * im[i + k - half];
    }
    // Mixing halves a carrier of amplitude A to A/2, hence the factor 2.
    env[i] = 2 * std::sqrt(a * a + b * b);
  }
  return env;
}

double At(const std::vector<double>& envelope, double position) {
  const size_t i = static_cast<size_t>(std::floor(position));
  const double f = position - std::floor(position);
  if (i + 1 >= envelope.size()) return envelope.back();
  return envelope[i] + (envelope[i + 1] - envelope[i]) * f;
}

double Mean(const std::vector<double>& envelope, double from, double to) {
  double sum = 0;
  int count = 0;
  // From 2.3 to 5 this averages samples 3 and 4. The range must lie inside the envelope.
  for (long i = std::lround(std::ceil(from)); i < to; ++i) {
    sum += envelope[static_cast<size_t>(i)];
    ++count;
  }
  return count ? sum / count : 0;
}

// At depth 0.8, an envelope of 0.2 white gives 0 and white gives 255; nothing is clamped.
double Level(double envelope, double white, double depth) {
  return (envelope / white - (1 - depth)) / depth * 255;
}

double WhiteAmplitude(double levelDb) { return 32767.0 * std::pow(10.0, levelDb / 20); }

double RisingCrossing(const std::vector<double>& envelope, double from, double to, double threshold) {
  for (long i = std::max(1L, std::lround(std::ceil(from))); i < to && i < static_cast<long>(envelope.size()); ++i) {
    const double a = envelope[i - 1], b = envelope[i];
    // Values 10 and 30 at samples 4 and 5 cross 15 at 4.25.
    if (a < threshold && b >= threshold) return (i - 1) + (threshold - a) / (b - a);
  }
  return -1;
}

int RunSynth(const std::vector<std::string>& args, std::string* errors, std::string* output) {
  testsupport::TempDir dir;
  std::string command = "'" + testsupport::SynthExecutable().string() + "'";
  for (const std::string& a : args) {
    std::string quoted;
    // A quote inside single quotes must close them, add an escaped quote and reopen them.
    for (char c : a) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    command += " '" + quoted + "'";
  }
  const std::string err = (dir / "stderr").string(), out = (dir / "stdout").string();
  command += " >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  if (errors) {
    const auto bytes = ReadFile(err);
    errors->assign(bytes.begin(), bytes.end());
  }
  if (output) {
    const auto bytes = ReadFile(out);
    output->assign(bytes.begin(), bytes.end());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace synthtest
