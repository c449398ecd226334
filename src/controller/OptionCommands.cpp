// The option commands of the window's menus and its other commands that are
// not drawing: each stores its setting and the current option value, then
// decides what follows. They arrive from the window's event handling, which
// also runs in the middle of a run (Stop and Esc must work there), so each
// refuses while one is in progress instead of starting a nested run.

#include <algorithm>
#include <cctype>

#include "controller/OutputNames.h"
#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"

namespace {
constexpr const char* ReloadTitle = "Orbitview - reload required";
constexpr const char* CloseTitle = "Orbitview - unsaved image data";
constexpr const char* CloseQuestion =
    "Image data has changed - do you want to save it?\r\r- to save the image data, press Yes\r"
    "- to exit without saving, press No\r- to continue running Orbitview, press Cancel\r";
}  // namespace

// Shared end of the commands whose change shows without decoding again: PostProcess works from the
// raw picture the decoder still holds. The value returned says that post-processing was called,
// not that it produced a picture.
TOptionEffect TProcessingController::Rerun() {
  // Nothing decoded yet: there is no raw picture to build results from, and
  // a post-processing run would only report that in the diagnostics.
  if (!FSettings->AutoUpdate.Value() || !FVideoDecoder->RawPicture()) return TOptionEffect::Stored;
  PostProcess();
  return TOptionEffect::Rerun;
}

// Used where only decoding the whole source again shows the change. Callers store the new value
// first, so after a No it stays in force and the results on show are still those made with the old
// one.
TOptionEffect TProcessingController::OfferReload(const std::string& words) {
  // With no source chosen yet there is nothing to reload; the stored value waits for the first
  // file.
  if (FSourceFileName.empty()) return TOptionEffect::Stored;
  const TAskAnswer answer =
      FFrontEnd.Ask(ReloadTitle,
                    "Changing the " + words +
                        " requires you to process the whole source file again.  " +
                        "Would you like reload the present wave file now?",
                    abYesNo, aaYes);
  if (answer != aaYes) return TOptionEffect::ReloadDeclined;
  // The reload replaces the results without the unsaved-results question.
  OpenSource(FSourceFileName);
  return TOptionEffect::Reloaded;
}

TOptionEffect TProcessingController::SetDetectorBandwidth(int32_t code) {
  if (Running()) return TOptionEffect::Refused;
  // Mapped before anything else, so that the comparison, the setting and the option all use the
  // same value. A code that maps to the bandwidth already in use counts as unchanged and asks
  // nothing.
  code = DetectorBandwidthForSetting(code);
  // Compared with the option, which the constructor filled through the same mapping, and before
  // the lines below overwrite it.
  const bool changed = code != FOptions.DetectorBandwidth;
  FSettings->DetectorBandwidth.SetValue(code);
  FOptions.DetectorBandwidth = code;
  return changed ? OfferReload("detector bandwidth") : TOptionEffect::Stored;
}

// A switch whose change only a new decode shows: stored in the setting and
// the run's options, then the reload is offered.
TOptionEffect TProcessingController::StoreAndOfferReload(TRegistryBoolean& setting, bool& option,
                                                         bool on, const std::string& words) {
  if (Running()) return TOptionEffect::Refused;
  setting.SetValue(on);
  option = on;
  // Offered without comparing old and new: choosing the present state again asks as well, unlike
  // in SetDetectorBandwidth and SetSampleRate.
  return OfferReload(words);
}

TOptionEffect TProcessingController::SetInputFilter(bool on) {
  return StoreAndOfferReload(FSettings->InputFilter, FOptions.InputFilter, on, "input filter");
}

TOptionEffect TProcessingController::SetSpecifiedDecoding(bool on) {
  return StoreAndOfferReload(FSettings->SpecifiedDecoding, FOptions.SpecifiedDecoding, on, "line decoding");
}

