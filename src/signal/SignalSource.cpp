#include "signal/SignalSource.h"

#include <algorithm>
#include <exception>

namespace {

constexpr float AGCTargetPeak = 16384.0f;
constexpr float AGCPeakFloor = 1000.0f;  // keeps silence from driving the gain above 16.384
constexpr double AGCRelease = 1.1;       // at most 10 % more gain per block

}  // namespace

TSignalSourceWaveIn::TSignalSourceWaveIn(TSignalProcessor* owner) : FOwner(owner) {
  SizeBuffers();
}

void TSignalSourceWaveIn::SizeBuffers() {
  FIntPairs.assign(size_t(BufferSamples()) * 2, 0);
  FConversionBuffer.assign(size_t(BufferSamples()) + 8, SCplx{0.0f, 0.0f});
}

void TSignalSourceWaveIn::SetAGC(bool on) {
  FAGC = on;
  FAGCGain = 1.0f;
}

void TSignalSourceWaveIn::SetBufferSamples(int32_t count) {
  TWaveIn::SetBufferSamples(count);
  if (FConversionBuffer.size() != size_t(BufferSamples()) + 8) SizeBuffers();
}

void TSignalSourceWaveIn::FormatKnown() {
  if (FOwner) FOwner->SetSampleRate(SampleRate());
}

void TSignalSourceWaveIn::DataStart() {
  FFramesSent = 0;
  FSilenceSent = 0;
  if (!FOwner) return;
  FOwner->SetExpectedSamples(TotalFrames());
  FOwner->StreamStart();
}

void TSignalSourceWaveIn::DataEnd() {
  if (!FOwner) return;
  std::exception_ptr raised;
  // Only a replay that sent every frame of the file is flushed: the chain's
  // end takes the file's frame count for where the recording ends.
  if (FFlushAtEnd && FFramesSent > 0 && FFramesSent == TotalFrames()) {
    try {
      while (FSilenceSent < FlushFrames) SendBlock(nullptr, 0);
    } catch (...) {
      raised = std::current_exception();
    }
  }
  FOwner->StreamEnd();
  if (raised) std::rethrow_exception(raised);
}

void TSignalSourceWaveIn::BlockFilled(const int16_t* frames, int32_t validBytes) {
  TWaveIn::BlockFilled(frames, validBytes);
  if (!Replaying() || !FOwner) return;
  const int32_t count = validBytes / 4;
  const bool shortLast = count > 0 && count < BufferSamples() && FFlushAtEnd &&
                         FFramesSent + count == TotalFrames();
  if (count != BufferSamples() && !shortLast) return;
  SendBlock(frames, count);
}

void TSignalSourceWaveIn::SendBlock(const int16_t* frames, int32_t count) {
  const int32_t n = BufferSamples();
  if (count > 0) SelectChannels(frames, count);
  std::fill(FIntPairs.begin() + 2 * ptrdiff_t(count), FIntPairs.begin() + 2 * ptrdiff_t(n), 0);
  float* values = reinterpret_cast<float*>(FConversionBuffer.data());
  nspsbIntToFloat(FIntPairs.data(), values, 2 * n, 32, NSP_Noflags);
  // The gain follows the recording, not the silence that fills the block.
  if (FAGC && count > 0) ApplyAGC(values, 2 * count);
  FOwner->ReceiveBlock(nullptr, FConversionBuffer.data(), n);
  // Counted once through: after a stage raised, the replay is not flushed.
  FFramesSent += count;
  FSilenceSent += n - count;
}

void TSignalSourceWaveIn::SelectChannels(const int16_t* frames, int32_t count) {
  int32_t* out = FIntPairs.data();
  // One loop per selection keeps each loop branch-free.
  switch (FChannelSelect) {
    case chDiff:
      for (int32_t i = 0; i < count; ++i) {
        out[2 * i] = (int32_t(frames[2 * i + 1]) - frames[2 * i]) / 2;
        out[2 * i + 1] = 0;
      }
      break;
    case chLeft:
      for (int32_t i = 0; i < count; ++i) {
        out[2 * i] = frames[2 * i];
        out[2 * i + 1] = 0;
      }
      break;
    case chRight:
      for (int32_t i = 0; i < count; ++i) {
        out[2 * i] = frames[2 * i + 1];
        out[2 * i + 1] = 0;
      }
      break;
    case chCplx:
      for (int32_t i = 0; i < 2 * count; ++i) out[i] = frames[i];
      break;
    case chMonoToBoth:
      for (int32_t i = 0; i < count; ++i) out[2 * i] = out[2 * i + 1] = frames[2 * i];
      break;
    case chSum:
    default:  // values outside the enumeration are taken as the default
      for (int32_t i = 0; i < count; ++i) {
        out[2 * i] = (int32_t(frames[2 * i]) + frames[2 * i + 1]) / 2;
        out[2 * i + 1] = 0;
      }
      break;
  }
}

void TSignalSourceWaveIn::ApplyAGC(float* values, int32_t count) {
  const float lo = nspsMin(values, count);
  const float hi = nspsMax(values, count);
  float peak = -lo > hi ? -lo : hi;
  if (peak < AGCPeakFloor) peak = AGCPeakFloor;
  const float target = AGCTargetPeak / peak;
  // Fast attack to a lower target, slow release otherwise (not limited to the
  // target, so one step may overshoot it).
  FAGCGain = target < FAGCGain ? target : float(FAGCGain * AGCRelease);
  nspsbMpy1(FAGCGain, values, count);
}

TSignalSource::TSignalSource(std::string name)
    : TSignalProcessor(std::move(name)), FWaveIn(std::make_unique<TSignalSourceWaveIn>(this)) {
  SetBufferSamples(DefaultBufferSamples);
  SetAGC(true);
}

TSignalSource::~TSignalSource() = default;

void TSignalSource::SetBufferSamples(int32_t count) {
  FWaveIn->SetBufferSamples(count);
  FBufferSamples = FWaveIn->BufferSamples();
}

void TSignalSource::ReceiveBlock(TSignalProcessor* sender, SCplx* block, int32_t count) {
  // A block coming back round a chain that leads to the source is refused by
  // the base's forwarding guard.
  if (sender == this) return;
  TSignalProcessor::ReceiveBlock(sender, block, count);
}
