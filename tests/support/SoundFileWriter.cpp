/*
 * Encodes 16-bit samples through libsndfile. The overload for one signal copies it to every
 * channel and hands over to the per-channel one, which interleaves and writes. Failures are fatal
 * gtest assertions: they end this function only, and the caller runs on unless it checks for them.
 */
#include "support/SoundFileWriter.h"

#include <gtest/gtest.h>

#include <sndfile.h>

namespace testsupport {

void WriteSoundFile(const std::filesystem::path& path, const std::vector<int16_t>& samples,
                    int rate, int channels, int sndfileFormat) {
  WriteSoundFile(path, std::vector<std::vector<int16_t>>(size_t(channels), samples), rate, sndfileFormat);
}

void WriteSoundFile(const std::filesystem::path& path, const std::vector<std::vector<int16_t>>& channels,
                    int rate, int sndfileFormat) {
  ASSERT_FALSE(channels.empty());
  const int count = int(channels.size());
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = count;
  info.format = sndfileFormat;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  const size_t length = channels[0].size();
  // Holds one block of interleaved frames: 10000 frames go out as 4096, 4096 and 1808, and empty
  // channels write none.
  std::vector<int16_t> frames(4096 * size_t(count));
  for (size_t at = 0; at < length; at += 4096) {
    const size_t n = std::min<size_t>(4096, length - at);
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < count; ++c) frames[i * size_t(count) + size_t(c)] = channels[size_t(c)][at + i];
    ASSERT_EQ(sf_writef_short(file, frames.data(), sf_count_t(n)), sf_count_t(n)) << sf_strerror(file);
  }
  ASSERT_EQ(sf_close(file), 0) << path;
}

}  // namespace testsupport
