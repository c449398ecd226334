#pragma once

// What the overlay drawing is told: which lines to draw in which colours,
// where and in which font the caption goes, and where the overlay sits over
// the picture (the offsets and the seven position steps).

#include <cstdint>
#include <optional>
#include <string>

struct TPersistedSettings;

// A colour as the settings store it: red in the low byte, then green, then blue.
using TColour = int32_t;
constexpr uint8_t RedOf(TColour colour) { return uint8_t(colour & 0xFF); }
constexpr uint8_t GreenOf(TColour colour) { return uint8_t((colour >> 8) & 0xFF); }
constexpr uint8_t BlueOf(TColour colour) { return uint8_t((colour >> 16) & 0xFF); }
constexpr TColour MakeColour(uint8_t red, uint8_t green, uint8_t blue) {
  return TColour(red) | (TColour(green) << 8) | (TColour(blue) << 16);
}

struct TCaptionFont {
  std::string Name;
  int32_t Size = 16;                         // points
  TColour Colour = MakeColour(0, 255, 255);  // the text; its shadow is always grey 51
  bool operator==(const TCaptionFont&) const = default;
};

// Caption places ("OvlTextLocation").
enum TCaptionPlace : int32_t {
  cpHide = 0,
  cpTopLeft = 1,
  cpTopCentre = 2,
  cpTopRight = 3,
  cpBottomLeft = 4,
  cpBottomCentre = 5,
  cpBottomRight = 6,
};

struct TOverlayOptions {
  bool Grid = true;
  TColour GridColour = MakeColour(204, 0, 0);
  bool Boundary = true;
  TColour BoundaryColour = MakeColour(255, 255, 0);
  int32_t TextLocation = cpHide;  // TCaptionPlace
  TCaptionFont Font;
  bool operator==(const TOverlayOptions&) const = default;

  // The colour a line kind is drawn in, or none when it is switched off.
  std::optional<TColour> GridLines() const {
    return Grid ? std::optional<TColour>(GridColour) : std::nullopt;
  }
  std::optional<TColour> BoundaryLines() const {
    return Boundary ? std::optional<TColour>(BoundaryColour) : std::nullopt;
  }
};

// The current values of the overlay settings.
TOverlayOptions OverlayOptionsFrom(const TPersistedSettings& settings);
// Makes them the current values (the options dialog's OK).
void StoreOverlayOptions(const TOverlayOptions& options, TPersistedSettings& settings);

// Vertical: the overlay row drawn on picture row 0; horizontal: the overlay
// column drawn on picture column 0 (both before the northbound turn).
struct TOverlayOffsets {
  int32_t Vertical = 0;
  int32_t Horizontal = 0;
  bool operator==(const TOverlayOffsets&) const = default;
};

// Overlay rows per minute of a two-lines-per-second pass.
constexpr int32_t OverlayMinuteRows = 120;

// The offsets that put the tracker's minute grid on the decoded minute
// markers: vertical = firstCleanLine + 120 - ((minuteMarkerLine + 238) mod 120),
// horizontal = 4. minuteMarkerLine: phase 0 .. 119 of the markers;
// firstCleanLine: first row kept by the noise crop.
TOverlayOffsets ResetOverlayOffsets(int32_t minuteMarkerLine, int32_t firstCleanLine);

// The six position steps of the window's arrow and page buttons, as they act
// on a southbound picture; a northbound picture is turned by 180 degrees, so
// there every step has the opposite sign.
enum TOverlayStep : uint8_t {
  osLeft,        // horizontal + 1
  osRight,       // horizontal - 1
  osUp,          // vertical + 1
  osDown,        // vertical - 1
  osMinuteUp,    // vertical + 120
  osMinuteDown,  // vertical - 120
};
TOverlayOffsets StepOverlay(TOverlayOffsets offsets, TOverlayStep step, bool northbound);
