#pragma once

// Writes wave files for tests: well-formed PCM files by default, and every
// kind of malformed one by overriding what a header states, leaving chunks
// out, reordering them or adding foreign chunks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class TWaveFileBuilder {
public:
  // Where a foreign chunk goes inside the RIFF chunk.
  enum class TPlace { BeforeFmt, BeforeData, AfterData };

  // PCM, 16-bit, mono, 11025 Hz, no samples.
  TWaveFileBuilder() = default;

  // "fmt " fields. BlockAlign follows channels and bits unless set.
  TWaveFileBuilder& FormatTag(uint16_t tag);
  TWaveFileBuilder& Channels(uint16_t channels);
  TWaveFileBuilder& SampleRate(uint32_t rate);
  TWaveFileBuilder& BitsPerSample(uint16_t bits);
  TWaveFileBuilder& BlockAlign(uint16_t bytesPerFrame);
  // Stores size as the "fmt " size and cuts or zero-extends the body to it.
  TWaveFileBuilder& FmtChunkSize(uint32_t size);

  // Sample data, interleaved as the channels say.
  TWaveFileBuilder& Samples16(const std::vector<int16_t>& samples);
  TWaveFileBuilder& Samples8(const std::vector<uint8_t>& samples);
  TWaveFileBuilder& DataBytes(std::vector<uint8_t> bytes);

  // Sizes a header states, whatever the body holds.
  TWaveFileBuilder& DeclaredDataSize(uint32_t size);
  TWaveFileBuilder& DeclaredRiffSize(uint32_t size);

  TWaveFileBuilder& FormType(const std::string& fourcc);  // "WAVE" unless set
  // A foreign chunk; declaredSize, when given, is the size its header states.
  TWaveFileBuilder& AddChunk(TPlace place, const std::string& fourcc, std::vector<uint8_t> body,
                             std::optional<uint32_t> declaredSize = std::nullopt);
  TWaveFileBuilder& OmitFmt();
  TWaveFileBuilder& OmitData();
  TWaveFileBuilder& DataBeforeFmt();

  std::vector<uint8_t> Bytes() const;
  // Writes Bytes() to path and returns path.
  std::filesystem::path WriteTo(const std::filesystem::path& path) const;

private:
  struct TChunk {
    std::string Id;
    std::vector<uint8_t> Body;
    std::optional<uint32_t> DeclaredSize;  // the body's length unless set
  };
  TChunk FmtChunk() const;
  TChunk DataChunk() const;

  uint16_t FFormatTag = 1;
  uint16_t FChannels = 1;
  uint32_t FSampleRate = 11025;
  uint16_t FBitsPerSample = 16;
  std::optional<uint16_t> FBlockAlign;
  std::optional<uint32_t> FFmtSize;
  std::vector<uint8_t> FData;
  std::optional<uint32_t> FDeclaredDataSize;
  std::optional<uint32_t> FDeclaredRiffSize;
  std::string FFormType = "WAVE";
  std::vector<std::pair<TPlace, TChunk>> FExtra;
  bool FOmitFmt = false;
  bool FOmitData = false;
  bool FDataBeforeFmt = false;
};

// Writes bytes to a file.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// count 16-bit samples of full-scale white noise (every value, every
// frequency); the same seed gives the same samples.
std::vector<int16_t> FullScaleNoise(size_t count, uint32_t seed);

}  // namespace testsupport
