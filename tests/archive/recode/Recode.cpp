// Rewrites a wave recording in another container, for the archive tests'
// mix of files: orbitview-test-recode IN.wav OUT.flac|OUT.ogg|OUT.aiff.
// The samples and the rate stay as they are.

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Picks the container and sample encoding from the name's ending, matched case-sensitively. 0
// stands for an unsupported name, which main turns into the usage message.
int FormatFor(const std::string& name) {
  const auto ends = [&name](const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The size check comes first because size() - n would wrap around for a name shorter than the
    // suffix.
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
  };
  if (ends(".flac")) return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  if (ends(".ogg")) return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  if (ends(".aiff")) return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || FormatFor(argv[2]) == 0) {
    std::fprintf(stderr, "usage: %s IN.wav OUT.flac|OUT.ogg|OUT.aiff\n", argv[0]);
    return 2;
  }
  // Zeroed because libsndfile wants format 0 when it opens a file to read, except for raw data.
  SF_INFO in{};
  SNDFILE* source = sf_open(argv[1], SFM_READ, &in);
  if (!source) {
    std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  SF_INFO out{};
  out.samplerate = in.samplerate;
  out.channels = in.channels;
  out.format = FormatFor(argv[2]);
  SNDFILE* target = sf_open(argv[2], SFM_WRITE, &out);
  if (!target) {
    std::fprintf(stderr, "%s: %s\n", argv[2], sf_strerror(nullptr));
    sf_close(source);
    return 1;
  }
  // Counted in samples, while the reads below count frames: 8192 stereo frames need 16384 floats.
  std::vector<float> block(size_t(8192) * size_t(in.channels));
  for (sf_count_t got; (got = sf_readf_float(source, block.data(), 8192)) > 0;)
    sf_writef_float(target, block.data(), got);
  sf_close(source);
  // Closing flushes what is still buffered, so its result decides the exit code.
  return sf_close(target) == 0 ? 0 : 1;
}
