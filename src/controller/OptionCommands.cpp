// The option commands of the window's menus and its other commands that are
// not drawing: each stores its setting and the current option value, then
// decides what follows. They arrive from the window's event handling, which
// also runs in the middle of a run (Stop and Esc must work there), so each
// refuses while one is in progress instead of starting a nested run.

#include <algorithm>
#include <cctype>
#include <functional>

#include "controller/OutputNames.h"
#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"
#include "orbit/StationLocation.h"

namespace {
constexpr const char* ReloadTitle = "Orbitview - reload required";
constexpr const char* CloseTitle = "Orbitview - unsaved image data";
constexpr const char* CloseQuestion =
    "Image data has changed - do you want to save it?\r\r- to save the image data, press Yes\r"
    "- to exit without saving, press No\r- to continue running Orbitview, press Cancel\r";
}  // namespace

TOptionEffect TProcessingController::Rerun() {
  // Nothing decoded yet: there is no raw picture to build results from, and
  // a post-processing run would only report that in the diagnostics.
  if (!FSettings->AutoUpdate.Value() || !FRun.Decoder().RawPicture()) return TOptionEffect::Stored;
  PostProcess();
  return TOptionEffect::Rerun;
}

TOptionEffect TProcessingController::OfferReload(const std::string& words,
                                                const std::function<void()>& takeBack) {
  if (FSourceFileName.empty()) return TOptionEffect::Stored;
  const TAskAnswer answer =
      FFrontEnd.Ask(ReloadTitle,
                    "Changing the " + words +
                        " requires you to process the whole source file again.  " +
                        "Would you like reload the present wave file now?",
                    abYesNoCancel, aaYes);
  if (answer == aaCancel) {
    takeBack();
    return TOptionEffect::ReloadCancelled;
  }
  if (answer != aaYes) return TOptionEffect::ReloadDeclined;
  // The reload replaces the results without the unsaved-results question.
  OpenSource(FSourceFileName);
  return TOptionEffect::Reloaded;
}

TOptionEffect TProcessingController::StoreSwitch(TRegistryBoolean& setting, bool* option, bool on,
                                                const TAfterChange& then) {
  if (Running()) return TOptionEffect::Refused;
  const bool before = setting.Value();
  const bool optionBefore = option ? *option : before;
  setting.SetValue(on);
  if (option) *option = on;
  return then ? then([&] {
    setting.SetValue(before);
    if (option) *option = optionBefore;
  })
              : TOptionEffect::Stored;
}

TProcessingController::TAfterChange TProcessingController::Reload(const std::string& words) {
  return [this, words](const std::function<void()>& takeBack) { return OfferReload(words, takeBack); };
}

TProcessingController::TAfterChange TProcessingController::Rebuild() {
  return [this](const std::function<void()>&) { return Rerun(); };
}

