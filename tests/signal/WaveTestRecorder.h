#pragma once

// Test doubles for the wave reader: a TWaveIn that records what it is told,
// a message box that records what it shows, and an input that fails.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/MessageBox.h"
#include "signal/WaveCommon.h"

namespace wavetest {

class TRecordingWaveIn : public TWaveIn {
public:
  // "format", "start", "block", "end" in the order the reader calls them.
  std::vector<std::string> events;
  std::vector<std::vector<int16_t>> blocks;  // the valid samples of each block
  int32_t rateAtFormat = -1;
  int32_t totalAtStart = -1;
  bool replayingAtStart = false;
  bool replayingAtEnd = true;
  std::function<void(TRecordingWaveIn&)> onBlock;

  std::string EventText() const {
    std::string text;
    for (const auto& e : events) text += (text.empty() ? "" : " ") + e;
    return text;
  }

protected:
  void FormatKnown() override {
    events.push_back("format");
    rateAtFormat = SampleRate();
  }
  void DataStart() override {
    events.push_back("start");
    totalAtStart = TotalFrames();
    replayingAtStart = Replaying();
  }
  void BlockFilled(const int16_t* frames, int32_t validBytes) override {
    TWaveIn::BlockFilled(frames, validBytes);
    events.push_back("block");
    blocks.emplace_back(frames, frames + validBytes / 2);
    if (onBlock) onBlock(*this);
  }
  void DataEnd() override {
    events.push_back("end");
    replayingAtEnd = Replaying();
  }
};

class TRecordingMessageBox : public TMessageBoxService {
public:
  struct TShown {
    std::string text, caption;
  };
  std::vector<TShown> shown;
  void Show(const std::string& text, const std::string& caption) override {
    shown.push_back({text, caption});
  }
};

// Memory bytes whose reads fail (return 0) from a given offset on, as a
// device error would.
class TFailingInput : public TWaveInput {
public:
  TFailingInput(std::vector<uint8_t> bytes, uint64_t failFrom)
      : FBytes(std::move(bytes)), FFailFrom(failFrom) {}
  uint64_t Size() const override { return FBytes.size(); }
  size_t ReadAt(uint64_t offset, void* dst, size_t count) override {
    if (offset + count > FFailFrom) return 0;
    return TWaveMemoryInput(FBytes.data(), FBytes.size()).ReadAt(offset, dst, count);
  }

private:
  std::vector<uint8_t> FBytes;
  uint64_t FFailFrom;
};

// Interleaved 16-bit samples that differ from sample to sample and from one
// channel to the other, so that a misplaced sample shows.
inline std::vector<int16_t> Ramp16(size_t count, int step = 7) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = int16_t(int(i * step % 65536) - 32768);
  return samples;
}

}  // namespace wavetest
