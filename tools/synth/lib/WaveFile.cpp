// RIFF "WAVE" writing: a 16-byte PCM or IEEE-float "fmt " chunk (or the
// 40-byte extensible one) and the "data" chunk.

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

// One sample in the file's coding, little-endian.
void PutSample(uint8_t*& p, int16_t s, int bits, bool isFloat) {
  if (isFloat) {
    // The 16-bit value on the +-1.0 scale, exactly.
    if (bits == 32) {
      const float f = static_cast<float>(s) / 32768.0f;
      std::memcpy(p, &f, 4);
    } else {
      const double d = static_cast<double>(s) / 32768.0;
      std::memcpy(p, &d, 8);
    }
    p += bits / 8;
    return;
  }
  if (bits == 8) {
    // 8-bit PCM is unsigned with 128 as zero: the 16-bit sample rounded.
    const int v = (static_cast<int>(s) + 32768 + 128) >> 8;
    *p++ = static_cast<uint8_t>(v > 255 ? 255 : v);
    return;
  }
  // Wider integers hold the 16-bit value in their top bits.
  const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(s) * (1 << (bits - 16)));
  for (int b = 0; b < bits / 8; ++b) *p++ = static_cast<uint8_t>(v >> (8 * b));
}

}  // namespace

std::vector<uint8_t> EncodeWave(const Recording& rec) {
  const uint32_t bytesPerSample = rec.Bits / 8;
  const uint32_t blockAlign = bytesPerSample * rec.Channels;
  const uint32_t dataBytes = static_cast<uint32_t>(rec.Samples.size()) * blockAlign;
  const uint16_t tag = rec.FloatSamples ? 3 : 1;  // IEEE float or PCM
  const uint32_t fmtBytes = rec.Extensible ? 40 : 16;
  std::vector<uint8_t> out;
  out.reserve(28 + fmtBytes + dataBytes + 1);
  PutTag(out, "RIFF");
  Put32(out, 20 + fmtBytes + dataBytes + (dataBytes & 1));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, fmtBytes);
  Put16(out, rec.Extensible ? 0xFFFE : tag);
  Put16(out, rec.Channels);
  Put32(out, rec.HeaderRate);
  Put32(out, rec.HeaderRate * blockAlign);
  Put16(out, blockAlign);
  Put16(out, rec.Bits);
  if (rec.Extensible) {
    Put16(out, 22);         // extension size
    Put16(out, rec.Bits);   // valid bits
    Put32(out, rec.Channels == 1 ? 0x4 : 0x3);  // front centre, or front left and right
    // The subformat GUID: the format tag, then the fixed tail.
    static const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Put16(out, tag);
    out.insert(out.end(), tail, tail + 14);
  }
  PutTag(out, "data");
  Put32(out, dataBytes);
  const size_t header = out.size();
  out.resize(header + dataBytes + (dataBytes & 1));  // chunks are padded to an even length
  uint8_t* p = out.data() + header;
  for (int16_t s : rec.Samples)
    for (int c = 0; c < rec.Channels; ++c) PutSample(p, s, rec.Bits, rec.FloatSamples);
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
