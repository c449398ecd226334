#include "signal/SignalProcessing.h"

#include <algorithm>
#include <chrono>

int64_t PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TSignalProcessor::TSignalProcessor(std::string name) : FName(std::move(name)) {}

TSignalProcessor::~TSignalProcessor() = default;

namespace {

// Calls forward(sink) unless there is no sink or the stage is already
// forwarding this operation (the chain has come back round to it).
template <typename Forward>
void ForwardOnce(TSignalProcessor* sink, bool& forwarding, Forward forward) {
  if (!sink || forwarding) return;
  TScopedFlag busy(forwarding);
  forward(*sink);
}

}  // namespace

void TSignalProcessor::SetSampleRate(int32_t rate) {
  FSampleRate = rate;
  ForwardOnce(ForwardTarget(), FForwardingRate, [&](TSignalProcessor& sink) { sink.SetSampleRate(rate); });
}

void TSignalProcessor::SetBufferSamples(int32_t) {}

void TSignalProcessor::ProcessBlock(SCplx*, int32_t) {}

void TSignalProcessor::StreamStart() {
  ForwardOnce(ForwardTarget(), FForwardingStart, [&](TSignalProcessor& sink) {
    sink.SetExpectedSamples(FExpectedSamples);
    sink.StreamStart();
  });
}

void TSignalProcessor::StreamEnd() {
  ForwardOnce(ForwardTarget(), FForwardingEnd, [](TSignalProcessor& sink) { sink.StreamEnd(); });
}

void TSignalProcessor::ReceiveBlock(TSignalProcessor*, SCplx* block, int32_t count) {
  if (FForwardingBlock) return;
  TScopedFlag busy(FForwardingBlock);
  ProcessBlock(block, count);
  if (auto* sink = ForwardTarget()) sink->ReceiveBlock(this, block, count);
}

namespace {
constexpr char TrailerWord[] = "DATASTREAM ";  // 11 characters, read from the block's end backwards
constexpr int TrailerWordLength = 11;

// True when v truncated toward zero is the positive character code. Tested on
// the float, so that NaN and huge values compare false instead of being cast.
bool TruncatesTo(float v, int code) { return v >= float(code) && v < float(code + 1); }

}  // namespace

void WriteCountTrailer(SCplx* block, int32_t n, int32_t validCount) {
  if (n < CountTrailerLength) return;
  const int32_t k = std::clamp(validCount, 0, n - CountTrailerLength);
  nspcbZero(block + k, n - k);
  block[n - CountTrailerLength] = {float(k), -float(k)};
  for (int i = 0; i < TrailerWordLength; ++i) {
    const float code = float(static_cast<unsigned char>(TrailerWord[i]));
    block[n - 1 - i] = {code, -code};
  }
}

int32_t ValidSampleCount(const SCplx* block, int32_t n) {
  if (n < CountTrailerLength) return n;
  for (int i = 0; i < TrailerWordLength; ++i) {
    if (!TruncatesTo(block[n - 1 - i].re, static_cast<unsigned char>(TrailerWord[i]))) return n;
  }
  // A corrupt count must not make a reader run past the block.
  const float count = block[n - CountTrailerLength].re;
  if (!(count > -1.0f && count < float(n - CountTrailerLength + 1))) return n;
  return static_cast<int32_t>(count);
}