TOptionEffect TProcessingController::SetDetectorBandwidth(int32_t code) {
  if (Running()) return TOptionEffect::Refused;
  const TDetectorBandwidth bandwidth = DetectorBandwidthOfCode(code);
  const bool changed = bandwidth != FOptions.DetectorBandwidth;
  const int32_t before = FSettings->DetectorBandwidth.Value();
  const TDetectorBandwidth optionBefore = FOptions.DetectorBandwidth;
  FSettings->DetectorBandwidth.SetValue(bandwidth);
  FOptions.DetectorBandwidth = bandwidth;
  return changed ? OfferReload("detector bandwidth",
                               [&] {
                                 FSettings->DetectorBandwidth.SetValue(before);
                                 FOptions.DetectorBandwidth = optionBefore;
                               })
                 : TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetSatelliteFormat(int32_t code) {
  if (Running()) return TOptionEffect::Refused;
  const std::optional<TDecodeParameters> format = FormatOfCode(code);
  const bool changed = format != FOptions.SatelliteFormat;
  const int32_t before = FSettings->SatelliteFormat.Value();
  const std::optional<TDecodeParameters> optionBefore = FOptions.SatelliteFormat;
  FSettings->SatelliteFormat.SetValue(CodeOfFormat(format));
  FOptions.SatelliteFormat = format;
  return changed ? OfferReload("satellite format",
                               [&] {
                                 FSettings->SatelliteFormat.SetValue(before);
                                 FOptions.SatelliteFormat = optionBefore;
                               })
                 : TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetSampleRate(int32_t rate) {
  if (Running()) return TOptionEffect::Refused;
  const int32_t before = FSettings->SampleRate.Value();
  const auto optionBefore = FOptions.SampleRate;
  FSettings->SampleRate.SetValue(rate);
  FOptions.SampleRate = SampleRateForSetting(rate);
  return rate != before ? OfferReload("sampling rate",
                                      [&] {
                                        FSettings->SampleRate.SetValue(before);
                                        FOptions.SampleRate = optionBefore;
                                      })
                        : TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetSensorModel(int32_t model, bool quorum) {
  if (Running()) return TOptionEffect::Refused;
  const bool changed = model != FSettings->SatelliteModel.Value();
  FQuorumVariant = quorum;
  FSettings->SatelliteModel.SetValue(model);
  FOptions.SensorModel = TSensorModel(SatelliteModelForSetting(model));
  return changed ? Rerun() : TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetSharpen(int32_t code) {
  if (Running()) return TOptionEffect::Refused;
  const bool changed = code != FSettings->Sharpen.Value();
  FSettings->Sharpen.SetValue(code);
  FOptions.Sharpen = TSharpen(SharpenForSetting(code));
  return changed ? Rerun() : TOptionEffect::Stored;
}

TOptionEffect TProcessingController::SetGammaCorrect(int32_t code) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->GammaCorrect.SetValue(code);
  FOptions.Gamma = float(GammaForSetting(code));
  // Re-runs also when the ticked item is chosen again.
  return Rerun();
}

TOptionEffect TProcessingController::SetOrbitElementsFile(const std::string& file) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->OrbitElementsFile.SetValue(file);
  FOptions.OrbitElementsFile = file;
  return Rerun();
}

TOptionEffect TProcessingController::SetStationLocation(const std::string& place) {
  if (Running()) return TOptionEffect::Refused;
  std::string problem;
  const std::optional<TGeodetic> station = ParseStationLocation(place, problem);
  if (!place.empty() && !station) {
    FFrontEnd.ShowMessage("The station is not changed: " + problem, "Orbitview - station");
    return TOptionEffect::Refused;
  }
  FSettings->StationLocation.SetValue(place);
  FOptions.Station = station;
  return Rerun();
}

TOptionEffect TProcessingController::SetOutputFormat(int32_t format) {
  if (Running()) return TOptionEffect::Refused;
  FSettings->OutputFormat.SetValue(format);
  FOptions.OutputFormat = TOutputFormat(OutputFormatForSetting(format));
  return TOptionEffect::Stored;
}

// Switches whose change only a new decode shows.
TOptionEffect TProcessingController::SetInputFilter(bool on) {
  return StoreSwitch(FSettings->InputFilter, &FOptions.InputFilter, on, Reload("input filter"));
}
TOptionEffect TProcessingController::SetSpecifiedDecoding(bool on) {
  return StoreSwitch(FSettings->SpecifiedDecoding, &FOptions.SpecifiedDecoding, on, Reload("line decoding"));
}
TOptionEffect TProcessingController::SetTapeInput(bool on) {
  return StoreSwitch(FSettings->TapeInput, &FOptions.TapeInput, on, Reload("tape source"));
}
TOptionEffect TProcessingController::SetConvertOtherFormats(bool on) {
  return StoreSwitch(FSettings->ConvertOtherFormats, &FOptions.ConvertOtherFormats, on,
                     Reload("format conversion"));
}
TOptionEffect TProcessingController::SetNormaliseLevel(bool on) {
  return StoreSwitch(FSettings->NormaliseLevel, &FOptions.NormaliseLevel, on, Reload("level normalisation"));
}
TOptionEffect TProcessingController::SetLayoutRecognition(bool on) {
  return StoreSwitch(FSettings->LayoutRecognition, &FOptions.LayoutRecognition, on,
                     Reload("format recognition"));
}
TOptionEffect TProcessingController::SetCorrectSampleRate(bool on) {
  return StoreSwitch(FSettings->CorrectSampleRate, &FOptions.CorrectSampleRate, on,
                     Reload("sampling rate correction"));
}

// Switches that post-processing shows.
TOptionEffect TProcessingController::SetAutoBlack(bool on) {
  return StoreSwitch(FSettings->AutoBlack, &FOptions.AutoBlack, on, Rebuild());
}
TOptionEffect TProcessingController::SetEqualiseHistogram(bool on) {
  return StoreSwitch(FSettings->EqualiseHistogram, &FOptions.EqualiseHistogram, on, Rebuild());
}
TOptionEffect TProcessingController::SetCropNoise(bool on) {
  return StoreSwitch(FSettings->CropNoise, &FOptions.CropNoise, on, Rebuild());
}
TOptionEffect TProcessingController::SetLargeImage(bool on) {
  return StoreSwitch(FSettings->LargeImage, &FOptions.LargeImage, on, Rebuild());
}
TOptionEffect TProcessingController::SetLuminanceFromIR(bool on) {
  return StoreSwitch(FSettings->NoaaLumChanB, &FOptions.LuminanceFromIR, on, Rebuild());
}

// Switches for the next file or the next save.
TOptionEffect TProcessingController::SetGeostationary(bool on) {
  // Used by the next analysis; the current results stay.
  return StoreSwitch(FSettings->Geostationary, &FOptions.Geostationary, on, {});
}
TOptionEffect TProcessingController::SetNoaaJpegOutput(bool on) {
  return StoreSwitch(FSettings->NoaaJpegOutput, &FOptions.ChannelJpeg, on, {});
}
TOptionEffect TProcessingController::SetNoaaSaveStats(bool on) {
  return StoreSwitch(FSettings->NoaaSaveStats, nullptr, on, {});
}
TOptionEffect TProcessingController::SetAutoUpdate(bool on) {
  return StoreSwitch(FSettings->AutoUpdate, nullptr, on, {});
}

TOptionEffect TProcessingController::SetColourMap(int index) {
  if (Running()) return TOptionEffect::Refused;
  if (index >= 0 && index < int(FColourMaps.size()) && FColourMaps[size_t(index)].Bitmap)
    SelectColourMap(index);
  return Rerun();
}

TOptionEffect TProcessingController::SetNorthbound(bool north) {
  if (Running()) return TOptionEffect::Refused;
  FOptions.Northbound = north;
  return Rerun();
}

TOptionEffect TProcessingController::Process() {
  if (Running()) return TOptionEffect::Refused;
  PostProcess();
  return TOptionEffect::Rerun;
}

bool TProcessingController::SaveResultsAs(const std::string& fileName) {
  if (Running()) return false;
  const std::string extension = LowerCaseExtension(fileName);
  if (extension != ".bmp" && extension != ".jpg" && extension != ".png") {
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    FFrontEnd.ShowMessage("Unfortunately, Orbitview does not know how to save a file with the " +
                              upper + " extension.",
                          "");
    return false;
  }
  const std::string folderBefore = FSettings->ImageFolder.Value();
  FSettings->ImageFolder.SetValue(FolderOf(fileName));
  const bool saved = SaveResults(fileName);
  if (FSaveCancelled) FSettings->ImageFolder.SetValue(folderBefore);
  return saved;
}

bool TProcessingController::QueryClose() {
  if (!FUnsavedResults) return true;
  switch (FFrontEnd.Ask(CloseTitle, CloseQuestion, abYesNoCancel, aaYes)) {
    case aaYes:
      // The overwrite question cancelled keeps the window open.
      return SaveResults(FOutputBaseName) || !FSaveCancelled;
    case aaNo:
      return true;
    default:
      return false;
  }
}

bool TProcessingController::OpenChosenFile(const std::string& fileName) {
  if (Running()) return false;
  FSourceFileName = fileName;
  FSettings->SourceFolder.SetValue(FolderOf(fileName));
  return OpenSource(fileName);
}
