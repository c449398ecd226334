#pragma once

// Types shared by the video decoder and the code it hands pictures to (NOAA
// processing, a decode run, the controller).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The eight transmission formats. A format found by the analysis or forced
// by the user is a std::optional<TDecodeParameters>: none when there is none.
enum TDecodeParameters : uint8_t {
  dpMeteor = 0,
  dpResurs = 1,
  dpNOAAapt = 2,
  dpOkean = 3,
  dpSich = 4,
  dpOkeanO = 5,
  dpMeteosat = 6,
  dpWEFAX = 7,
};
constexpr int DecodeFormatCount = 8;

// A format's code where it is stored or printed (the satellite-format
// setting and menu, the run report): 0 for none, else 1 .. 8 in the order
// above. These two are the only conversions; a code out of range is none.
constexpr std::optional<TDecodeParameters> FormatOfCode(int32_t code) {
  if (code < 1 || code > DecodeFormatCount) return std::nullopt;
  return TDecodeParameters(code - 1);
}
constexpr int32_t CodeOfFormat(std::optional<TDecodeParameters> format) {
  return format ? int32_t(*format) + 1 : 0;
}

enum TSharpen : uint8_t { shNone = 0, shSharpen = 1, shSharpenMore = 2 };
// The gamma of the finishing; batch option G takes this range.
constexpr float MinGamma = 0.2f;
constexpr float MaxGamma = 5.0f;

// Progress reports of long operations (decoding, picture finishing, NOAA
// processing).
enum TProgressStage : uint8_t { psStarting = 0, psRunning = 1, psEnding = 2 };

struct TProgressRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// sender: the reporting object or null; percent 0 .. 100. The decoder and
// NOAA processing always pass redrawNow false and an empty rectangle. The
// handler may let the user interface run (and ask the source to stop).
using TProgressEvent =
    std::function<void(const void* sender, TProgressStage stage, int percent, bool redrawNow,
                       const TProgressRect& rect, const std::string& message)>;

// Calls the handler when one is assigned.
inline void ReportProgress(const TProgressEvent& handler, const void* sender, TProgressStage stage,
                           int percent, const std::string& message) {
  if (handler) handler(sender, stage, percent, false, TProgressRect{}, message);
}
