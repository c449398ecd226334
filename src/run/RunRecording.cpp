/*
 * Owns one recording through FInput; FStream only aliases it when it is samples in memory, so the
 * two change together.
 */
#include "run/RunRecording.h"

void TRunRecording::HoldFile(std::unique_ptr<TWaveInput> file, std::string fileName) {
  FInput = std::move(file);
  FStream = nullptr;
  FFileName = std::move(fileName);
}

void TRunRecording::HoldStream(std::unique_ptr<TWaveStreamInput> stream, std::string fileName) {
  // The pointer is taken first, since the move below leaves stream null.
  FStream = stream.get();
  FInput = std::move(stream);
  FFileName = std::move(fileName);
}

void TRunRecording::Release() {
  FInput.reset();
  FStream = nullptr;
}

std::unique_ptr<TWaveStreamInput> TRunRecording::ReadStream(int64_t* missing) const {
  return LoadWaveStream(*FInput, FFileName, missing);
}

TWaveStreamInput& TRunRecording::LoadStream(int64_t* missing) {
  // Zeroed here because ReadStream, which is handed the count to set, is skipped when a stream is
  // already held.
  if (missing) *missing = 0;
  if (!FStream) HoldStream(ReadStream(missing), FFileName);
  return *FStream;
}

TWaveInput& TRunRecording::ReplayInput(std::string& reason) {
  reason.clear();
  if (FStream && FStream->Size() >= MinFileBytes) FStream->MoveToFile(FScratchFolder, reason);
  return *FInput;
}
