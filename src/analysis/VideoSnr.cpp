#include "analysis/VideoSnr.h"
#include "formats/Median.h"
#include "formats/DecodeFormats.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "analysis/AnalysisPosition.h"

namespace {

constexpr int32_t LinesPerSecond = 2;
// The sync A burst: 7 cycles of 1040 Hz (2 white, 2 black words), from word 4.
constexpr int32_t SyncCycles = 7;
constexpr double SyncHz = 1040.0;
constexpr double SyncStartWord = 4.0;
// The two space views, words 39 .. 85 and 1079 .. 1125, less five words at
// each end, where the detector's response to the neighbouring sync and
// picture has not died down.
constexpr double SpaceViews[2][2] = {{44.0, 81.0}, {1084.0, 1121.0}};
constexpr int32_t MinimumLines = 3;
// Channel A's picture, words 86 .. 994, less ten words at each end.
constexpr double PictureA[2] = {96.0, 985.0};
// The high-pass x[n] - (x[n - 2] + x[n + 2]) / 2: 1 - cos(4 pi f / rate),
// at 11025 Hz 0.16 at 500 Hz, 0.58 at 1 kHz, 1.14 at 1.5 kHz, 1.65 at 2 kHz.
constexpr size_t HighPassReach = 2;

double Median(std::vector<double> values) { return MedianInPlace(values); }

// Variance of the envelope over [from, to).
double Variance(std::span<const float> envelope, size_t from, size_t to) {
  double sum = 0.0, squares = 0.0;
  for (size_t i = from; i < to; ++i) sum += envelope[i];
  const double mean = sum / double(to - from);
  for (size_t i = from; i < to; ++i) squares += (envelope[i] - mean) * (envelope[i] - mean);
  return squares / double(to - from);
}

// Mean power of the envelope's high-pass over [from, to).
double HighPassPower(std::span<const float> envelope, size_t from, size_t to) {
  double squares = 0.0;
  for (size_t i = from; i < to; ++i) {
    const double y = envelope[i] - 0.5 * (envelope[i - HighPassReach] + envelope[i + HighPassReach]);
    squares += y * y;
  }
  return squares / double(to - from);
}

double DetailDb(double picture, double noise) {
  if (noise <= 0.0) return MaxVideoSnrDb;
  const double above = picture / noise - 1.0;
  return above > 0.0 ? std::clamp(10.0 * std::log10(above), -MaxVideoSnrDb, MaxVideoSnrDb)
                     : -MaxVideoSnrDb;
}

}  // namespace

TVideoSnr MeasureAptVideoSnr(const TAnalysisInput& input, int32_t sampleRate, int32_t totalSamples,
                             double position, const TEnvelopeDetectorSetup& detector,
                             double seconds) {
  TVideoSnr result;
  const int32_t lineLength = sampleRate / LinesPerSecond;
  const int32_t lines = std::min(int32_t(seconds * LinesPerSecond), totalSamples / lineLength);
  if (lineLength <= 0 || lines < MinimumLines) return result;
  const int32_t stretch = lines * lineLength;

  TEnvelopeStretches stretches(input, sampleRate, detector);
  const std::span<const float> env =
      stretches.Read(StretchStart(totalSamples, stretch, position), stretch);

  // A square template of the burst: its correlation with the envelope is
  // the burst's swing times half its length.
  const double word = sampleRate / double(AptWordsPerSecond);
  const int32_t syncLength = int32_t(SyncCycles * sampleRate / SyncHz);
  std::vector<float> burst(static_cast<size_t>(syncLength));
  for (int32_t i = 0; i < syncLength; ++i)
    burst[size_t(i)] = std::fmod(i * SyncHz / sampleRate, 1.0) < 0.5 ? 1.0f : -1.0f;
  const size_t reach = size_t(SpaceViews[1][1] * word) + 1;
  const auto span = [&](size_t at, const double (&words)[2]) {
    return std::pair{at + size_t(std::lround((words[0] - SyncStartWord) * word)),
                     at + size_t(std::lround((words[1] - SyncStartWord) * word))};
  };

  std::vector<double> swings, noise, pictureDetail, noiseDetail;
  for (size_t from = 0; from + size_t(lineLength) <= env.size(); from += size_t(lineLength)) {
    double best = 0.0;
    size_t at = 0;
    for (size_t p = from; p < from + size_t(lineLength) && p + reach < env.size(); ++p) {
      double c = 0.0;
      for (int32_t i = 0; i < syncLength; ++i) c += env[p + size_t(i)] * burst[size_t(i)];
      if (c > best) best = c, at = p;
    }
    if (best <= 0.0) continue;
    swings.push_back(2.0 * best / syncLength);
    double variance = 0.0, noiseHigh = 0.0;
    for (const auto& view : SpaceViews) {
      const auto [begin, end] = span(at, view);
      variance += Variance(env, begin, end) / 2.0;
      noiseHigh += HighPassPower(env, begin, end) / 2.0;
    }
    noise.push_back(variance);
    noiseDetail.push_back(noiseHigh);
    const auto [begin, end] = span(at, PictureA);
    pictureDetail.push_back(HighPassPower(env, begin, end));
  }
  if (int32_t(swings.size()) < MinimumLines) return result;

  result.Measured = true;
  result.Lines = int32_t(swings.size());
  const double swing = Median(swings), rms = std::sqrt(Median(noise));
  result.Db = rms > 0.0 ? std::min(20.0 * std::log10(swing / rms), MaxVideoSnrDb) : MaxVideoSnrDb;
  result.DetailDb = DetailDb(Median(pictureDetail), Median(noiseDetail));
  return result;
}
