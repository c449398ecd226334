#include "signal/WaveCommon.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/ScratchFile.h"
#include "files/StopSignals.h"
#include "formats/MessageBox.h"
#include "signal/SignalProcessing.h"

static_assert(std::endian::native == std::endian::little,
              "wave samples are little-endian and are used as they are read");

// ---- inputs ----

std::unique_ptr<TWaveFileInput> TWaveFileInput::Open(const std::string& fileName) {
  // Opened without blocking, so that a named pipe given as the file cannot
  // hang the open before it is refused as not regular.
  const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TWaveFileInput>(new TWaveFileInput(file, uint64_t(info.st_size)));
}

size_t TWaveFileInput::ReadAt(uint64_t offset, void* dst, size_t count) {
  if (offset >= FSize) return 0;
  count = size_t(std::min<uint64_t>(count, FSize - offset));
  if (!FPositionKnown || offset != FPosition) {
    if (fseeko(FFile.get(), off_t(offset), SEEK_SET) != 0) return 0;
    FPosition = offset;
    FPositionKnown = true;
  }
  const size_t got = std::fread(dst, 1, count, FFile.get());
  FPosition += got;
  if (got < count) {
    // End of a file that shrank, or a read error: the caller sees the short
    // count; the next read seeks afresh.
    std::clearerr(FFile.get());
    FPositionKnown = false;
  }
  return got;
}

size_t TWaveMemoryInput::ReadAt(uint64_t offset, void* dst, size_t count) {
  if (offset >= FSize) return 0;
  count = size_t(std::min<uint64_t>(count, FSize - offset));
  std::memcpy(dst, FData + offset, count);
  return count;
}

namespace {

void PutLe16(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void PutLe32(unsigned char* p, uint32_t v) {
  PutLe16(p, v & 0xFFFFu);
  PutLe16(p + 2, v >> 16);
}

// The largest sample count whose byte size still fits the 32-bit chunk sizes.
constexpr size_t MaxStreamSamples = (0xFFFFFFFFu - 36u) / 2u;

}  // namespace

TWaveStreamInput::TWaveStreamInput(int32_t sampleRate, std::vector<int16_t> samples)
    : FSampleRate(sampleRate) {
  SetSamples(std::move(samples));
}

const std::vector<int16_t>& TWaveStreamInput::Samples() const {
  BringBack();
  return FSamples;
}

std::vector<int16_t>& TWaveStreamInput::MutableSamples() {
  BringBack();
  return FSamples;
}

void TWaveStreamInput::SetSamples(std::vector<int16_t> samples) {
  FFile.reset();
  FSamples = std::move(samples);
  if (FSamples.size() > MaxStreamSamples) FSamples.resize(MaxStreamSamples);
  FCount = FSamples.size();
  WriteHeader();
}

bool TWaveStreamInput::MoveToFile(const std::string& folder, std::string& reason) {
  if (FFile) return true;
  std::shared_ptr<TScratchFile> file = TScratchFile::Create(folder, reason);
  if (!file) return false;
  if (!file->WriteAt(0, FSamples.data(), FCount * sizeof(int16_t))) {
    reason = "cannot write a temporary file: " + file->Reason();
    return false;
  }
  FFile = std::move(file);
  std::vector<int16_t>().swap(FSamples);
  return true;
}

void TWaveStreamInput::BringBack() const {
  if (!FFile) return;
  std::vector<int16_t> samples(FCount);
  const size_t bytes = FCount * sizeof(int16_t);
  std::string reason = "it is shorter";
  if (FFile->ReadAt(0, samples.data(), bytes, &reason) != bytes)
    throw EWaveInError("cannot read the recording back from its temporary file: " + reason);
  FSamples = std::move(samples);
  FFile.reset();
}

void TWaveStreamInput::WriteHeader() {
  const uint32_t dataBytes = uint32_t(FCount * 2);
  std::memcpy(FHeader, "RIFF", 4);
  PutLe32(FHeader + 4, 36 + dataBytes);
  std::memcpy(FHeader + 8, "WAVEfmt ", 8);
  PutLe32(FHeader + 16, 16);
  PutLe16(FHeader + 20, 1);  // PCM
  PutLe16(FHeader + 22, 1);  // mono
  PutLe32(FHeader + 24, uint32_t(FSampleRate));
  PutLe32(FHeader + 28, uint32_t(FSampleRate) * 2);
  PutLe16(FHeader + 32, 2);   // block alignment
  PutLe16(FHeader + 34, 16);  // bits per sample
  std::memcpy(FHeader + 36, "data", 4);
  PutLe32(FHeader + 40, dataBytes);
}

uint64_t TWaveStreamInput::Size() const { return sizeof FHeader + uint64_t(FCount) * 2; }

size_t TWaveStreamInput::ReadAt(uint64_t offset, void* dst, size_t count) {
  const uint64_t size = Size();
  if (offset >= size) return 0;
  count = size_t(std::min<uint64_t>(count, size - offset));
  auto* out = static_cast<unsigned char*>(dst);
  size_t done = 0;
  if (offset < sizeof FHeader) {
    done = std::min<size_t>(count, size_t(sizeof FHeader - offset));
    std::memcpy(out, FHeader + offset, done);
  }
  if (done == count) return count;
  const uint64_t at = offset + done - sizeof FHeader;
  // A read error of the scratch file ends the input where it happened.
  if (FFile) return done + FFile->ReadAt(at, out + done, count - done);
  // Samples are little-endian in memory as in the file (checked above).
  const auto* bytes = reinterpret_cast<const unsigned char*>(FSamples.data());
  std::memcpy(out + done, bytes + at, count - done);
  return count;
}

// ---- chunks ----

namespace {

constexpr uint32_t FourCC(const char (&id)[5]) {
  return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
         uint32_t(uint8_t(id[3])) << 24;
}

constexpr uint32_t RiffId = FourCC("RIFF");
constexpr uint32_t WaveId = FourCC("WAVE");
constexpr uint32_t FmtId = FourCC("fmt ");
constexpr uint32_t DataId = FourCC("data");
constexpr uint32_t ChunkHeaderBytes = 8;
constexpr uint32_t FmtFieldBytes = 16;  // the fields up to bits per sample

uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const unsigned char* p) { return uint32_t(Le16(p)) | uint32_t(Le16(p + 2)) << 16; }

struct TChunk {
  uint32_t Id;
  uint32_t Size;  // as stored; the body may be cut short by the end of the input
  uint64_t Body;  // input offset of the body

