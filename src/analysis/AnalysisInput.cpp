/*
 * Routes each request to the caller's wave input when FInput is set, and otherwise to the file
 * called FName.
 */
#include "analysis/SignalAnalysis.h"
#include "signal/SignalSource.h"

TAnalysisInput::TAnalysisInput(std::string fileName) : FName(std::move(fileName)) {}

// Only the address is kept, so the input must outlive this object.
TAnalysisInput::TAnalysisInput(TWaveInput& input, std::string name)
    : FName(std::move(name)), FInput(&input) {}

bool TAnalysisInput::GetInfo(int32_t& sampleRate, int32_t& frameCount) const {
  return FInput ? GetWaveFileInfo(*FInput, sampleRate, frameCount)
                : GetWaveFileInfo(FName, sampleRate, frameCount);
}

void TAnalysisInput::Play(TSignalSource& source, int32_t maxSamples, int32_t startSample) const {
  if (FInput)
    source.PlayInput(*FInput, FName, maxSamples, startSample);
  else
    source.PlayFile(FName, maxSamples, startSample);
}
