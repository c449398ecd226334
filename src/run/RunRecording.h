#pragma once

// The recording of one decode run, opened once and held once: the file
// itself while the wave reader replays it as it is, otherwise the 16-bit
// 11025 Hz samples in memory (converted from another format or rate, or
// read from the file to be declipped, levelled or clock-corrected). The run
// reads it through this holder, and releases it once the replay is done. A
// long stream is replayed from a scratch file, out of the process's memory.

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/SignalAnalysis.h"
#include "signal/SoundFiles.h"

class TRunRecording {
public:
  // The file as the wave reader takes it.
  void HoldFile(std::unique_ptr<TWaveInput> file, std::string fileName);
  // Samples in memory, in place of what was held.
  void HoldStream(std::unique_ptr<TWaveStreamInput> stream, std::string fileName);
  // Nothing held any more.
  void Release();

  bool Held() const { return FInput != nullptr; }
  const std::string& FileName() const { return FFileName; }
  // What the replay reads.
  TWaveInput& Input() { return *FInput; }
  // The same once a long stream in memory has gone to a scratch file, since
  // nothing changes it any more and the picture grows while it is read;
  // where no scratch file can be made it is read from memory, and reason
  // says why (else it is left empty).
  TWaveInput& ReplayInput(std::string& reason);
  // Where the scratch file goes (empty, the default: ScratchFolder()).
  void SetScratchFolder(std::string folder) { FScratchFolder = std::move(folder); }
  // A stream of fewer bytes stays in memory: about 25 minutes at 11025 Hz.
  // A pass that short needs less memory for itself than its picture's
  // products do, and writing it out would only cost time.
  static constexpr uint64_t MinFileBytes = uint64_t(32) << 20;
  // What the analyses read.
  TAnalysisInput AnalysisInput() const { return TAnalysisInput(*FInput, FFileName); }
  // The samples in memory; null while the file is read as it is.
  TWaveStreamInput* Stream() const { return FStream; }
  // The file's samples read into memory, not held (to be looked at first).
  // missing: frames the file's header promised but its data lacked.
  std::unique_ptr<TWaveStreamInput> ReadStream(int64_t* missing) const;
  // The samples in memory, read from the file and held the first time
  // (missing is then set as by ReadStream, else to 0).
  TWaveStreamInput& LoadStream(int64_t* missing);

private:
  std::unique_ptr<TWaveInput> FInput;
  TWaveStreamInput* FStream = nullptr;  // FInput, when it is in memory
  std::string FFileName;
  std::string FScratchFolder;
};
