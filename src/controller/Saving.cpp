// Saving the result pictures under the names derived from one output name.

#include <exception>
#include <filesystem>

#include "controller/OutputNames.h"
#include "controller/ProcessingController.h"
#include "settings/RegistryVariables.h"

bool TProcessingController::SaveResults(const std::string& fileName) {
  // During a run the pictures are being rebuilt; Save is disabled then.
  if (Running()) return false;
  if (FMainPicture.Empty()) return true;
  const int32_t format =
      FRunOutputFormat.value_or(OutputFormatForSetting(FSettings->OutputFormat.Value()));
  const TOutputNames names = OutputNamesFor(fileName, format, FOptions.ChannelJpeg);

  // A missing folder fails every file alike: say so once, by its name,
  // rather than let each writer report a failure of its own (the JPEG
  // writers would blame the JPEG library).
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(names.Main).parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    FFrontEnd.ShowMessage(
        "Cannot save the result pictures: the folder " + folder.string() + " does not exist.", "");
    return false;
  }

  // The main picture of a reprocessed picture file is that file itself.
  bool writeMain = !FPictureSource;
  if (writeMain && std::filesystem::exists(names.Main, ec)) {
    writeMain = FFrontEnd.Ask("Overwrite existing file?",
                              "The file " + names.Main + " already exists.  " +
                                  "Do you wish to overwrite the existing file?",
                              abYesNo, aaNo) == aaYes;
    if (!writeMain) FStatistics.Add("Existing file kept, not overwritten: " + names.Main);
  }

  FUnsavedResults = false;
  bool allWritten = true;
  auto attempt = [&](auto&& write) {
    try {
      if (!write()) allWritten = false;
    } catch (const std::exception& error) {
      FFrontEnd.ShowMessage(error.what(), "");
      allWritten = false;
    }
  };

  if (writeMain) {
    attempt([&] { return FSaver.SavePicture(FMainPicture, names.Main); });
    if (!allWritten) FUnsavedResults = true;
  }
  if (!FMainOverlayPicture.Empty())
    attempt([&] { return FSaver.SavePicture(FMainOverlayPicture, names.Overlay); });

  const bool jpeg = FOptions.ChannelJpeg;
  const TExtBitmap& channelB =
      FChannelBOverlayPicture.Empty() ? FChannelBPicture : FChannelBOverlayPicture;
  const TExtBitmap& falseColour =
      FFalseColourOverlayPicture.Empty() ? FFalseColourPicture : FFalseColourOverlayPicture;
  attempt([&] { return FSaver.SaveChannelPicture(FChannelAPicture, "-a", 40, jpeg, names.Main); });
  attempt([&] { return FSaver.SaveChannelPicture(channelB, "-b", 40, jpeg, names.Main); });
  attempt([&] { return FSaver.SaveChannelPicture(falseColour, "-c", 60, jpeg, names.Main); });
  return allWritten;
}

void TProcessingController::OfferToSaveUnsaved() {
  if (Running()) return;
  if (FUnsavedResults &&
      FFrontEnd.Ask("Unsaved image?", "The image data has changed.  Do you want to save it?",
                    abYesNo, aaYes) == aaYes)
    SaveResults(FOutputBaseName);
  FUnsavedResults = false;
}
