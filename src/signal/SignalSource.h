#pragma once

// The head of every chain: replays a wave file and pushes its blocks, as
// complex float sample blocks, down the DataSink links.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "signal/SignalProcessing.h"
#include "signal/WaveCommon.h"

// What goes into re and im of each element, from a frame's left (L) and
// right (R) samples.
enum TChannelSelect : uint8_t {
  chSum,         // re = (L + R) / 2 toward zero, im = 0
  chDiff,        // re = (R - L) / 2 toward zero, im = 0
  chLeft,        // re = L, im = 0
  chRight,       // re = R, im = 0
  chCplx,        // re = L, im = R
  chMonoToBoth,  // re = L, im = L
};

// The wave input of a TSignalSource: converts each block of 16-bit stereo
// frames into the source's sample block and hands it to the source.
class TSignalSourceWaveIn : public TWaveIn {
public:
  // owner: the processor the blocks and stream information go to; may be
  // null, in which case nothing is passed on.
  explicit TSignalSourceWaveIn(TSignalProcessor* owner);

  bool AGC() const { return FAGC; }
  // Also resets AGCGain to 1, even when the value does not change.
  void SetAGC(bool on);
  float AGCGain() const { return FAGCGain; }
  TChannelSelect ChannelSelect() const { return FChannelSelect; }
  void SetChannelSelect(TChannelSelect select) { FChannelSelect = select; }

  void SetBufferSamples(int32_t count) override;

  // Off: the short last block of a file is dropped. On: at the end of a
  // replay of the whole file it is sent too, filled up with silence, and
  // silence follows until at least FlushFrames frames of it came after the
  // recording's last frame, so that every stage which delays the signal (a
  // filter) hands all of the recording on before the stream ends. The stages
  // at the chain's end must know where the recording ends (its frames plus
  // their delay) and keep the silence out of their results.
  static constexpr int32_t FlushFrames = 256;
  bool FlushAtEnd() const { return FFlushAtEnd; }
  void SetFlushAtEnd(bool on) { FFlushAtEnd = on; }

protected:
  void FormatKnown() override;
  void DataStart() override;
  // Sends the silence of a flush (above), then ends the stream; a stage's
  // exception during the flush passes on after the stream end.
  void DataEnd() override;
  // Drops a block of other than BufferSamples frames (the short last
  // block) unless it is flushed.
  void BlockFilled(const int16_t* frames, int32_t validBytes) override;

private:
  // Converts count frames (none: silence), fills the block up with silence
  // and passes it on as a whole block.
  void SendBlock(const int16_t* frames, int32_t count);
  // Fills FIntPairs from count frames.
  void SelectChannels(const int16_t* frames, int32_t count);
  void ApplyAGC(float* values, int32_t count);

  void SizeBuffers();

  TSignalProcessor* FOwner;
  // The selected channels of one block as (re, im) pairs of integers, which
  // one conversion call turns into the sample block.
  std::vector<int32_t> FIntPairs;
  // BufferSamples + 8 elements: the sample block that travels down the chain.
  std::vector<SCplx> FConversionBuffer;
  bool FAGC = false;
  float FAGCGain = 1.0f;  // 1 .. about 18 (16.384 target ceiling plus one release step)
  TChannelSelect FChannelSelect = chSum;
  bool FFlushAtEnd = false;
  int64_t FFramesSent = 0;    // of the recording, in this replay
  int64_t FSilenceSent = 0;   // frames of silence after the recording's last one
};

class TSignalSource : public TSignalProcessor {
public:
  static constexpr int32_t DefaultBufferSamples = 8192;

  // BufferSamples 8192, AGC on, ChannelSelect chSum.
  explicit TSignalSource(std::string name = "Signal_source");
  ~TSignalSource() override;

  int32_t BufferSamples() const { return FBufferSamples; }
  void SetBufferSamples(int32_t count) override;
  TChannelSelect ChannelSelect() const { return FWaveIn->ChannelSelect(); }
  void SetChannelSelect(TChannelSelect select) { FWaveIn->SetChannelSelect(select); }
  bool AGC() const { return FWaveIn->AGC(); }
  void SetAGC(bool on) { FWaveIn->SetAGC(on); }
  float AGCGain() const { return FWaveIn->AGCGain(); }
  bool FlushAtEnd() const { return FWaveIn->FlushAtEnd(); }
  void SetFlushAtEnd(bool on) { FWaveIn->SetFlushAtEnd(on); }

  // Pushes the file (or maxSamples frames of it from startSample, in whole
  // blocks) through the chain: SetSampleRate, StreamStart with
  // ExpectedSamples = the file's frames, one ReceiveBlock per full block
  // (with FlushAtEnd also the short last block and the silence after it),
  // StreamEnd. EWaveInError and stage exceptions reach the caller.
  void PlayFile(const std::string& fileName, int32_t maxSamples = 0, int32_t startSample = 0) {
    FWaveIn->PlayFile(fileName, maxSamples, startSample);
  }
  void PlayInput(TWaveInput& input, const std::string& name, int32_t maxSamples = 0,
                 int32_t startSample = 0) {
    FWaveIn->PlayInput(input, name, maxSamples, startSample);
  }
  // The replay in progress ends after the current block.
  void Stop() { FWaveIn->Stop(); }
  // Frames the last replay could not read (TWaveIn::FramesMissing).
  int64_t FramesMissing() const { return FWaveIn->FramesMissing(); }

  // Blocks from the wave input arrive with a null sender and go on unchanged
  // to DataSink. Refused: a block sent by the source itself, and any block
  // that arrives while the source is forwarding one (it has come back round
  // a chain that leads to the source).
  void ReceiveBlock(TSignalProcessor* sender, SCplx* block, int32_t count) override;

  TSignalSourceWaveIn& WaveIn() { return *FWaveIn; }

private:
  std::unique_ptr<TSignalSourceWaveIn> FWaveIn;
  int32_t FBufferSamples = 0;
};
