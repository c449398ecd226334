#include "signal/SignalProcessing.h"

#include <cstring>

int64_t PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TSignalProcessor::TSignalProcessor(std::string name) : FName(std::move(name)) {}

TSignalProcessor::~TSignalProcessor() = default;

void TSignalProcessor::SetSampleRate(int32_t rate) {
  FSampleRate = rate;
  if (auto* sink = ForwardTarget()) sink->SetSampleRate(rate);
}

void TSignalProcessor::SetBufferSamples(int32_t) {}

void TSignalProcessor::ProcessBlock(SCplx*, int32_t) {}

void TSignalProcessor::StreamStart() {
  if (auto* sink = ForwardTarget()) {
    sink->SetExpectedSamples(FExpectedSamples);
    sink->StreamStart();
  }
}

void TSignalProcessor::StreamEnd() {
  if (auto* sink = ForwardTarget()) sink->StreamEnd();
}

void TSignalProcessor::ReceiveBlock(TSignalProcessor*, SCplx* block, int32_t count) {
  ProcessBlock(block, count);
  if (auto* sink = ForwardTarget()) sink->ReceiveBlock(this, block, count);
}

namespace {
constexpr char TrailerWord[] = "DATASTREAM ";  // 11 characters, read from the block's end backwards
constexpr int TrailerWordLength = 11;
}  // namespace

void WriteCountTrailer(SCplx* block, int32_t n, int32_t validCount) {
  nspcbZero(block + validCount, n - validCount);
  block[n - CountTrailerLength] = {float(validCount), -float(validCount)};
  for (int i = 0; i < TrailerWordLength; ++i) {
    const float code = float(static_cast<unsigned char>(TrailerWord[i]));
    block[n - 1 - i] = {code, -code};
  }
}

int32_t ValidSampleCount(const SCplx* block, int32_t n) {
  if (n < CountTrailerLength) return n;
  for (int i = 0; i < TrailerWordLength; ++i) {
    if (static_cast<int>(block[n - 1 - i].re) != static_cast<unsigned char>(TrailerWord[i]))
      return n;
  }
  const int32_t k = static_cast<int32_t>(block[n - CountTrailerLength].re);
  // A corrupt count must not make a reader run past the block.
  if (k < 0 || k > n - CountTrailerLength) return n;
  return k;
}
