/*
 * Finds and loads the tracker's overlay bitmap and caption for one source. The settings store
 * gives the folder, folder and stem give the two file names, and LoadOverlayFiles reads each file
 * into its own output. A file that is not there is no error and gives no message.
 */
#include "overlay/PassmapInfo.h"

#include <exception>
#include <filesystem>
#include <vector>

#include "picture/BMPExtImage.h"
#include "picture/PictureErrors.h"
#include "picture/PictureFileIO.h"
#include "settings/RegistryVariables.h"
#include "settings/SettingsStore.h"

namespace {

// A caption is a few lines of text; a larger file is not one.
constexpr size_t MaxCaptionBytes = size_t(1) << 20;

bool EndsInSeparator(const std::string& folder) {
  return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

// The error_code overload reports a path that cannot be examined as false instead of throwing.
bool IsRegularFile(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

}  // namespace

std::string PassmapResultsPath(const TSettingsStore& store) {
  return store.ReadString(PassmapKey, PassmapResultsValue).value_or(std::string());
}

std::string PassmapResultsFolder(const TSettingsStore& store) {
  std::string folder = PassmapResultsPath(store);
  if (!folder.empty()) return folder;
  const std::string program = LookUpAppPath(store, PassmapProgramName);
  // Either kind of slash counts, and the last one is kept: "C:\Tools\Passmap.exe" gives
  // "C:\Tools\".
  const size_t separator = program.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : program.substr(0, separator + 1);
}

TOverlayFileNames OverlayFileNames(const std::string& folder, const std::string& sourceStem) {
  const std::string prefix =
      (folder.empty() || EndsInSeparator(folder) ? folder : folder + "/") + sourceStem;
  return {prefix + "ovl.bmp", prefix + "ovl.txt"};
}

std::string LoadOverlayFiles(const TSettingsStore& store, const std::string& sourceStem,
                             TExtBitmap& overlay, std::string& caption) {
  // Emptied first, so that a source without a bitmap does not keep the overlay of the one before.
  overlay.SetSize(0, 0);
  const TOverlayFileNames names = OverlayFileNames(PassmapResultsFolder(store), sourceStem);
  std::string problem;
  if (IsRegularFile(names.Bitmap)) {
    try {
      overlay.LoadFromFile(names.Bitmap);
      if (overlay.PixelFormat() != pf8bit) {
        problem = "the overlay bitmap " + names.Bitmap +
                  " is not an 8-bit bitmap: the overlay and its caption are left out";
        overlay.SetSize(0, 0);
      }
    } catch (const std::exception& error) {
      problem = "the overlay bitmap " + names.Bitmap + " cannot be read (" + ErrorReason(error) +
                "): the overlay is left out";
      // Emptied again, whatever the failed load left in it.
      overlay.SetSize(0, 0);
    }
  }
  caption.clear();
  std::vector<uint8_t> text;
  // A caption that does not load leaves the text empty and adds nothing to the returned message.
  if (IsRegularFile(names.Caption) &&
      ReadWholeFile(names.Caption, text, MaxCaptionBytes) == rfOk)
    caption.assign(text.begin(), text.end());
  return problem;
}
