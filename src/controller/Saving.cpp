// Saving the result pictures under the names derived from one output name.

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <filesystem>

#include "controller/OutputNames.h"
#include "files/FolderLock.h"
#include "files/SafeFile.h"
#include "files/StopSignals.h"
#include "picture/JpegFiles.h"
#include "picture/PictureErrors.h"
#include "picture/PictureFiles.h"
#include "picture/PngOutput.h"
#include "controller/ProcessingController.h"
#include "controller/ResultSaving.h"
#include "controller/SourceNames.h"
#include "settings/RegistryVariables.h"

namespace {

constexpr const char* CloseTitle = "Orbitview - unsaved image data";
constexpr const char* CloseQuestion =
    "Image data has changed - do you want to save it?\r\r- to save the image data, press Yes\r"
    "- to exit without saving, press No\r- to continue running Orbitview, press Cancel\r";

// A picture to be saved as JPEG that libjpeg cannot hold is saved as PNG
// instead: its name in names changes, with a warning that says why.
void SaveJpegsTooLargeAsPng(const TResultPictures& pictures, TOutputNames& names, bool withMain,
                            TStatisticsLog& log) {
  for (const auto& [picture, name] : pictures.Saved(names, withMain)) {
    if (!picture || picture->Empty() || FitsJpeg(*picture) || LowerCaseExtension(*name) != ".jpg")
      continue;
    *name = ChangeFileExt(*name, ".png");
    log.Warn(*name + ": " + std::to_string(picture->Width()) + " x " +
                     std::to_string(picture->Height()) + " pixels is beyond JPEG's limit of " +
                     std::to_string(MaxJpegSide) + " pixels a side, so the picture is saved as PNG");
  }
}

// Why one of the files a save would write must not be written (not a
// regular file, the source, or twice in one save), or empty.
std::string RefusedOutput(const TResultPictures& pictures, const TOutputNames& names, bool withMain,
                          const std::string& inputFile) {
  // None of the files may be the source, or another of them.
  std::vector<std::string> taken{inputFile};
  for (const std::string& name : pictures.Planned(names, withMain)) {
    if (const std::string refused = RefusedTarget(name, taken); !refused.empty())
      return "Cannot save the result pictures: " + name + " cannot be written, " + refused + ".";
    taken.push_back(name);
  }
  return {};
}

}  // namespace

TResultSaving::TResultSaving(TProcessingController& controller)
    : FC(controller), FSaver([this](const std::string& text) { FC.Tell(text); }) {}

