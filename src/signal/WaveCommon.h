#pragma once

// PCM wave files: finding the RIFF "WAVE", "fmt " and "data" chunks, the
// header query GetWaveFileInfo, and TWaveIn, which replays a file (or a
// stretch of it) as fixed-length blocks of 16-bit stereo frames.
//
// The reader trusts nothing in a header: every chunk must lie inside the
// RIFF chunk and the input, and the sample data counted is what the input
// really holds, whatever the "data" size claims.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TScratchFile;

class EWaveInError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The bytes the reader parses: a file or a memory buffer.
class TWaveInput {
public:
  virtual ~TWaveInput() = default;
  // Bytes in the input; nothing at or beyond this offset is read.
  virtual uint64_t Size() const = 0;
  // Copies up to count bytes from offset into dst and returns how many were
  // copied: fewer at the end of the input, 0 on a read error.
  virtual size_t ReadAt(uint64_t offset, void* dst, size_t count) = 0;
};

// A regular file read through a buffered std::FILE, closed on destruction.
class TWaveFileInput final : public TWaveInput {
public:
  // Null when the file cannot be opened or is not a regular file (a
  // directory, a device or a pipe has no size to bound the chunk search).
  static std::unique_ptr<TWaveFileInput> Open(const std::string& fileName);

  uint64_t Size() const override { return FSize; }
  size_t ReadAt(uint64_t offset, void* dst, size_t count) override;

private:
  struct TCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  TWaveFileInput(std::FILE* file, uint64_t size) : FFile(file), FSize(size) {}

  std::unique_ptr<std::FILE, TCloser> FFile;
  uint64_t FSize;
  uint64_t FPosition = 0;
  bool FPositionKnown = true;  // false after a failed read until the next seek
};

// A view of bytes held by the caller, who keeps them alive while it is read.
class TWaveMemoryInput final : public TWaveInput {
public:
  TWaveMemoryInput(const void* data, size_t size)
      : FData(static_cast<const unsigned char*>(data)), FSize(size) {}

  uint64_t Size() const override { return FSize; }
  size_t ReadAt(uint64_t offset, void* dst, size_t count) override;

private:
  const unsigned char* FData;
  size_t FSize;
};

// A 16-bit mono stream held in memory and read as the PCM wave file that
// would hold it (a 44-byte header, then the samples): what a recording
// converted in memory replays through. The samples may be changed in place
// (level, clock) while nothing reads the input. A long stream that is not
// changed any more can move to a scratch file (files/ScratchFile.h), from
// which it is read; asked for its samples again it comes back into memory.
class TWaveStreamInput final : public TWaveInput {
public:
  // sampleRate: Hz, 1 .. INT32_MAX.
  TWaveStreamInput(int32_t sampleRate, std::vector<int16_t> samples);

  int32_t SampleRate() const { return FSampleRate; }
  size_t SampleCount() const { return FCount; }
  // The samples in memory, brought back from the scratch file first if they
  // are there (EWaveInError when it cannot be read).
  const std::vector<int16_t>& Samples() const;
  // Replaces the samples; the header follows the new length.
  void SetSamples(std::vector<int16_t> samples);
  std::vector<int16_t>& MutableSamples();

  // Moves the samples to a scratch file in folder (empty: the default
  // folder) and frees their memory. False, the samples still in memory, when
  // no scratch file can be made or written; reason then says why.
  bool MoveToFile(const std::string& folder, std::string& reason);
  bool InFile() const { return FFile != nullptr; }

  uint64_t Size() const override;
  size_t ReadAt(uint64_t offset, void* dst, size_t count) override;

private:
  void WriteHeader();
  void BringBack() const;

  int32_t FSampleRate;
  size_t FCount = 0;  // samples, in memory or in the file
  // Empty while the samples are in the file.
  mutable std::vector<int16_t> FSamples;
  // Shared by copies: nothing writes it once the samples are in it.
  mutable std::shared_ptr<const TScratchFile> FFile;
  unsigned char FHeader[44] = {};
};

// The "fmt " fields the reader uses.
struct TWaveFormat {
  uint16_t FormatTag = 0;      // 1 = PCM
  uint16_t Channels = 0;       // 1 = mono; any other value is taken as two interleaved channels
  uint32_t SamplesPerSec = 0;  // Hz, 1 .. INT32_MAX
  uint16_t BlockAlign = 0;     // bytes per frame, never 0
  uint16_t BitsPerSample = 0;  // 8 (unsigned, 128 = zero) or 16 (signed) can be replayed
};

