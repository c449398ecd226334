/*
 * Copies each sample to all channels of its frame and passes the frames to libsndfile in batches
 * of 4096, so one fixed buffer serves any length.
 */
#include "support/SoundFileWriter.h"

#include <gtest/gtest.h>

#include <sndfile.h>

namespace testsupport {

// Returns void because the ASSERT macros need it. They leave only this function, so the calling
// test continues after a failure.
void WriteSoundFile(const std::filesystem::path& path, const std::vector<int16_t>& samples,
                    int rate, int channels, int sndfileFormat) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = sndfileFormat;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  std::vector<int16_t> frames(4096 * size_t(channels));
  for (size_t at = 0; at < samples.size(); at += 4096) {
    const size_t n = std::min<size_t>(4096, samples.size() - at);
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) frames[i * size_t(channels) + size_t(c)] = samples[at + i];
    ASSERT_EQ(sf_writef_short(file, frames.data(), sf_count_t(n)), sf_count_t(n)) << sf_strerror(file);
  }
  ASSERT_EQ(sf_close(file), 0) << path;
}

}  // namespace testsupport
