// RIFF "WAVE" writing: a 16-byte PCM "fmt " chunk and the "data" chunk.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "Synth.h"

namespace synth {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWave(const Recording& rec) {
  const uint32_t bytesPerSample = rec.Bits / 8;
  const uint32_t blockAlign = bytesPerSample * rec.Channels;
  const uint32_t dataBytes = static_cast<uint32_t>(rec.Samples.size()) * blockAlign;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes + 1);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes + (dataBytes & 1));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, rec.Channels);
  Put32(out, rec.HeaderRate);
  Put32(out, rec.HeaderRate * blockAlign);
  Put16(out, blockAlign);
  Put16(out, rec.Bits);
  PutTag(out, "data");
  Put32(out, dataBytes);
  const size_t header = out.size();
  out.resize(header + dataBytes + (dataBytes & 1));  // chunks are padded to an even length
  uint8_t* p = out.data() + header;
  const int channels = rec.Channels;
  if (rec.Bits == 16) {
    for (int16_t s : rec.Samples)
      for (int c = 0; c < channels; ++c) {
        *p++ = static_cast<uint8_t>(s);
        *p++ = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
      }
  } else {
    for (int16_t s : rec.Samples) {
      // 8-bit PCM is unsigned with 128 as zero: the 16-bit sample rounded.
      const int v = (static_cast<int>(s) + 32768 + 128) >> 8;
      for (int c = 0; c < channels; ++c) *p++ = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
  return out;
}

void WriteWave(const std::filesystem::path& path, const Recording& rec) {
  const std::vector<uint8_t> bytes = EncodeWave(rec);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string hidden = path.filename().string();
  hidden.insert(hidden.begin(), '.');
  hidden += '.';
  hidden += std::to_string(getpid());
  hidden += ".tmp";
  const std::filesystem::path temporary = folder / hidden;
  const std::string where = path.string();
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) throw SynthError("cannot write " + where + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeError = errno;
  if (std::fclose(file) != 0 || !written) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw SynthError("cannot write " + where + ": " + std::strerror(written ? errno : writeError));
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw SynthError("cannot write " + where + ": " + ec.message());
  }
}

}  // namespace synth
