// Converting recordings in segments side by side: the joined stream as one
// pass gives it, at every rate the cut must suit, from a file or from bytes
// in memory.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>

#include "signal/SoundFiles.h"
#include "support/SoundFileWriter.h"
#include "support/TestPaths.h"

using namespace testsupport;

namespace {

// Tones across the band and noise up to the file's Nyquist, near full
// scale: every phase of the converter's filters is exercised.
std::vector<int16_t> TestSignal(int rate, double seconds, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 2000.0);
  std::vector<int16_t> samples(size_t(seconds * rate));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / rate;
    double v = noise(rng);
    for (const double hz : {310.0, 2400.0, 3950.0})
      v += 7000.0 * std::sin(2 * std::numbers::pi * hz * t + hz);
    samples[i] = int16_t(std::clamp(std::lround(v), -32768l, 32767l));
  }
  return samples;
}

// Mono float samples (full scale 1), written through libsndfile.
void WriteFloatSamples(const std::filesystem::path& path, const std::vector<float>& samples, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
  ASSERT_EQ(sf_writef_float(out, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
  sf_close(out);
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Recordings of two segments and a bit (22 s) at the rates whose converter
// periods differ (48000: 640 frames to 147, 44100: 4 to 1, 8000: 320 to
// 441, 20800: 832 to 441, 96000, and the decoding rate itself), and in the
// lossy codecs whose seeks libsndfile makes exact: the segments joined lie
// within 1 LSB of the one-pass stream and have its length, and the same
// stream comes from 1, 2 and 5 threads and from the bytes in memory, and
// with the look for clipping.
TEST(SegmentedConversion, JoinsAsOnePassConverts) {
  struct TCase {
    const char* name;
    int rate, channels, format;
  };
  const TCase cases[] = {
      {"flac", 48000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"wav", 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"wav-24", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"wav", 20800, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"flac-24", 96000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"wav-32", 11025, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_32},
      {"vorbis", 48000, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"opus", 48000, 1, SF_FORMAT_OGG | SF_FORMAT_OPUS},
      {"vorbis", 22050, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"opus", 24000, 2, SF_FORMAT_OGG | SF_FORMAT_OPUS},
  };
  TempDir folder;
  uint32_t seed = 1;
  for (const TCase& k : cases) {
    const std::string what = std::string(k.name) + " at " + std::to_string(k.rate) + " Hz";
    const auto file = folder.path() / (std::string(k.name) + "-" + std::to_string(k.rate) + ".snd");
    WriteSoundFile(file, TestSignal(k.rate, 22, seed++), k.rate, k.channels, k.format);
    const TConvertedRecording whole = ConvertRecording(file.string(), 11025, {1, false});
    const TConvertedRecording joined = ConvertRecording(file.string(), 11025, {2, true});
    const std::vector<int16_t>& a = whole.Stream->Samples();
    const std::vector<int16_t>& b = joined.Stream->Samples();
    ASSERT_EQ(b.size(), a.size()) << what;
    EXPECT_NEAR(double(a.size()), 22 * 11025.0, 1) << what;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LE(worst, 1) << what;
    for (const int32_t threads : {1, 5})
      EXPECT_EQ(ConvertRecording(file.string(), 11025, {threads, true}).Stream->Samples(), b) << what;
    const std::vector<uint8_t> bytes = FileBytes(file);
    EXPECT_EQ(ConvertRecording(bytes, "pass", 11025, {2, true}).Stream->Samples(), b) << what;
    // Looked at for clipping at its own rate, an unclipped recording converts
    // to the very same stream.
    for (const bool segmented : {false, true}) {
      const TConvertedRecording looked = ConvertRecording(file.string(), 11025, {2, segmented, true});
      EXPECT_FALSE(looked.Declipped.Clipping.Found()) << what;
      EXPECT_EQ(looked.Stream->Samples(), segmented ? b : a) << what;
    }
  }
}

// A float file may hold what no recorder writes: not-a-number is silence,
// infinities and huge values the 16-bit limits, the rest as it was (here
// at the decoding rate, where nothing is resampled).
TEST(SoundFileConversion, FloatSamplesBeyondAnyRangeAreBounded) {
  TempDir folder;
  const auto file = folder.path() / "odd-floats.wav";
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values = {0.5f, std::nanf(""), inf, -inf, 1e30f, -1e30f, -0.25f};
  std::vector<float> frames;
  for (int repeat = 0; repeat < 1000; ++repeat) frames.insert(frames.end(), values.begin(), values.end());
  WriteFloatSamples(file, frames, 11025);

  const std::vector<int16_t> expected = {16384, 0, 32767, -32768, 32767, -32768, -8192};
  for (const bool segmented : {false, true}) {
    const std::vector<int16_t> samples =
        ConvertRecording(file.string(), 11025, {1, segmented}).Stream->Samples();
    ASSERT_EQ(samples.size(), frames.size());
    for (size_t i = 0; i < samples.size(); ++i)
      ASSERT_EQ(samples[i], expected[i % expected.size()]) << "sample " << i;
  }
}


// The channels of a recording are averaged into the mono stream: each
// sample the mean of its frame's channels. At the decoding rate that mean
// is checked directly; at another rate against a mono float file holding
// the exact means, converted alike. Channels that differ (a signal beside
// silence, two different signals, three channels) show a mix that drops
// or doubles one of them.
TEST(SoundFileConversion, ChannelsAreAveraged) {
  struct TCase {
    const char* name;
    int rate, channels, format;
    bool silentSecond;
  };
  const TCase cases[] = {
      {"wav, signal and silence", 11025, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
      {"wav, two signals", 11025, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
      {"wav, three signals", 11025, 3, SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
      {"flac, two signals", 48000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
      {"flac, signal and silence", 44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
  };
  TempDir folder;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    const double seconds = 12;
    std::vector<std::vector<int16_t>> channels;
    for (int c = 0; c < k.channels; ++c) {
      std::vector<int16_t> signal = TestSignal(k.rate, seconds, 100 + uint32_t(c));
      if (c > 0 && k.silentSecond) std::fill(signal.begin(), signal.end(), 0);
      channels.push_back(std::move(signal));
    }
    std::vector<float> means(channels[0].size());
    for (size_t i = 0; i < means.size(); ++i) {
      double sum = 0;
      for (const std::vector<int16_t>& channel : channels) sum += channel[i];
      means[i] = float(sum / k.channels / 32768);
    }
    const auto file = folder.path() / (std::string(k.name) + ".snd");
    WriteSoundFile(file, channels, k.rate, k.format);
    std::vector<int16_t> expected;
    if (k.rate == 11025) {
      for (const float mean : means) expected.push_back(int16_t(std::lround(mean * 32768)));
    } else {
      const auto mono = folder.path() / (std::string(k.name) + "-means.wav");
      WriteFloatSamples(mono, means, k.rate);
      expected = ConvertRecording(mono.string(), 11025, {1, false}).Stream->Samples();
    }
    for (const bool segmented : {false, true}) {
      const std::vector<int16_t> mixed =
          ConvertRecording(file.string(), 11025, {2, segmented}).Stream->Samples();
      ASSERT_EQ(mixed.size(), expected.size()) << "segmented " << segmented;
      int worst = 0;
      for (size_t i = 0; i < mixed.size(); ++i) worst = std::max(worst, std::abs(mixed[i] - expected[i]));
      EXPECT_LE(worst, 1) << "segmented " << segmented;
    }
  }
}
