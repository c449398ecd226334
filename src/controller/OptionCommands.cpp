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
}  // namespace

// Builds the results again after a change if AutoUpdate is on; otherwise the new value stays
// stored for a later run. The callers have checked Running before they get here.
TOptionEffect TOptionCommands::Rerun() {
  // Nothing decoded yet: there is no raw picture to build results from, and
  // a post-processing run would only report that in the diagnostics.
  if (!FC.FSettings->AutoUpdate.Value() || !FC.FRun.Decoder().RawPicture()) return TOptionEffect::Stored;
  FC.PostProcess();
  return TOptionEffect::Rerun;
}

// Asks whether to decode the source again, after the caller has stored the new value, since the
// reload works with the options as they then stand. Cancel calls takeBack, which must restore both
// the setting and the option; No keeps the new value with the old pictures.
TOptionEffect TOptionCommands::OfferReload(const std::string& words,
                                                const std::function<void()>& takeBack) {
  // With no file opened there is nothing to decode again, so the change is kept without a
  // question.
  if (FC.FSource.FileName.empty()) return TOptionEffect::Stored;
  // Yes is the default, so a front end that cannot ask reloads at once.
  const TAskAnswer answer =
      FC.FFrontEnd.Ask(ReloadTitle,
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
  FC.OpenSource(FC.FSource.FileName);
  // Tells that the reload was run, not whether it gave a picture.
  return TOptionEffect::Reloaded;
}

// The common path of the on/off commands: remember the old values, store the new one, then let the
// follow-up decide. An empty follow-up gives Stored. There is no test for a change, so setting a
// switch to the value it already has still runs the follow-up.
TOptionEffect TOptionCommands::StoreSwitch(TRegistryBoolean& setting, bool* option, bool on,
                                                const TAfterChange& then) {
  if (FC.Running()) return TOptionEffect::Refused;
  const bool before = setting.Value();
  // Setting and option are remembered separately because they need not agree; a cancel gives each
  // its own old value back.
  const bool optionBefore = option ? *option : before;
  setting.SetValue(on);
  if (option) *option = on;
  // This function refers to local variables, so a follow-up must call it before returning and must
  // not keep it.
  return then ? then([&] {
    setting.SetValue(before);
    if (option) *option = optionBefore;
  })
              : TOptionEffect::Stored;
}

// The closure holds its own copy of words, because the callers' text is a temporary that may be
// gone when the question is asked.
TOptionCommands::TAfterChange TOptionCommands::Reload(const std::string& words) {
  return [this, words](const std::function<void()>& takeBack) { return OfferReload(words, takeBack); };
}

// Drops takeBack: a rebuild asks nothing, so there is no cancel to undo.
TOptionCommands::TAfterChange TOptionCommands::Rebuild() {
  return [this](const std::function<void()>&) { return Rerun(); };
}

TOptionEffect TOptionCommands::SetDetectorBandwidth(int32_t code) {
  if (FC.Running()) return TOptionEffect::Refused;
  const TDetectorBandwidth bandwidth = DetectorBandwidthOfCode(code);
  // Must be worked out before the option is overwritten below; afterwards the two would be equal
  // and no reload would be offered.
  const bool changed = bandwidth != FC.FOptions.DetectorBandwidth;
  const int32_t before = FC.FSettings->DetectorBandwidth.Value();
  const TDetectorBandwidth optionBefore = FC.FOptions.DetectorBandwidth;
  FC.FSettings->DetectorBandwidth.SetValue(bandwidth);
  FC.FOptions.DetectorBandwidth = bandwidth;
  return changed ? OfferReload("detector bandwidth",
                               [&] {
                                 FC.FSettings->DetectorBandwidth.SetValue(before);
                                 FC.FOptions.DetectorBandwidth = optionBefore;
                               })
                 : TOptionEffect::Stored;
}

TOptionEffect TOptionCommands::SetSatelliteFormat(int32_t code) {
  if (FC.Running()) return TOptionEffect::Refused;
  const std::optional<TDecodeParameters> format = FormatOfCode(code);
  // Having no format is a value of its own here, so a change to it or from it also counts and
  // offers the reload.
  const bool changed = format != FC.FOptions.SatelliteFormat;
  const int32_t before = FC.FSettings->SatelliteFormat.Value();
  const std::optional<TDecodeParameters> optionBefore = FC.FOptions.SatelliteFormat;
  // Stores the code of the decoded format rather than the code passed in, so setting and option
  // come from the same value.
  FC.FSettings->SatelliteFormat.SetValue(CodeOfFormat(format));
  FC.FOptions.SatelliteFormat = format;
  return changed ? OfferReload("satellite format",
                               [&] {
                                 FC.FSettings->SatelliteFormat.SetValue(before);
                                 FC.FOptions.SatelliteFormat = optionBefore;
                               })
                 : TOptionEffect::Stored;
}

TOptionEffect TOptionCommands::SetSampleRate(int32_t rate) {
  if (FC.Running()) return TOptionEffect::Refused;
  const int32_t before = FC.FSettings->SampleRate.Value();
  const auto optionBefore = FC.FOptions.SampleRate;
  FC.FSettings->SampleRate.SetValue(rate);
  FC.FOptions.SampleRate = SampleRateForSetting(rate);
  // The change is judged by the stored setting, where the bandwidth and the format compare the
  // option in use.
  return rate != before ? OfferReload("sampling rate",
                                      [&] {
                                        FC.FSettings->SampleRate.SetValue(before);
                                        FC.FOptions.SampleRate = optionBefore;
                                      })
                        : TOptionEffect::Stored;
}

TOptionEffect TOptionCommands::SetSensorModel(int32_t model, bool quorum) {
  if (FC.Running()) return TOptionEffect::Refused;
  // Only the model decides about a rerun; the quorum flag is stored either way.
  const bool changed = model != FC.FSettings->SatelliteModel.Value();
  FC.FQuorumVariant = quorum;
  FC.FSettings->SatelliteModel.SetValue(model);
  FC.FOptions.SensorModel = TSensorModel(SatelliteModelForSetting(model));
  return changed ? Rerun() : TOptionEffect::Stored;
}

// Post-processing is enough to show this, so there is no question and no old value to keep.
// Choosing the stored code again skips the rerun.
TOptionEffect TOptionCommands::SetSharpen(int32_t code) {
  if (FC.Running()) return TOptionEffect::Refused;
  const bool changed = code != FC.FSettings->Sharpen.Value();
  FC.FSettings->Sharpen.SetValue(code);
  FC.FOptions.Sharpen = TSharpen(SharpenForSetting(code));
  return changed ? Rerun() : TOptionEffect::Stored;
}

TOptionEffect TOptionCommands::SetGammaCorrect(int32_t code) {
  if (FC.Running()) return TOptionEffect::Refused;
  FC.FSettings->GammaCorrect.SetValue(code);
  FC.FOptions.Gamma = float(GammaForSetting(code));
  // Re-runs also when the ticked item is chosen again.
  return Rerun();
}

// The path is stored without a check here, and choosing the same path again also reruns.
TOptionEffect TOptionCommands::SetOrbitElementsFile(const std::string& file) {
  if (FC.Running()) return TOptionEffect::Refused;
  FC.FSettings->OrbitElementsFile.SetValue(file);
  FC.FOptions.OrbitElementsFile = file;
  return Rerun();
}

// Parses before it stores, so a place that cannot be read leaves both the setting and the option
// as they were.
TOptionEffect TOptionCommands::SetStationLocation(const std::string& place) {
  if (FC.Running()) return TOptionEffect::Refused;
  std::string problem;
  const std::optional<TGeodetic> station = ParseStationLocation(place, problem);
  // An empty text passes even when it yields no station. Any other text without one is answered
  // with the parser's problem and Refused, the same result as during a run.
  if (!place.empty() && !station) {
    FC.FFrontEnd.ShowMessage("The station is not changed: " + problem, "Orbitview - station");
    return TOptionEffect::Refused;
  }
  FC.FSettings->StationLocation.SetValue(place);
  FC.FOptions.Station = station;
  return Rerun();
}

// Starts neither a reload nor a rebuild, whatever AutoUpdate says.
TOptionEffect TOptionCommands::SetOutputFormat(int32_t format) {
  if (FC.Running()) return TOptionEffect::Refused;
  FC.FSettings->OutputFormat.SetValue(format);
  FC.FOptions.OutputFormat = TOutputFormat(OutputFormatForSetting(format));
  return TOptionEffect::Stored;
}

// Switches whose change only a new decode shows.
TOptionEffect TOptionCommands::SetInputFilter(bool on) {
  // Switched from off to on with a file open, both values become true before the question. Cancel
  // sets both to false again and returns ReloadCancelled; No leaves them true and returns
  // ReloadDeclined.
  return StoreSwitch(FC.FSettings->InputFilter, &FC.FOptions.InputFilter, on, Reload("input filter"));
}
TOptionEffect TOptionCommands::SetSpecifiedDecoding(bool on) {
  return StoreSwitch(FC.FSettings->SpecifiedDecoding, &FC.FOptions.SpecifiedDecoding, on, Reload("line decoding"));
}
TOptionEffect TOptionCommands::SetTapeInput(bool on) {
  return StoreSwitch(FC.FSettings->TapeInput, &FC.FOptions.TapeInput, on, Reload("tape source"));
}
TOptionEffect TOptionCommands::SetConvertOtherFormats(bool on) {
  return StoreSwitch(FC.FSettings->ConvertOtherFormats, &FC.FOptions.ConvertOtherFormats, on,
                     Reload("format conversion"));
}
TOptionEffect TOptionCommands::SetNormaliseLevel(bool on) {
  return StoreSwitch(FC.FSettings->NormaliseLevel, &FC.FOptions.NormaliseLevel, on, Reload("level normalisation"));
}
TOptionEffect TOptionCommands::SetLayoutRecognition(bool on) {
  return StoreSwitch(FC.FSettings->LayoutRecognition, &FC.FOptions.LayoutRecognition, on,
                     Reload("format recognition"));
}
TOptionEffect TOptionCommands::SetCorrectSampleRate(bool on) {
  return StoreSwitch(FC.FSettings->CorrectSampleRate, &FC.FOptions.CorrectSampleRate, on,
                     Reload("sampling rate correction"));
}

// Switches that post-processing shows.
TOptionEffect TOptionCommands::SetAutoBlack(bool on) {
  // With AutoUpdate off, or before anything is decoded, this returns Stored and the pictures stay
  // as they are.
  return StoreSwitch(FC.FSettings->AutoBlack, &FC.FOptions.AutoBlack, on, Rebuild());
}
TOptionEffect TOptionCommands::SetEqualiseHistogram(bool on) {
  return StoreSwitch(FC.FSettings->EqualiseHistogram, &FC.FOptions.EqualiseHistogram, on, Rebuild());
}
TOptionEffect TOptionCommands::SetCropNoise(bool on) {
  return StoreSwitch(FC.FSettings->CropNoise, &FC.FOptions.CropNoise, on, Rebuild());
}
TOptionEffect TOptionCommands::SetLargeImage(bool on) {
  return StoreSwitch(FC.FSettings->LargeImage, &FC.FOptions.LargeImage, on, Rebuild());
}
TOptionEffect TOptionCommands::SetLuminanceFromIR(bool on) {
  // One switch under two names: NoaaLumChanB in the settings is LuminanceFromIR in the options.
  return StoreSwitch(FC.FSettings->NoaaLumChanB, &FC.FOptions.LuminanceFromIR, on, Rebuild());
}

// Switches for the next file or the next save.
TOptionEffect TOptionCommands::SetGeostationary(bool on) {
  // Used by the next analysis; the current results stay.
  return StoreSwitch(FC.FSettings->Geostationary, &FC.FOptions.Geostationary, on, {});
}
TOptionEffect TOptionCommands::SetNoaaJpegOutput(bool on) {
  return StoreSwitch(FC.FSettings->NoaaJpegOutput, &FC.FOptions.ChannelJpeg, on, {});
}
TOptionEffect TOptionCommands::SetNoaaSaveStats(bool on) {
  // The null pointer means that no option value is written; the setting alone holds this switch.
  return StoreSwitch(FC.FSettings->NoaaSaveStats, nullptr, on, {});
}
TOptionEffect TOptionCommands::SetAutoUpdate(bool on) {
  // Turning this on does not rebuild at once. Changes stored while it was off show with the next
  // rerun or with Process.
  return StoreSwitch(FC.FSettings->AutoUpdate, nullptr, on, {});
}

TOptionEffect TOptionCommands::SetColourMap(int index) {
  if (FC.Running()) return TOptionEffect::Refused;
  // The range is tested before the element is read. An index outside the list, or a map without a
  // bitmap, keeps the present map, and the rerun follows all the same.
  if (index >= 0 && index < int(FC.FColourMaps.size()) && FC.FColourMaps[size_t(index)].Bitmap)
    FC.SelectColourMap(index);
  return Rerun();
}

TOptionEffect TOptionCommands::SetNorthbound(bool north) {
  if (FC.Running()) return TOptionEffect::Refused;
  // The direction goes to the options alone; no setting is written.
  FC.FOptions.Northbound = north;
  return Rerun();
}

// The explicit command: unlike Rerun it looks neither at AutoUpdate nor for a raw picture, but
// post-processes at once.
TOptionEffect TOptionCommands::Process() {
  if (FC.Running()) return TOptionEffect::Refused;
  FC.PostProcess();
  return TOptionEffect::Rerun;
}

bool TProcessingController::OpenChosenFile(const std::string& fileName) {
  if (Running()) return false;
  // Stored before the file is opened, as this is the name that OfferReload tests and opens again.
  // The folder is likewise remembered without waiting for the result of opening.
  FSource.FileName = fileName;
  FSettings->SourceFolder.SetValue(FolderOf(fileName));
  return OpenSource(fileName);
}
