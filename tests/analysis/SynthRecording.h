/*
 * Synthesizes a recording and encodes it as a wave file in memory, which Input() hands to the
 * analysis.
 */
#pragma once

// A synthesized recording held in memory for the analysis.

#include <cstdint>
#include <vector>

#include "Synth.h"
#include "analysis/SignalAnalysis.h"

namespace analysistest {

class TSynthRecording {
public:
  explicit TSynthRecording(const synth::Options& options)
      : FRecording(synth::Synthesize(options)),
        FBytes(synth::EncodeWave(FRecording)),
        FInput(FBytes.data(), FBytes.size()) {}

  TAnalysisInput Input() { return TAnalysisInput(FInput, "synth.wav"); }
  int32_t Frames() const { return int32_t(FRecording.Samples.size()); }

private:
  // The order of these members matters: each is initialized from the one above it, and FInput is
  // given FBytes' data pointer.
  synth::Recording FRecording;
  std::vector<uint8_t> FBytes;
  TWaveMemoryInput FInput;
};

}  // namespace analysistest
