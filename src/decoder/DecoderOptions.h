#pragma once

// The part of a run's options (run/RunOptions.h) that the video decoder
// reads: how a stream is decoded (TStreamOptions, given before the streams,
// Prepare) and how the pictures are finished (the whole, given to each
// BuildPictures). The run's options are built on them, so each option is
// declared here once.

#include "noaa/NoaaOptions.h"
#include "noaa/Thermal.h"

struct TStreamOptions {
  bool TapeInput = false;          // the wider sync watch of a tape's wandering speed
  bool SpecifiedDecoding = false;  // the specified line assembly instead of the tracking
};

struct TDecoderOptions : TNoaaOptions, TStreamOptions {
  bool AutoBlack = true;
  TSensorModel SensorModel = smNOAA14;
};
