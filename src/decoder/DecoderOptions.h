#pragma once

// The part of a run's options (run/RunOptions.h) that the video decoder
// reads: how a stream is decoded and how the pictures are finished (given
// to each BuildPictures). The run's options are built on it, so each option
// is declared here once.

#include <cstdint>

#include "formats/DecodeFormats.h"
#include "noaa/NoaaOptions.h"
#include "noaa/Thermal.h"

struct TDecoderOptions : TNoaaOptions {
  // Decoding a stream.
  int32_t SampleRate = NominalRate; // Hz the recording is taken to be sampled at
  bool TapeInput = false;           // the synchronous detector's rate and a wider sync watch
  bool SpecifiedDecoding = false;   // the specified line assembly instead of the tracking

  // Finishing of the pictures.
  bool AutoBlack = true;
  TSensorModel SensorModel = smNOAA14;
};

// The rate the decoder's timing runs at for these options (Hz): the
// sampling rate, or with tape input the synchronous detector's output rate.
constexpr int32_t DecoderRate(const TDecoderOptions& options) {
  return options.TapeInput ? TapeInputRate(options.SampleRate) : options.SampleRate;
}
