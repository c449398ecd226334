#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "signal/SignalProcessing.h"

namespace {

// Records what reaches it, and optionally scales the block to show it ran.
class TRecordingStage : public TSignalProcessor {
public:
  using TSignalProcessor::TSignalProcessor;
  int blocks = 0;
  int starts = 0;
  int ends = 0;
  int32_t expectedAtStart = -1;
  std::vector<int32_t> ratesSeen;
  float scale = 1.0f;

  void SetSampleRate(int32_t rate) override {
    TSignalProcessor::SetSampleRate(rate);
    ratesSeen.push_back(rate);
  }
  void ProcessBlock(SCplx* block, int32_t count) override {
    ++blocks;
    for (int i = 0; i < count; ++i) block[i].re *= scale;
  }
  void StreamStart() override {
    ++starts;
    expectedAtStart = ExpectedSamples();
    TSignalProcessor::StreamStart();
  }
  void StreamEnd() override {
    ++ends;
    TSignalProcessor::StreamEnd();
  }
};

TEST(ChainFramework, StreamInformationTravelsDownTheChain) {
  // Also when the last stage links back to the first: the forwarding guards
  // end the loop, and each stage processes the block once. Only the first
  // stage's own override runs again when the stream information comes round.
  for (bool loopsBack : {false, true}) {
    SCOPED_TRACE(loopsBack ? "looped chain" : "open chain");
    TRecordingStage a("a"), b("b"), c("c");
    a.SetDataSink(&b);
    b.SetDataSink(&c);
    c.SetDataSink(loopsBack ? &a : nullptr);
    a.SetSampleRate(11025);
    a.SetExpectedSamples(82020);
    a.StreamStart();
    std::vector<SCplx> block(16, SCplx{1.0f, 0.0f});
    a.scale = 2.0f;
    b.scale = 3.0f;
    a.ReceiveBlock(nullptr, block.data(), int32_t(block.size()));
    a.StreamEnd();

    for (auto* s : {&a, &b, &c}) {
      const int calls = s == &a && loopsBack ? 2 : 1;
      EXPECT_EQ(s->SampleRate(), 11025) << s->Name();
      EXPECT_EQ(s->expectedAtStart, 82020) << s->Name();
      EXPECT_EQ(s->starts, calls) << s->Name();
      EXPECT_EQ(s->blocks, 1) << s->Name();
      EXPECT_EQ(s->ends, calls) << s->Name();
    }
    // Each stage worked on the same block in place, in chain order.
    EXPECT_FLOAT_EQ(block[0].re, 6.0f);
  }
}

TEST(ChainFramework, EndOfChainAndSelfLinkDoNotForward) {
  TRecordingStage self("self");
  self.SetDataSink(&self);
  std::vector<SCplx> block(4);
  self.ReceiveBlock(nullptr, block.data(), 4);
  self.SetSampleRate(8000);
  self.StreamStart();
  self.StreamEnd();
  EXPECT_EQ(self.blocks, 1);
  EXPECT_EQ(self.starts, 1);
  EXPECT_EQ(self.ends, 1);
  EXPECT_EQ(self.ratesSeen.size(), 1u);
}

TEST(ChainFramework, RateDependentStageRedesignsAfterTheStagesBelow) {
  // The upstream stage records the rate only after its base call has run, so
  // the downstream stage's record must come first.
  std::vector<std::string> order;
  class TOrdered : public TSignalProcessor {
  public:
    TOrdered(std::string n, std::vector<std::string>& o) : TSignalProcessor(n), log(o) {}
    void SetSampleRate(int32_t rate) override {
      TSignalProcessor::SetSampleRate(rate);
      log.push_back(Name());
    }
    std::vector<std::string>& log;
  };
  TOrdered up("up", order), down("down", order);
  up.SetDataSink(&down);
  up.SetSampleRate(11025);
  EXPECT_EQ(order, (std::vector<std::string>{"down", "up"}));
}

TEST(CountTrailer, WrittenAndReadBack) {
  const int n = 64;
  std::vector<SCplx> block(n, SCplx{5.0f, 7.0f});
  WriteCountTrailer(block.data(), n, 20);
  EXPECT_EQ(ValidSampleCount(block.data(), n), 20);
  EXPECT_FLOAT_EQ(block[n - 12].re, 20.0f);
  EXPECT_FLOAT_EQ(block[n - 12].im, -20.0f);
  EXPECT_FLOAT_EQ(block[n - 1].re, float('D'));
  EXPECT_FLOAT_EQ(block[n - 2].re, float('A'));
  EXPECT_FLOAT_EQ(block[n - 11].re, float(' '));
  EXPECT_FLOAT_EQ(block[n - 11].im, -float(' '));
  EXPECT_FLOAT_EQ(block[19].re, 5.0f);  // valid samples kept
  for (int i = 20; i < n - 12; ++i) {
    EXPECT_EQ(block[i].re, 0.0f);
    EXPECT_EQ(block[i].im, 0.0f);
  }
}

TEST(CountTrailer, BlockWithoutTheWordIsTakenWhole) {
  const int n = 64;
  std::vector<SCplx> block(n, SCplx{68.0f, 0.0f});  // every element 'D'
  EXPECT_EQ(ValidSampleCount(block.data(), n), n);
  WriteCountTrailer(block.data(), n, 10);
  block[n - 6].re = 0.0f;  // one letter spoiled
  EXPECT_EQ(ValidSampleCount(block.data(), n), n);
  EXPECT_EQ(ValidSampleCount(block.data(), 8), 8);  // too short to carry one
}

TEST(CountTrailer, CorruptOrHostileContentIsTakenWhole) {
  // Whatever floats a block holds, the reader never casts an out-of-range
  // value and never reports a count outside 0 .. n - 12.
  const int n = 40;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct TCase {
    const char* what;
    int element;  // counted from the end: 1 is element n - 1
    float re;
    int32_t expected;
  };
  const std::vector<TCase> cases = {
      {"NaN letter", 1, nan, n},
      {"infinite letter", 3, inf, n},
      {"huge letter", 11, 3.0e38f, n},
      {"letter one below", 2, float('A') - 0.01f, n},
      {"fractional letter still spells", 2, float('A') + 0.9f, 20},
      {"NaN count", 12, nan, n},
      {"negative count", 12, -5.0f, n},
      {"count beyond the block", 12, float(n - 11), n},
      {"huge count", 12, 1.0e30f, n},
      {"largest count", 12, float(n - 12), n - 12},
      {"fractional count truncates", 12, 20.7f, 20},
      {"count just above -1 truncates to 0", 12, -0.5f, 0},
  };
  for (const auto& c : cases) {
    std::vector<SCplx> block(n, SCplx{1.0f, 1.0f});
    WriteCountTrailer(block.data(), n, 20);
    block[n - c.element].re = c.re;
    EXPECT_EQ(ValidSampleCount(block.data(), n), c.expected) << c.what;
  }
}

TEST(CountTrailer, WriterClampsTheCountAndLeavesShortBlocksAlone) {
  const int n = 30;
  std::vector<SCplx> block(n, SCplx{2.0f, 2.0f});
  WriteCountTrailer(block.data(), n, 1000);
  EXPECT_EQ(ValidSampleCount(block.data(), n), n - 12);
  WriteCountTrailer(block.data(), n, -4);
  EXPECT_EQ(ValidSampleCount(block.data(), n), 0);
  EXPECT_EQ(block[0].re, 0.0f);

  std::vector<SCplx> shortBlock(11, SCplx{2.0f, 2.0f});
  WriteCountTrailer(shortBlock.data(), 11, 3);
  for (const auto& e : shortBlock) EXPECT_EQ(e.re, 2.0f);
}

// A measured stage whose subclass is measured too and calls it, as the AM
// detector calls its band-pass base: the inner time must be counted once.
class TMeasuredBase : public TSignalProcessor {
public:
  using TSignalProcessor::TSignalProcessor;
  void ProcessBlock(SCplx*, int32_t) override {
    TStageTimer timer(*this);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

class TMeasuredDerived : public TMeasuredBase {
public:
  using TMeasuredBase::TMeasuredBase;
  bool fail = false;
  void ProcessBlock(SCplx* block, int32_t count) override {
    TStageTimer timer(*this);
    TMeasuredBase::ProcessBlock(block, count);
    if (fail) throw std::runtime_error("stage failed");
  }
};

TEST(StageTimer, NestedTimersOfOneStageCountItsTimeOnce) {
  TMeasuredDerived stage("AM_demod2");
  std::vector<SCplx> block(8);
  const int64_t before = PerformanceCounter();
  stage.ReceiveBlock(nullptr, block.data(), 8);
  const int64_t elapsed = PerformanceCounter() - before;
  // Counted once, the ticks lie between the inner sleep and the whole call;
  // counted twice they would exceed the call.
  EXPECT_GE(stage.ProcessingTicks(), 20'000'000);
  EXPECT_LE(stage.ProcessingTicks(), elapsed);

  // Time spent before an exception is kept, and the timers stay balanced.
  stage.SetProcessingTicks(0);
  stage.fail = true;
  EXPECT_THROW(stage.ReceiveBlock(nullptr, block.data(), 8), std::runtime_error);
  const int64_t afterFailure = stage.ProcessingTicks();
  EXPECT_GE(afterFailure, 20'000'000);
  stage.fail = false;
  const int64_t start = PerformanceCounter();
  stage.ReceiveBlock(nullptr, block.data(), 8);
  EXPECT_LE(stage.ProcessingTicks() - afterFailure, PerformanceCounter() - start);
  EXPECT_GE(stage.ProcessingTicks() - afterFailure, 20'000'000);
}

}  // namespace
