/*
 * Finds, generates and loads the bitmaps that give a colour for a temperature and a brightness.
 * Lookups try the caller's folder first and the installed folder second, and only the former is
 * written to. LoadColourMap generates nothing, so a missing "HSV" or "HLS" map has to be made by
 * EnsureColourModelFile beforehand. Load and write failures end in a return value, mostly with a
 * message box.
 */
#include "noaa/ColourMaps.h"

#include <optional>
#include <system_error>

#include "noaa/ColourModels.h"
#include "picture/BMPExtImage.h"
#include "picture/PictureErrors.h"
#include "formats/MessageBox.h"

namespace {

constexpr const char* MessageCaption = "Orbitview";

std::optional<TColourModel> GeneratedModel(const std::string& name) {
  if (name == "HSV") return cmHSV;
  if (name == "HLS") return cmHLS;
  return std::nullopt;
}

// The error_code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// A file that loads as a colour map; anything else under a generated map's
// name is rebuilt.
bool IsReadableColourMap(const std::filesystem::path& path) {
  if (!IsFile(path)) return false;
  TExtBitmap bitmap;
  try {
    bitmap.LoadFromFile(path.string());
  } catch (const std::exception&) {
    return false;
  }
  return IsColourMap(bitmap);
}

}  // namespace

bool IsColourMap(const TExtBitmap& bitmap) {
  return bitmap.PixelFormat() == pf24bit && bitmap.Width() == ColourMapColumns &&
         bitmap.Height() == ColourMapRows;
}

std::filesystem::path ColourMapPath(const std::filesystem::path& folder, const std::string& name) {
  return folder / ("TempToColour" + name + ".bmp");
}

bool EnsureColourModelFile(const std::filesystem::path& folder, const std::string& name,
                           const std::filesystem::path& installedFolder) {
  const std::optional<TColourModel> model = GeneratedModel(name);
  if (!model) return true;
  const std::filesystem::path path = ColourMapPath(folder, name);
  // A damaged file in folder is rebuilt even when an installed copy exists, because LoadColourMap
  // would pick the damaged one over that copy.
  if (IsReadableColourMap(path)) return true;
  // The installed copy serves while the user's folder has none of its own.
  if (!IsFile(path) && !installedFolder.empty() && IsFile(ColourMapPath(installedFolder, name)))
    return true;
  try {
    std::error_code error;
    // The error is ignored here: if the folder is still absent, the write below fails and gives
    // the message.
    std::filesystem::create_directories(folder, error);
    GenerateColourModel(*model, path.string());
    return true;
  } catch (const std::exception& error) {
    ShowMessageBox("Cannot create the temperature lookup bitmap " + path.string() + ": " +
                       ErrorReason(error),
                   MessageCaption);
    return false;
  }
}

const TExtBitmap* LoadColourMap(const std::filesystem::path& folder, const std::string& name,
                                TColourMapList& list,
                                const std::filesystem::path& installedFolder) {
  std::filesystem::path path = ColourMapPath(folder, name);
  if (!IsFile(path) && !installedFolder.empty() && IsFile(ColourMapPath(installedFolder, name)))
    path = ColourMapPath(installedFolder, name);
  auto bitmap = std::make_unique<TExtBitmap>();
  try {
    bitmap->LoadFromFile(path.string());
  } catch (const std::exception& error) {
    // A "User" map that fails to load, missing or unreadable, gives null without a message; the
    // size check further down speaks up for every name.
    if (GeneratedModel(name)) {
      ShowMessageBox(IsFile(path) ? "Error loading temperature lookup bitmap " + path.string() +
                                        ": " + ErrorReason(error)
                                  : "Error loading temperature lookup bitmap " + path.string() +
                                        ", file not found.",
                     MessageCaption);
    }
    return nullptr;
  }
  if (!IsColourMap(*bitmap)) {
    ShowMessageBox("Error loading temperature lookup bitmap:\r  " + path.string() + "\r" + "\r" +
                       "This file is not a 100 x 256 x 24-bit bitmap",
                   MessageCaption);
    return nullptr;
  }
  // The list holds the bitmap by pointer, so the returned address survives later growth of the
  // list, but not removal of the entry. Loading a name twice appends a second entry.
  list.push_back({name, std::move(bitmap)});
  return list.back().Bitmap.get();
}

// With three maps, a stored 7 gives 2 and a stored -4 gives 0.
int ColourMapIndex(int storedIndex, int count) {
  if (count <= 0) return -1;
  if (storedIndex >= count) return count - 1;
  return storedIndex < 0 ? 0 : storedIndex;
}

int SecondColourMapIndex(int current, int count) { return count >= 2 ? 1 : current; }
