#include <gtest/gtest.h>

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
  TRecordingStage a("a"), b("b"), c("c");
  a.SetDataSink(&b);
  b.SetDataSink(&c);
  a.SetSampleRate(11025);
  a.SetExpectedSamples(82020);
  a.StreamStart();
  std::vector<SCplx> block(16, SCplx{1.0f, 0.0f});
  a.scale = 2.0f;
  b.scale = 3.0f;
  a.ReceiveBlock(nullptr, block.data(), int32_t(block.size()));
  a.StreamEnd();

  for (auto* s : {&a, &b, &c}) {
    EXPECT_EQ(s->SampleRate(), 11025) << s->Name();
    EXPECT_EQ(s->expectedAtStart, 82020) << s->Name();
    EXPECT_EQ(s->starts, 1);
    EXPECT_EQ(s->blocks, 1);
    EXPECT_EQ(s->ends, 1);
  }
  // Each stage worked on the same block in place, in chain order.
  EXPECT_FLOAT_EQ(block[0].re, 6.0f);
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

}  // namespace
