#pragma once

// The pass-tracking program's files for a recording: an overlay bitmap
// (palette indices 13 grid, 15 boundary) and a caption, named after the
// source and kept in the tracker's results folder.

#include <string>

class TExtBitmap;
class TSettingsStore;

// Where the tracker keeps its own settings, and the program name it records
// under App Paths.
constexpr const char* PassmapKey = "\\Software\\Quillmoor\\Passmap";
constexpr const char* PassmapResultsValue = "ResultsPath";
constexpr const char* PassmapProgramName = "Passmap";

// The tracker's "ResultsPath" value, or empty when the key or the value is
// missing or not a string.
std::string PassmapResultsPath(const TSettingsStore& store);

// PassmapResultsPath, else the folder (with its trailing separator) of the
// path App Paths records for "Passmap", else empty (the current folder).
std::string PassmapResultsFolder(const TSettingsStore& store);

struct TOverlayFileNames {
  std::string Bitmap;   // folder + stem + "ovl.bmp"
  std::string Caption;  // folder + stem + "ovl.txt"
};
// A folder stored without its trailing separator is still joined with one
// ("/tracker" and "pass" give "/tracker/passovl.bmp").
TOverlayFileNames OverlayFileNames(const std::string& folder, const std::string& sourceStem);

// Loads the overlay of the source with this stem: the bitmap into overlay
// (empty when there is none, it cannot be read, or it is not 8-bit, the only
// kind drawn) and the caption file's text into caption (empty likewise).
// Returns why a bitmap that is there was left out, or empty.
std::string LoadOverlayFiles(const TSettingsStore& store, const std::string& sourceStem,
                      TExtBitmap& overlay, std::string& caption);
