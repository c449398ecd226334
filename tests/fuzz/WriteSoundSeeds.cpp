// Writes the sound fuzzer's seeds, a few KB each, through libsndfile: a
// float and a 24-bit stereo wave file, FLAC (one long enough to be
// converted in segments), Ogg Vorbis and Opus, and the files a run refuses
// (a truncated FLAC, an Ogg without audio, a wave file at 4000 Hz, an empty
// file). Run by hand into tests/fuzz/seeds/sound when the seeds are to change;
// the inputs the fuzzer once broke the target with are kept there beside
// them (float-nan.wav, flac-stops-early.flac, vorbis-bad-headers.ogg).
// Usage: write_sound_seeds FOLDER

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

bool Write(const std::filesystem::path& path, int format, int rate, int channels, double seconds,
           double toneSeconds) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  // An APT-like tone: a 2400 Hz carrier, amplitude modulated at 2 kHz,
  // then silence (which FLAC stores in a few bytes a block).
  const auto frames = size_t(seconds * rate);
  std::vector<float> samples(frames * size_t(channels), 0.0f);
  for (size_t i = 0; i < size_t(toneSeconds * rate) && i < frames; ++i) {
    const double t = double(i) / rate;
    const double v = 0.4 * (1 + 0.8 * std::sin(2 * std::numbers::pi * 2080 * t)) *
                     std::sin(2 * std::numbers::pi * 2400 * t);
    for (int c = 0; c < channels; ++c) samples[i * size_t(channels) + size_t(c)] = float(v);
  }
  const bool written = sf_writef_float(file, samples.data(), sf_count_t(frames)) == sf_count_t(frames);
  return sf_close(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const auto at = [&](const char* name) { return folder / name; };
  bool ok = Write(at("float.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, 0.2, 0.2) &&
            Write(at("pcm24-stereo.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 2, 0.05, 0.05) &&
            Write(at("tone.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 0.1, 0.1) &&
            Write(at("segments.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1, 25, 0.1) &&
            Write(at("vorbis.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, 0.3, 0.3) &&
            Write(at("opus.opus"), SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, 0.3, 0.3) &&
            Write(at("no-audio.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1, 0, 0) &&
            Write(at("slow-4000.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000, 1, 0.1, 0.1) &&
            Write(at("truncated.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 11025, 1, 0.5, 0.5);
  if (!ok) return 1;
  std::filesystem::resize_file(at("truncated.flac"), std::filesystem::file_size(at("truncated.flac")) / 2);
  std::ofstream{at("empty.wav")};
  return 0;
}