bool TResultSaving::SaveResults(const std::string& fileName) {
  // During a run the pictures are being rebuilt; Save is disabled then.
  if (FC.Running()) return false;
  FFilesKept = 0;
  FSaveCancelled = false;
  if (FC.FPictures.Main.Empty()) return true;
  const int32_t format = FC.FOptions.OutputFormat;
  // The channel pictures: BMP with the 2B letter, else JPEG, or the run's
  // --format.
  const TOutputFormat channelFormat =
      !FC.FOptions.ChannelJpeg ? ofBMP : FC.FOptions.ChannelFormat.value_or(ofJPEG);
  TOutputNames names =
      OutputNamesFor(fileName, format, ExtensionForOutputFormat(channelFormat));

  // A missing folder fails every file alike: say so once, by its name,
  // rather than let each writer report a failure of its own (the JPEG
  // writers would blame the JPEG library).
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(names.Main).parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    const std::string reason =
        "Cannot save the result pictures: " +
        (std::filesystem::exists(folder, ec) ? folder.string() + " is not a folder."
                                             : "the folder " + folder.string() + " does not exist.");
    FC.FReport.Fail(roNotWritten, reason);
    FC.FFrontEnd.ShowMessage(reason, "");
    return false;
  }

  // Another run saving into this folder finishes first: the two runs'
  // pictures never interleave under one name.
  const TFolderLock lock(folder.string(), [&] {
    FC.FStatistics.Add("Waiting for another run saving into " +
                    (folder.empty() ? std::string(".") : folder.string()));
  });
  if (StopSignal()) return false;

  // The main picture of a reprocessed picture file is that file itself.
  bool writeMain = !FC.FSource.PictureSource;
  SaveJpegsTooLargeAsPng(FC.FPictures, names, writeMain, FC.FStatistics);
  if (const std::string refused = RefusedOutput(FC.FPictures, names, writeMain, FC.FReport.InputFile); !refused.empty()) {
    FC.FReport.Fail(roNotWritten, refused);
    FC.FFrontEnd.ShowMessage(refused, "");
    return false;
  }
  // One rule for every picture of the save: one question, asked when any
  // of its files exists (naming the first), and its answer holds for all
  // of them, so that a kept picture is never left beside replaced ones of
  // another run.
  // Cancel writes nothing and leaves the pictures unsaved.
  const std::vector<std::string> existing = FC.FPictures.Existing(names, writeMain);
  const TAskAnswer answer =
      existing.empty() ? aaYes
                       : FC.FFrontEnd.Ask("Overwrite existing file?",
                                       "The file " + existing.front() + " already exists.  " +
                                           "Do you wish to overwrite the existing file?",
                                       abYesNoCancel, aaNo);
  if (answer == aaCancel) {
    FSaveCancelled = true;
    return false;
  }
  const bool overwrite = answer == aaYes;
  FFilesKept = overwrite ? 0 : int(existing.size());
  auto kept = [&](const std::string& name) {
    return !overwrite && std::find(existing.begin(), existing.end(), name) != existing.end();
  };
  for (const std::string& name : existing)
    if (kept(name)) FC.FStatistics.Warn("Existing file kept, not overwritten: " + name);
  if (kept(names.Main)) writeMain = false;

  FC.FUnsavedResults = false;
  bool allWritten = true;
  const size_t filesBefore = FC.FReport.Files.size();
  // Writes one picture that is not empty; the report lists what was written.
  auto attempt = [&](const char* kind, const TExtBitmap& picture, const std::string& name,
                     auto&& write) {
    if (picture.Empty() || kept(name)) return;
    bool written = false;
    try {
      written = write();
    } catch (const EPictureError& error) {
      FC.Tell(error.Detail().empty() ? error.what() : std::string(error.what()) + ": " + error.Detail());
    } catch (const std::exception& error) {
      FC.Tell(error.what());
    }
    if (written) {
      FC.RecordWrittenFile(kind, name);
    } else {
      allWritten = false;
      FC.FReport.Fail(roNotWritten, "The picture file " + name + " could not be written.");
    }
  };

  if (writeMain) {
    attempt("main", FC.FPictures.Main, names.Main, [&] { return FSaver.SavePicture(FC.FPictures.Main, names.Main); });
    if (!allWritten) FC.FUnsavedResults = true;
  }
  attempt("overlay", FC.FPictures.MainOverlay, names.Overlay,
          [&] { return FSaver.SavePicture(FC.FPictures.MainOverlay, names.Overlay); });

  const bool jpeg = channelFormat == ofJPEG;
  auto saveChannel = [&](const TExtBitmap& picture, const char* suffix, int quality,
                         const std::string& name) {
    if (LowerCaseExtension(name) != ".png")
      return FSaver.SaveChannelPicture(picture, suffix, quality, jpeg, names.Main);
    SaveChannelPng(name, picture);
    return true;
  };
  const auto pictures = FC.FPictures.Saved(names, writeMain);
  const TExtBitmap& channelB = *pictures[3].first;
  const TExtBitmap& falseColour = *pictures[4].first;
  attempt("channel-a", FC.FPictures.ChannelA, names.ChannelA,
          [&] { return saveChannel(FC.FPictures.ChannelA, "-a", 40, names.ChannelA); });
  attempt("channel-b", channelB, names.ChannelB,
          [&] { return saveChannel(channelB, "-b", 40, names.ChannelB); });
  attempt("false-colour", falseColour, names.FalseColour,
          [&] { return saveChannel(falseColour, "-c", 60, names.FalseColour); });
  // A save that wrote nothing and kept nothing has not saved the pictures.
  if (allWritten && FC.FReport.Files.size() == filesBefore && FFilesKept == 0) {
    const std::string reason = "No picture file was written: " + fileName +
                               " names none of the picture formats (.bmp, .jpg, .png).";
    FC.FReport.Fail(roNotWritten, reason);
    FC.FFrontEnd.ShowMessage(reason, "");
    return false;
  }
  return allWritten;
}


bool TResultSaving::OfferToSaveUnsaved() {
  if (FC.Running()) return true;
  if (!FC.FUnsavedResults) return true;
  const TAskAnswer answer =
      FC.FFrontEnd.Ask("Unsaved image?", "The image data has changed.  Do you want to save it?",
                    abYesNoCancel, aaYes);
  // Cancel keeps the results, unsaved, and what was about to replace them
  // does not happen.
  if (answer == aaCancel) return false;
  // The overwrite question cancelled: as if this question had been.
  if (answer == aaYes && !SaveResults(FC.FSource.OutputBaseName) && FSaveCancelled) return false;
  FC.FUnsavedResults = false;
  return true;
}

bool TResultSaving::SaveResultsAs(const std::string& fileName) {
  if (FC.Running()) return false;
  const std::string extension = LowerCaseExtension(fileName);
  if (extension != ".bmp" && extension != ".jpg" && extension != ".png") {
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    FC.FFrontEnd.ShowMessage("Unfortunately, Orbitview does not know how to save a file with the " +
                              upper + " extension.",
                          "");
    return false;
  }
  const std::string folderBefore = FC.FSettings->ImageFolder.Value();
  FC.FSettings->ImageFolder.SetValue(FolderOf(fileName));
  const bool saved = SaveResults(fileName);
  if (FSaveCancelled) FC.FSettings->ImageFolder.SetValue(folderBefore);
  return saved;
}

bool TResultSaving::QueryClose() {
  if (!FC.FUnsavedResults) return true;
  switch (FC.FFrontEnd.Ask(CloseTitle, CloseQuestion, abYesNoCancel, aaYes)) {
    case aaYes:
      // The overwrite question cancelled keeps the window open.
      return SaveResults(FC.FSource.OutputBaseName) || !FSaveCancelled;
    case aaNo:
      return true;
    default:
      return false;
  }
}

void TProcessingController::RecordWrittenFile(const char* kind, const std::string& name) {
  // The picture writers write nothing, and report no failure, under a name
  // of no format: there is no file to list.
  const std::string format = ReportFileFormat(LowerCaseExtension(name));
  if (format.empty()) return;
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(name, ec);
  FReport.Files.push_back({name, kind, format, ec ? 0 : bytes});
}
