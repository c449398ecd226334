#pragma once

// The push chain: every stage derives from TSignalProcessor, transforms a
// sample block in place and hands the same block on to its DataSink.
//
// A sample block is an array of SCplx elements (re, im single floats); its
// length n is the source's BufferSamples for the whole stream. Stages never
// change n and never allocate per block: work buffers are sized when the
// block length changes.

#include <cstdint>
#include <string>

#include "vendor/nsp/nsp.h"

// Ticks of the stage timers are nanoseconds of the monotonic clock.
constexpr int64_t PerformanceFrequency = 1'000'000'000;
int64_t PerformanceCounter();

class TSignalProcessor {
public:
  explicit TSignalProcessor(std::string name = {});
  virtual ~TSignalProcessor();
  TSignalProcessor(const TSignalProcessor&) = delete;
  TSignalProcessor& operator=(const TSignalProcessor&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }

  // The next stage, or null at the end of the chain. Not owned; setting it
  // propagates nothing until the next stream.
  TSignalProcessor* DataSink() const { return FDataSink; }
  void SetDataSink(TSignalProcessor* sink) { FDataSink = sink; }

  int32_t SampleRate() const { return FSampleRate; }        // Hz at this stage's input
  int32_t BlockSamples() const { return FBlockSamples; }    // block length the buffers are sized for
  int32_t ExpectedSamples() const { return FExpectedSamples; }  // frames of the current stream
  void SetExpectedSamples(int32_t count) { FExpectedSamples = count; }
  int64_t ProcessingTicks() const { return FProcessingTicks; }
  void SetProcessingTicks(int64_t ticks) { FProcessingTicks = ticks; }

  // The forwarding operations below pass on nothing when no DataSink is set
  // or the stage is linked to itself. A chain that loops back (a -> b -> a)
  // must not recurse without end either: an operation that reaches a stage
  // again while that stage is still forwarding it goes no further there, and
  // a block coming round again is not processed a second time.

  // Stores the rate and passes it down the chain; a rate-dependent stage
  // overrides it, calls this first and then redesigns itself.
  virtual void SetSampleRate(int32_t rate);
  virtual void SetBufferSamples(int32_t count);
  // Transforms the block in place (nothing in the base).
  virtual void ProcessBlock(SCplx* block, int32_t count);
  // Copies ExpectedSamples into DataSink, then calls its StreamStart.
  virtual void StreamStart();
  virtual void StreamEnd();
  // ProcessBlock, then the same block to DataSink with this stage as sender.
  virtual void ReceiveBlock(TSignalProcessor* sender, SCplx* block, int32_t count);

protected:
  // The sink to forward to: null when none is set or the stage is linked to
  // itself (which would otherwise recurse).
  TSignalProcessor* ForwardTarget() const {
    return FDataSink != this ? FDataSink : nullptr;
  }
  void AddProcessingTicks(int64_t ticks) { FProcessingTicks += ticks; }
  void SetBlockSamples(int32_t count) { FBlockSamples = count; }

private:
  friend class TStageTimer;

  std::string FName;
  TSignalProcessor* FDataSink = nullptr;
  int32_t FSampleRate = 0;
  int32_t FBlockSamples = 0;
  int32_t FExpectedSamples = 0;
  int64_t FProcessingTicks = 0;
  int FTimersRunning = 0;  // TStageTimer nesting depth on this stage
  // Set while the operation is being forwarded from this stage.
  bool FForwardingRate = false;
  bool FForwardingStart = false;
  bool FForwardingEnd = false;
  bool FForwardingBlock = false;
};

// Adds the time between construction and destruction to a stage's ticks.
// Measured stages put one at the top of ProcessBlock. Only the outermost
// timer of a stage counts, so when a measured stage calls the ProcessBlock of
// a measured base class (or an inner filter timing the same stage), that time
// is counted once.
class TStageTimer {
public:
  explicit TStageTimer(TSignalProcessor& stage)
      : FStage(stage), FStart(stage.FTimersRunning++ == 0 ? PerformanceCounter() : 0) {}
  ~TStageTimer() {
    if (--FStage.FTimersRunning == 0) FStage.FProcessingTicks += PerformanceCounter() - FStart;
  }
  TStageTimer(const TStageTimer&) = delete;
  TStageTimer& operator=(const TStageTimer&) = delete;

private:
  TSignalProcessor& FStage;
  int64_t FStart;
};

// Sets a flag for the lifetime of the object and clears it afterwards, also
// when an exception leaves the scope (re-entrancy and state guards).
class TScopedFlag {
public:
  explicit TScopedFlag(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TScopedFlag() { FFlag = false; }
  TScopedFlag(const TScopedFlag&) = delete;
  TScopedFlag& operator=(const TScopedFlag&) = delete;

private:
  bool& FFlag;
};

// The count trailer marks a block that carries fewer valid samples than its
// length: element n-12 holds k (re = k, im = -k), elements n-11 .. n-1 the
// word "DATASTREAM " written backwards from the end (n-1 holds 'D'), each as
// re = code, im = -code. Elements 0 .. k-1 keep their samples; every other
// element is zeroed. A block shorter than 12 cannot carry a trailer and is
// left alone; k is clamped to 0 .. n - 12.
constexpr int CountTrailerLength = 12;
void WriteCountTrailer(SCplx* block, int32_t n, int32_t validCount);
// The number of valid samples of a block: k when the trailer is present,
// otherwise n. Any float content is safe to read (NaN, infinities, huge
// values never spell the word nor give a count outside 0 .. n - 12).
int32_t ValidSampleCount(const SCplx* block, int32_t n);