// Where the chunks of a wave file lie.
struct TWaveLayout {
  bool FormatFound = false;  // RIFF "WAVE" with a usable "fmt " (16 bytes at least, block alignment and rate not 0)
  TWaveFormat Format;
  bool DataFound = false;    // a "data" chunk after "fmt "
  uint64_t DataOffset = 0;   // input offset of the first sample byte
  uint32_t DataSize = 0;     // as the chunk header states
  // Bytes of it the input really holds, at most DataSize; a DataSize of 0 or
  // 0xFFFFFFFF (a killed or streaming recorder) stands for the rest of the
  // input, in whole frames.
  uint64_t DataAvailable = 0;

  // Whole frames the input holds, at most INT32_MAX.
  int32_t Frames() const;
};

TWaveLayout LocateWaveChunks(TWaveInput& input);

// True when the format can be replayed: PCM, 8 or 16 bits per sample.
bool IsReplayablePcm(const TWaveFormat& format);
// True when the input is a wave file with sample data that the reader
// replays as it is at the given rate (Hz): replayable PCM, mono or stereo.
bool ReplaysAsItIs(TWaveInput& input, int32_t sampleRate);

// The extension of the files the reader replays (lower case).
constexpr const char* WaveFileExtension = ".wav";

// Reports the sample rate (Hz) and the number of frames of a wave file
// without reading its samples. False, outputs untouched, when the file cannot
// be opened or a chunk is missing or unusable. The format tag and bit depth
// are not checked.
bool GetWaveFileInfo(const std::string& fileName, int32_t& sampleRate, int32_t& frameCount);
bool GetWaveFileInfo(TWaveInput& input, int32_t& sampleRate, int32_t& frameCount);

// Replays wave files block by block. A subclass learns, in this order,
// FormatKnown (SampleRate is the file's), DataStart (TotalFrames is known),
// BlockFilled once per block read, DataEnd.
class TWaveIn {
public:
  static constexpr int32_t DefaultBufferSamples = 4410;
  static constexpr int32_t MaxBufferSamples = 1 << 24;  // 64 MiB of frames; keeps byte counts in 32 bits

  TWaveIn();
  virtual ~TWaveIn();
  TWaveIn(const TWaveIn&) = delete;
  TWaveIn& operator=(const TWaveIn&) = delete;

  int32_t SampleRate() const { return FSampleRate; }  // Hz, of the file being or last replayed
  int32_t BufferSamples() const { return FBufferSamples; }  // frames per block
  // Frames per block, 1 .. MaxBufferSamples (std::invalid_argument
  // otherwise); reallocates the block buffer, zero-filled, when it changes.
  virtual void SetBufferSamples(int32_t count);

  bool Replaying() const { return FReplaying; }
  // Frames of the whole file being or last replayed (not reduced by the
  // start or the limit of the replay).
  int32_t TotalFrames() const { return FTotalFrames; }
  // Blocks read by the current or last replay.
  int32_t BlockCount() const { return FBlockCount; }
  // Frames the last replay could not read: the file ended before the length
  // it had when the replay started (a recorder still writing it, a share
  // that went away); 0 when it was read to its end, stopped or limited.
  int64_t FramesMissing() const { return FFramesMissing; }

  // Replays the file synchronously. maxSamples 0 means the whole file;
  // otherwise blocks are read until the running total of BufferSamples per
  // block exceeds it. startSample is a frame offset into the sample data.
  // Throws EWaveInError "Error opening file <name>" when the file cannot be
  // opened; a stage's exception passes through with the file closed.
  void PlayFile(const std::string& fileName, int32_t maxSamples = 0, int32_t startSample = 0);
  // The same over any input; name is the caption of the "not PCM" message.
  void PlayInput(TWaveInput& input, const std::string& name, int32_t maxSamples = 0,
                 int32_t startSample = 0);
  // A running replay ends after the block in progress. Safe from any thread.
  void Stop() { FStopRequested = true; }

protected:
  virtual void FormatKnown();
  // frames: validBytes / 4 16-bit stereo frames (left, right), valid until
  // the call returns.
  virtual void BlockFilled(const int16_t* frames, int32_t validBytes);
  virtual void DataStart();
  virtual void DataEnd();

private:
  void Replay(TWaveInput& input, const TWaveLayout& layout, int32_t maxSamples, int32_t startSample);

  int32_t FSampleRate = 0;
  int32_t FBufferSamples = 0;
  std::vector<int16_t> FBlock;  // BufferSamples stereo frames
  // The file bytes of one read of a mono or 8-bit file (at most half the block).
  std::vector<unsigned char> FRawBlock;
  bool FReplaying = false;
  std::atomic<bool> FStopRequested{false};
  int32_t FTotalFrames = 0;
  int32_t FBlockCount = 0;
  int64_t FFramesMissing = 0;
};
