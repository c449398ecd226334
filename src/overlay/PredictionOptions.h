#pragma once

// The options of the program's own overlay of a NOAA pass the tracker left
// no files for: the part of a run's options (run/RunOptions.h) that the
// pass prediction reads. The run's options are built on it, so each option
// is declared here once.

#include <cstdint>
#include <optional>
#include <string>

#include "orbit/EarthFrames.h"

struct TPredictionOptions {
  std::string OrbitElementsFile;      // two-line element sets; empty: no prediction
  std::optional<TGeodetic> Station;   // for the caption's elevation; none: no elevation
  std::string Satellite;              // empty: by the file name, else the file's first NOAA
  std::optional<int64_t> StartTime;   // the recording's start, Unix seconds UTC; none: by the file
};
