#pragma once

// A synthesized pass written as a 48 kHz stereo FLAC file (both channels
// alike), as SDR programs and archives keep recordings, for the benchmarks
// of its conversion.

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <vector>

inline void WriteStereoFlac(const std::filesystem::path& path, const std::vector<int16_t>& samples,
                            int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return;  // the benchmark then fails on reading it
  std::vector<int16_t> frames(2 * samples.size());
  for (size_t i = 0; i < samples.size(); ++i) frames[2 * i] = frames[2 * i + 1] = samples[i];
  sf_writef_short(file, frames.data(), sf_count_t(samples.size()));
  sf_close(file);
}
