#pragma once

// What the finishing of the main picture reads from the decoder, and how it
// reports progress. The finishing works on a 16-bit working copy of the raw
// picture (one row per line, each row opening on its sync) and the average
// line, and never touches the raw picture itself.

#include <cstdint>
#include <functional>
#include <string>

#include "decoder/DecoderOptions.h"
#include "formats/DecodeFormats.h"
#include "formats/DecodeTypes.h"

// The options of the finishing (their gamma within MinGamma .. MaxGamma)
// and the geometry of the format it finishes.
struct TFinishSettings : TDecoderOptions {
  TDecodeParameters Format = dpMeteor;
  int32_t Rate = NominalRate;  // RXSampleRate, Hz
  int32_t SyncCycles = 0;
  int32_t SyncFrequency = 0;  // Hz
  int32_t ImageWidth = 0;     // pixels of the finished picture before "Large image"
  // The rows are the line tracking's (one line each, opened so that the
  // width step reads each word's centre): the width step interpolates
  // cubically, which keeps the words' detail that a linear one blurs.
  bool TrackedRows = false;
};

// percent 0 .. 100 and the message of a running-stage report.
using TFinishProgress = std::function<void(int percent, const std::string& message)>;

// The scale the gain step puts the picture on: 14 bits.
constexpr int32_t MaxCorrectedValue = 16383;
