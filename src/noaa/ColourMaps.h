#pragma once

// Temperature colour maps: 24-bit bitmaps of 100 columns (temperatures -60 ..
// +39 degrees Celsius, column x = x - 60) by 256 rows (brightness 255 - row,
// row 0 the brightest). Files "TempToColour" + name + ".bmp"; "HSV" and "HLS"
// are generated when missing, "User" is the user's own and never generated.
//
// Maps are read from a data folder (the per-user data folder, where missing
// maps are also written) and, failing that, from an optional read-only
// folder holding the maps an installed program ships with.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TExtBitmap;

constexpr int ColourMapColumns = 100;
constexpr int ColourMapRows = 256;
constexpr int ColourMapLowestCelsius = -60;

struct TColourMapping {
  std::string Name;
  std::unique_ptr<TExtBitmap> Bitmap;  // 24-bit, ColourMapColumns x ColourMapRows
};

// The loaded maps in the order they were loaded; an entry's index is its tag.
using TColourMapList = std::vector<TColourMapping>;

// Whether a bitmap can serve as a colour map: 24-bit, 100 x 256.
bool IsColourMap(const TExtBitmap& bitmap);

// folder / ("TempToColour" + name + ".bmp").
std::filesystem::path ColourMapPath(const std::filesystem::path& folder, const std::string& name);

// For "HSV" and "HLS": when the file is neither in folder nor in
// installedFolder, or the one in folder does not load as a colour map (empty,
// corrupt), generates it into folder (created when missing). Other names do
// nothing. Never throws: false, with "Cannot create the temperature lookup
// bitmap <path>: <reason>" shown, when a map was due and could not be written.
bool EnsureColourModelFile(const std::filesystem::path& folder, const std::string& name,
                           const std::filesystem::path& installedFolder = {});

// Loads the map from folder, else from installedFolder, checks that it is a
// 24-bit 100 x 256 bitmap and appends it to list; returns its bitmap (owned
// by the list) or null. A wrong size or format shows "Error loading
// temperature lookup bitmap:\r  <path>\r\rThis file is not a 100 x 256 x
// 24-bit bitmap"; a missing "HSV" or "HLS" shows "Error loading temperature
// lookup bitmap <path>, file not found.", an unreadable one the reason
// instead of "file not found."; a missing "User" map is
// silent. Messages go to the installed message box service.
const TExtBitmap* LoadColourMap(const std::filesystem::path& folder, const std::string& name,
                                TColourMapList& list,
                                const std::filesystem::path& installedFolder = {});

// The list index a stored setting selects: lowered to count - 1 when at or
// beyond the list's end, raised to 0 when negative; -1 for an empty list.
int ColourMapIndex(int storedIndex, int count);

// The entry selected by the batch option "2HLS": the second map when the
// list has at least two, otherwise current (unchanged).
int SecondColourMapIndex(int current, int count);
