#pragma once

// Recordings in containers and codings other than PCM wave, written through
// libsndfile, for the tests of their conversion.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

// Writes samples (one per frame, repeated on every channel) at rate Hz as
// sndfileFormat (an SF_FORMAT_* major | subtype). Fails the calling test
// with libsndfile's reason when it cannot.
void WriteSoundFile(const std::filesystem::path& path, const std::vector<int16_t>& samples,
                    int rate, int channels, int sndfileFormat);

// The same with each channel's own samples (all of one length).
void WriteSoundFile(const std::filesystem::path& path, const std::vector<std::vector<int16_t>>& channels,
                    int rate, int sndfileFormat);

}  // namespace testsupport