TOptionEffect TProcessingController::SetSampleRate(int32_t rate) {
  if (Running()) return TOptionEffect::Refused;
  // Has to be read before SetValue replaces the old rate, or no change would ever be seen.
  const bool changed = rate != FSettings->SampleRate.Value();
  FSettings->SampleRate.SetValue(rate);
  // The setting keeps the code as given and the decoder gets the mapped rate, the same split that
  // ApplySettingsToDecoder makes at start-up.
  FVideoDecoder->SetRXSampleRate(SampleRateForSetting(rate));
  return changed ? OfferReload("sampling rate") : TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetSensorModel(int32_t model, bool quorum) {
  if (Running()) return TOptionEffect::Refused;
  // Only the model decides about a rerun. The quorum flag is stored on each accepted call, but
  // ProcessPictureFile reads it while loading a picture, so post-processing the present raw
  // picture would not show it.
  const bool changed = model != FSettings->SatelliteModel.Value();
  FQuorumVariant = quorum;
  FSettings->SatelliteModel.SetValue(model);
  FVideoDecoder->SetSensorModel(TSensorModel(SatelliteModelForSetting(model)));
  return changed ? Rerun() : TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetGeostationary(bool on) {
  if (Running()) return TOptionEffect::Refused;
  // Used by the next analysis; the current results stay.
  FSettings->Geostationary.SetValue(on);
  FOptions.Geostationary = on;
  return TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetTapeInput(bool on) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->TapeInput.SetValue(on);
  FOptions.TapeInput = on;
  return OfferReload("tape source");
}

TOptionEffect TProcessingController::SetAutoBlack(bool on) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->AutoBlack.SetValue(on);
  // Storing the option is enough, because PostProcess copies it into the decoder before building
  // pictures. The histogram, crop, large image and direction switches work the same way.
  FOptions.AutoBlack = on;
  return Rerun();
}

TOptionEffect TProcessingController::SetSharpen(int32_t code) {
  if (Running()) return TOptionEffect::Refused;
  const bool changed = code != FSettings->Sharpen.Value();
  FSettings->Sharpen.SetValue(code);
  // PostProcess does not pass the sharpening on, so the decoder must have it before Rerun is
  // called; otherwise the new pictures would be built with the old value.
  FVideoDecoder->SetSharpen(TSharpen(SharpenForSetting(code)));
  return changed ? Rerun() : TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetEqualiseHistogram(bool on) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->EqualiseHistogram.SetValue(on);
  FOptions.EqualiseHistogram = on;
  return Rerun();
}

TOptionEffect TProcessingController::SetGammaCorrect(int32_t code) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->GammaCorrect.SetValue(code);
  // Set directly for the same reason as the sharpening: PostProcess hands over no gamma.
  FVideoDecoder->SetGamma(float(GammaForSetting(code)));
  // Re-runs also when the ticked item is chosen again.
  return Rerun();
}

TOptionEffect TProcessingController::SetCropNoise(bool on) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->CropNoise.SetValue(on);
  FOptions.CropNoise = on;
  return Rerun();
}

TOptionEffect TProcessingController::SetOutputFormat(int32_t format) {
  if (Running()) return TOptionEffect::Refused;
  // Pictures in memory do not depend on the file format, so nothing is rebuilt.
  FSettings->OutputFormat.SetValue(format);
  return TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetLargeImage(bool on) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->LargeImage.SetValue(on);
  FOptions.LargeImage = on;
  return Rerun();
}