  // Offset of the next chunk: bodies are padded to an even length.
  uint64_t End() const { return Body + Size + (Size & 1u); }
};

// The chunk whose header starts at offset, when all 8 header bytes lie
// before end.
std::optional<TChunk> ReadChunk(TWaveInput& input, uint64_t offset, uint64_t end) {
  unsigned char header[ChunkHeaderBytes];
  if (offset > end || end - offset < ChunkHeaderBytes) return std::nullopt;
  if (input.ReadAt(offset, header, ChunkHeaderBytes) != ChunkHeaderBytes) return std::nullopt;
  return TChunk{Le32(header), Le32(header + 4), offset + ChunkHeaderBytes};
}

// The first chunk with the id from begin on, stepping over the others. Every
// step advances by at least a header, so the search ends at end.
template <typename Accept>
std::optional<TChunk> FindChunk(TWaveInput& input, uint32_t id, uint64_t begin, uint64_t end,
                                Accept accept) {
  for (uint64_t at = begin;;) {
    const auto chunk = ReadChunk(input, at, end);
    if (!chunk) return std::nullopt;
    if (chunk->Id == id && accept(*chunk)) return chunk;
    at = chunk->End();
  }
}

std::optional<TChunk> FindChunk(TWaveInput& input, uint32_t id, uint64_t begin, uint64_t end) {
  return FindChunk(input, id, begin, end, [](const TChunk&) { return true; });
}

// A size a recorder leaves when it is killed (0) or writes while it streams
// (0xFFFFFFFF): the chunk runs to the end of the input.
bool OpenEnded(uint32_t size) { return size == 0 || size == 0xFFFFFFFFu; }

bool IsWaveForm(TWaveInput& input, const TChunk& riff) {
  unsigned char form[4];
  return (riff.Size >= 4 || OpenEnded(riff.Size)) && input.ReadAt(riff.Body, form, 4) == 4 &&
         Le32(form) == WaveId;
}

std::optional<TWaveFormat> ReadFormat(TWaveInput& input, const TChunk& fmt) {
  unsigned char f[FmtFieldBytes];
  if (fmt.Size < FmtFieldBytes || input.ReadAt(fmt.Body, f, FmtFieldBytes) != FmtFieldBytes)
    return std::nullopt;
  TWaveFormat format;
  format.FormatTag = Le16(f);
  format.Channels = Le16(f + 2);
  format.SamplesPerSec = Le32(f + 4);
  format.BlockAlign = Le16(f + 12);
  format.BitsPerSample = Le16(f + 14);
  // A block alignment of 0 would divide by zero; a rate of 0 or one beyond
  // the signed 32-bit range cannot be passed down the chain.
  if (format.BlockAlign == 0 || format.SamplesPerSec == 0 ||
      format.SamplesPerSec > uint32_t(std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  return format;
}

}  // namespace

int32_t TWaveLayout::Frames() const {
  if (!DataFound || Format.BlockAlign == 0) return 0;
  return int32_t(std::min<uint64_t>(DataAvailable / Format.BlockAlign,
                                    uint64_t(std::numeric_limits<int32_t>::max())));
}

TWaveLayout LocateWaveChunks(TWaveInput& input) {
  TWaveLayout layout;
  const uint64_t inputEnd = input.Size();
  const auto riff = FindChunk(input, RiffId, 0, inputEnd,
                              [&](const TChunk& c) { return IsWaveForm(input, c); });
  if (!riff) return layout;
  // The subchunks follow the form type and end with the RIFF chunk or the
  // input, whichever comes first.
  const uint64_t begin = riff->Body + 4;
  const uint64_t end = OpenEnded(riff->Size) ? inputEnd : std::min(riff->Body + riff->Size, inputEnd);

  const auto fmt = FindChunk(input, FmtId, begin, end);
  if (!fmt) return layout;
  const auto format = ReadFormat(input, *fmt);
  if (!format) return layout;
  layout.FormatFound = true;
  layout.Format = *format;

  const auto data = FindChunk(input, DataId, fmt->End(), end);
  if (!data) return layout;
  layout.DataFound = true;
  layout.DataOffset = data->Body;
  layout.DataSize = data->Size;
  const uint64_t held = inputEnd - data->Body;
  layout.DataAvailable = OpenEnded(data->Size) ? held - held % layout.Format.BlockAlign
                                   : std::min<uint64_t>(data->Size, held);
  return layout;
}

bool IsReplayablePcm(const TWaveFormat& format) {
  return format.FormatTag == 1 && (format.BitsPerSample == 8 || format.BitsPerSample == 16);
}

bool ReplaysAsItIs(TWaveInput& input, int32_t sampleRate) {
  const TWaveLayout layout = LocateWaveChunks(input);
  // The replay spreads mono and takes stereo frames; any other channel count
  // would be read as the wrong samples.
  const uint16_t channels = layout.Format.Channels;
  return layout.FormatFound && layout.DataFound && IsReplayablePcm(layout.Format) &&
         (channels == 1 || channels == 2) && layout.Format.SamplesPerSec == uint32_t(sampleRate);
}

bool GetWaveFileInfo(TWaveInput& input, int32_t& sampleRate, int32_t& frameCount) {
  const TWaveLayout layout = LocateWaveChunks(input);
  if (!layout.FormatFound || !layout.DataFound) return false;
  sampleRate = int32_t(layout.Format.SamplesPerSec);
  frameCount = layout.Frames();
  return true;
}

bool GetWaveFileInfo(const std::string& fileName, int32_t& sampleRate, int32_t& frameCount) {
  const auto input = TWaveFileInput::Open(fileName);
  return input && GetWaveFileInfo(*input, sampleRate, frameCount);
}

// ---- replay ----

namespace {

// Turns bytes of file samples into 16-bit stereo frames in block and returns
// the number of valid bytes: 8-bit samples are unsigned with 128 as zero and
// widen as (v - 128) * 256; a mono sample goes to both channels. Working from
// a separate copy of the file bytes keeps the loops forward and vectorised.
int32_t ExpandToStereo16(const unsigned char* raw, size_t bytes, int16_t* block, bool eightBit,
                         bool mono) {
  if (eightBit && mono) {
    for (size_t i = 0; i < bytes; ++i) block[2 * i] = block[2 * i + 1] = int16_t((int(raw[i]) - 128) * 256);
    return int32_t(bytes * 4);
  }
  if (eightBit) {
    for (size_t i = 0; i < bytes; ++i) block[i] = int16_t((int(raw[i]) - 128) * 256);
    return int32_t(bytes * 2);
  }
  const size_t samples = bytes / 2;
  for (size_t i = 0; i < samples; ++i) {
    const int16_t s = int16_t(raw[2 * i] | raw[2 * i + 1] << 8);
    block[2 * i] = block[2 * i + 1] = s;
  }
  return int32_t(samples * 4);
}

}  // namespace

TWaveIn::TWaveIn() { SetBufferSamples(DefaultBufferSamples); }

TWaveIn::~TWaveIn() = default;

void TWaveIn::SetBufferSamples(int32_t count) {
  if (count == FBufferSamples) return;
  if (count < 1 || count > MaxBufferSamples)
    throw std::invalid_argument("BufferSamples must be 1 .. " + std::to_string(MaxBufferSamples) +
                                ", not " + std::to_string(count));
  FBlock.assign(size_t(count) * 2, 0);
  FRawBlock.assign(size_t(count) * 2, 0);
  FBufferSamples = count;
}

void TWaveIn::PlayFile(const std::string& fileName, int32_t maxSamples, int32_t startSample) {
  const auto input = TWaveFileInput::Open(fileName);
  if (!input) throw EWaveInError("Error opening file " + fileName);
  PlayInput(*input, fileName, maxSamples, startSample);
}

void TWaveIn::PlayInput(TWaveInput& input, const std::string& name, int32_t maxSamples,
                        int32_t startSample) {
  const TWaveLayout layout = LocateWaveChunks(input);
  if (!layout.FormatFound) return;
  if (!IsReplayablePcm(layout.Format)) {
    ShowMessageBox("File is not a PCM file", name);
    return;
  }
  FSampleRate = int32_t(layout.Format.SamplesPerSec);
  FormatKnown();
  if (!layout.DataFound) return;
  Replay(input, layout, maxSamples, startSample);
}

void TWaveIn::Replay(TWaveInput& input, const TWaveLayout& layout, int32_t maxSamples,
                     int32_t startSample) {
  const bool mono = layout.Format.Channels == 1;
  const bool eightBit = layout.Format.BitsPerSample == 8;
  // A stage that raises in mid-stream still sees the stream end, so that
  // every stage keeps what it had (the decoder cuts its picture to the lines
  // it decoded); the error then goes on to the caller.
  std::exception_ptr raised;
  {
    TScopedFlag replaying(FReplaying);
    FTotalFrames = layout.Frames();
    FBlockCount = 0;
    FFramesMissing = 0;
    FStopRequested = false;
    DataStart();
    try {
      const uint64_t skip = uint64_t(std::max(startSample, 0)) * layout.Format.BlockAlign;
      uint64_t position = layout.DataOffset + std::min(skip, layout.DataAvailable);
      uint64_t remaining = skip < layout.DataAvailable ? layout.DataAvailable - skip : 0;
      int64_t delivered = 0;  // BufferSamples per block read, as the limit counts
      while (remaining > 0 && !FStopRequested && !StopSignal()) {
        // Re-read per block: a stage may change the block length between blocks.
        const size_t readSize = (size_t(FBufferSamples) * 4) >> int(mono) >> int(eightBit);
        // Never past the data chunk: what follows it is not sample data.
        const size_t want = size_t(std::min<uint64_t>(readSize, remaining));
        // 16-bit stereo is read straight into the block; other layouts are
        // expanded from the file bytes.
        const bool direct = !mono && !eightBit;
        void* target = direct ? static_cast<void*>(FBlock.data()) : FRawBlock.data();
        const size_t got = input.ReadAt(position, target, want);
        if (got == 0) {  // read error, or the file shrank while replaying
          // A frame read in part is missing too.
          const uint64_t align = std::max<uint16_t>(layout.Format.BlockAlign, 1);
          FFramesMissing = int64_t((remaining + align - 1) / align);
          break;
        }
        position += got;
        remaining -= got;
        const int32_t valid = direct ? int32_t(got & ~size_t(1))
                                     : ExpandToStereo16(FRawBlock.data(), got, FBlock.data(), eightBit, mono);
        BlockFilled(FBlock.data(), valid);
        delivered += FBufferSamples;
        if (maxSamples != 0 && delivered > maxSamples) remaining = 0;
      }
    } catch (...) {
      raised = std::current_exception();
    }
  }
  DataEnd();
  if (raised) std::rethrow_exception(raised);
}

void TWaveIn::FormatKnown() {}

void TWaveIn::BlockFilled(const int16_t*, int32_t) { ++FBlockCount; }

void TWaveIn::DataStart() {}

void TWaveIn::DataEnd() {}
