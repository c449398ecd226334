#pragma once

// The program's own overlay for a NOAA pass that the tracker left no files
// for: the pass predicted from the satellite's two-line elements and the
// recording's start, drawn as coastlines, borders and a grid into an overlay
// bitmap of the tracker's form, placed for the overlay offsets that the
// post-processing has just reset.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orbit/EarthFrames.h"
#include "overlay/OverlayOptions.h"
#include "overlay/PredictionOptions.h"
#include "picture/BMPExtImage.h"

// Element sets older or newer than this give no prediction: SGP4's errors
// grow by kilometres a day, and a month off the picture would be tens of
// words off.
constexpr double LongestElementsAgeDays = 30;

struct TPassPictures {
  int ChannelWidth = 0;       // columns of a channel picture (half a processed line)
  int ChannelHeight = 0;      // rows of the channel pictures
  int32_t FirstCleanLine = 0; // working row of the channel pictures' row 0
  bool LargeImage = false;    // the working picture has 3 rows for every 2 lines
  TOverlayOffsets Offsets;    // as reset for this result
};

// The run's prediction options, and the recording.
struct TPassRequest : TPredictionOptions {
  std::string SourceFile;          // the recording (its name and modification time)
  double LengthSeconds = 0;        // of the recording
  std::filesystem::path MapFile;   // empty: not found
};

struct TPredictedOverlay {
  bool Made = false;
  TExtBitmap Overlay;            // 8-bit, indices 13 grid and 15 boundary
  std::string Caption;           // lines ended by CR LF
  std::vector<std::string> Log;  // statistics lines, whether made or not
  std::string Problem;           // why none was made: a warning of the run
};

TPredictedOverlay PredictOverlay(const TPassRequest& request, const TPassPictures& pictures);