TOptionEffect TProcessingController::SetNoaaJpegOutput(bool on) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->NoaaJpegOutput.SetValue(on);
  FOptions.ChannelJpeg = on;
  return TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetNoaaSaveStats(bool on) {
  if (Running()) return TOptionEffect::Refused;
  // There is no copy in FOptions: PostProcess reads this setting itself, and only for a picture
  // source, when it decides whether to write the statistics file.
  FSettings->NoaaSaveStats.SetValue(on);
  return TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetLuminanceFromIR(bool on) {
  if (Running()) return TOptionEffect::Refused;
  // The setting and the option carry different names but are one switch; the constructor loads the
  // option from this same setting.
  FSettings->NoaaLumChanB.SetValue(on);
  FOptions.LuminanceFromIR = on;
  return Rerun();
}

TOptionEffect TProcessingController::SetColourMap(int index) {
  if (Running()) return TOptionEffect::Refused;
  // SelectColourMap would turn an index out of range into "no map", so the check here keeps the
  // present map instead. An entry without a bitmap is passed over too. The rerun follows in either
  // case, then with the old map.
  if (index >= 0 && index < int(FColourMaps.size()) && FColourMaps[size_t(index)].Bitmap)
    SelectColourMap(index);
  return Rerun();
}

TOptionEffect TProcessingController::SetAutoUpdate(bool on) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->AutoUpdate.SetValue(on);
  return TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetNorthbound(bool north) {
  if (Running()) return TOptionEffect::Refused;
  // Kept in FOptions only, with no setting written. Both the decoder's turning of the pictures and
  // the overlay drawing take the direction from here.
  FOptions.Northbound = north;
  return Rerun();
}

TOptionEffect TProcessingController::SetConvertOtherFormats(bool on) {
  return StoreAndOfferReload(FSettings->ConvertOtherFormats, FOptions.ConvertOtherFormats, on, "format conversion");
}

TOptionEffect TProcessingController::SetNormaliseLevel(bool on) {
  return StoreAndOfferReload(FSettings->NormaliseLevel, FOptions.NormaliseLevel, on, "level normalisation");
}

TOptionEffect TProcessingController::SetCorrectSampleRate(bool on) {
  return StoreAndOfferReload(FSettings->CorrectSampleRate, FOptions.CorrectSampleRate, on, "sampling rate correction");
}

// An explicit request, so neither AutoUpdate nor a missing raw picture holds it back as in Rerun.
// With nothing decoded, the run adds the reason to the diagnostics.
TOptionEffect TProcessingController::Process() {
  if (Running()) return TOptionEffect::Refused;
  PostProcess();
  return TOptionEffect::Rerun;
}

bool TProcessingController::SaveResultsAs(const std::string& fileName) {
  if (Running()) return false;
  const std::string extension = LowerCaseExtension(fileName);
  // Checked before the folder is stored or anything is written, so a refused name changes nothing.
  // The comparison uses lower case, which lets "PASS.PNG" through; "pass.tif" is refused and named
  // as ".TIF" in the message.
  if (extension != ".bmp" && extension != ".jpg" && extension != ".png") {
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    FFrontEnd.ShowMessage("Unfortunately, Orbitview does not know how to save a file with the " +
                              upper + " extension.",
                          "");
    return false;
  }
  // Stored before saving, so the folder is remembered whatever SaveResults returns. For
  // "/out/pass.png" it is "/out/", and a name without a folder stores an empty string.
  FSettings->ImageFolder.SetValue(FolderOf(fileName));
  return SaveResults(fileName);
}

// True lets the program close. Without unsaved results there is no question at all.
bool TProcessingController::QueryClose() {
  if (!FUnsavedResults) return true;
  switch (FFrontEnd.Ask(CloseTitle, CloseQuestion, abYesNoCancel, aaYes)) {
    case aaYes:
      SaveResults(FOutputBaseName);
      return true;
    case aaNo:
      return true;
    // Cancel arrives here and keeps the program open, with the results still marked as unsaved.
    default:
      return false;
  }
}

bool TProcessingController::OpenChosenFile(const std::string& fileName) {
  if (Running()) return false;
  // Remembered before opening because OfferReload opens this name again later. It is kept even
  // when OpenSource turns the file down.
  FSourceFileName = fileName;
  FSettings->SourceFolder.SetValue(FolderOf(fileName));
  return OpenSource(fileName);
}
