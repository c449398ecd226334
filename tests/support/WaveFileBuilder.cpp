/*
 * Builds a RIFF file in memory from settings that chained calls store. Chunk ids and layout are
 * dealt with only in Bytes(), which gathers the chunks in file order, puts an id and a size before
 * each body and wraps them all in the RIFF header; WriteTo() puts the result on disk. Bytes()
 * changes no state, so a builder can be altered and used again.
 */
#include "support/WaveFileBuilder.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace testsupport {

namespace {

// Least significant byte first on any host, dropping the bits above the requested bytes: 11025 in
// 4 bytes gives 11 2B 00 00.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// An id of another length would shift every field after it, hence the throw.
void PutFourCC(std::vector<uint8_t>& out, const std::string& id) {
  if (id.size() != 4) throw std::invalid_argument("chunk id must have 4 characters: " + id);
  out.insert(out.end(), id.begin(), id.end());
}

}  // namespace

TWaveFileBuilder& TWaveFileBuilder::FormatTag(uint16_t tag) { FFormatTag = tag; return *this; }
TWaveFileBuilder& TWaveFileBuilder::Channels(uint16_t channels) { FChannels = channels; return *this; }
TWaveFileBuilder& TWaveFileBuilder::SampleRate(uint32_t rate) { FSampleRate = rate; return *this; }
TWaveFileBuilder& TWaveFileBuilder::BitsPerSample(uint16_t bits) { FBitsPerSample = bits; return *this; }
TWaveFileBuilder& TWaveFileBuilder::BlockAlign(uint16_t b) { FBlockAlign = b; return *this; }
TWaveFileBuilder& TWaveFileBuilder::FmtChunkSize(uint32_t size) { FFmtSize = size; return *this; }

TWaveFileBuilder& TWaveFileBuilder::Samples16(const std::vector<int16_t>& samples) {
  // Replaces earlier sample data, as the other two data setters do.
  FData.clear();
  for (int16_t s : samples) PutLe(FData, uint16_t(s), 2);
  return *this;
}

TWaveFileBuilder& TWaveFileBuilder::Samples8(const std::vector<uint8_t>& samples) {
  FData = samples;
  return *this;
}

TWaveFileBuilder& TWaveFileBuilder::DataBytes(std::vector<uint8_t> bytes) {
  FData = std::move(bytes);
  return *this;
}

TWaveFileBuilder& TWaveFileBuilder::DeclaredDataSize(uint32_t size) { FDeclaredDataSize = size; return *this; }
TWaveFileBuilder& TWaveFileBuilder::DeclaredRiffSize(uint32_t size) { FDeclaredRiffSize = size; return *this; }
TWaveFileBuilder& TWaveFileBuilder::FormType(const std::string& fourcc) { FFormType = fourcc; return *this; }

TWaveFileBuilder& TWaveFileBuilder::AddChunk(TPlace place, const std::string& fourcc,
                                             std::vector<uint8_t> body,
                                             std::optional<uint32_t> declaredSize) {
  // Chunks given the same place keep the order of these calls.
  FExtra.push_back({place, TChunk{fourcc, std::move(body), declaredSize}});
  return *this;
}

TWaveFileBuilder& TWaveFileBuilder::OmitFmt() { FOmitFmt = true; return *this; }
TWaveFileBuilder& TWaveFileBuilder::OmitData() { FOmitData = true; return *this; }
TWaveFileBuilder& TWaveFileBuilder::DataBeforeFmt() { FDataBeforeFmt = true; return *this; }

TWaveFileBuilder::TChunk TWaveFileBuilder::FmtChunk() const {
  // Bits round up to whole bytes: 12 bits on 2 channels give 2 * 2 = 4 bytes per frame.
  const uint16_t blockAlign =
      FBlockAlign.value_or(uint16_t(FChannels * ((FBitsPerSample + 7) / 8)));
  TChunk fmt{"fmt ", {}, std::nullopt};
  PutLe(fmt.Body, FFormatTag, 2);
  PutLe(fmt.Body, FChannels, 2);
  PutLe(fmt.Body, FSampleRate, 4);
  PutLe(fmt.Body, uint64_t(FSampleRate) * blockAlign, 4);  // bytes per second
  PutLe(fmt.Body, blockAlign, 2);
  PutLe(fmt.Body, FBitsPerSample, 2);
  // The fields above take 16 bytes; a size of 14 cuts off the bits per sample, 18 appends two
  // zeros. The stated size follows the resized body.
  if (FFmtSize) fmt.Body.resize(*FFmtSize, 0);
  return fmt;
}

TWaveFileBuilder::TChunk TWaveFileBuilder::DataChunk() const {
  return TChunk{"data", FData, FDeclaredDataSize};
}

std::vector<uint8_t> TWaveFileBuilder::Bytes() const {
  std::vector<TChunk> chunks;
  auto extras = [&](TPlace place) {
    for (const auto& [p, chunk] : FExtra)
      if (p == place) chunks.push_back(chunk);
  };
  extras(TPlace::BeforeFmt);
  // With the data moved here, BeforeData chunks still come after the "fmt " position and so follow
  // the data.
  if (FDataBeforeFmt && !FOmitData) chunks.push_back(DataChunk());
  if (!FOmitFmt) chunks.push_back(FmtChunk());
  extras(TPlace::BeforeData);
  if (!FDataBeforeFmt && !FOmitData) chunks.push_back(DataChunk());
  extras(TPlace::AfterData);

  std::vector<uint8_t> contents;
  PutFourCC(contents, FFormType);
  for (const auto& chunk : chunks) {
    PutFourCC(contents, chunk.Id);
    // An override changes this field alone; the body is still written whole.
    PutLe(contents, chunk.DeclaredSize.value_or(uint32_t(chunk.Body.size())), 4);
    contents.insert(contents.end(), chunk.Body.begin(), chunk.Body.end());
    // Keeps the next chunk on an even offset. The pad counts in the RIFF size but not in the
    // chunk's: a 3-byte body states 3 and occupies 4.
    if (chunk.Body.size() % 2) contents.push_back(0);  // pad byte
  }
  std::vector<uint8_t> file;
  PutFourCC(file, "RIFF");
  // Leaves out the 8 bytes of id and size: a default builder states 4 + 24 + 8 = 36 in a 44-byte
  // file.
  PutLe(file, FDeclaredRiffSize.value_or(uint32_t(contents.size())), 4);
  file.insert(file.end(), contents.begin(), contents.end());
  return file;
}

std::filesystem::path TWaveFileBuilder::WriteTo(const std::filesystem::path& path) const {
  WriteBytes(path, Bytes());
  return path;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Catches a failed open too, since the stream stays failed through the write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<int16_t> FullScaleNoise(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::vector<int16_t> samples(count);
  for (int16_t& s : samples) s = int16_t(value(random));
  return samples;
}

}  // namespace testsupport
