/*
 * Ties user choices in a settings store to object lifetime: constructing a value reads it or keeps
 * its default, and destroying it writes the current one back. One template serves the three stored
 * types through overloaded helpers, and the window geometry and the full set of settings are built
 * from it. The store is held by reference and must outlive them. Numbers are loaded unchecked; the
 * mapping functions at the end bring them into range.
 */
#include "settings/RegistryVariables.h"

#include <filesystem>

std::string ProgramKeyPath(const std::string& programFileName) {
  // stem() drops the folder and the last extension only: viewer.2.exe gives viewer.2.
  return "\\Software\\Quillmoor\\" + std::filesystem::path(programFileName).stem().string();
}

TRegistryVariable::TRegistryVariable(TSettingsStore& store, std::string keyPath, std::string name)
    : FStore(store), FKeyPath(std::move(keyPath)), FName(std::move(name)) {}

namespace {

// The unnamed pointer carries no data; its type picks the overload, as a return type cannot.
std::optional<bool> ReadStored(const TSettingsStore& store, const std::string& key,
                               const std::string& name, bool*) {
  if (auto stored = store.ReadInteger(key, name)) return *stored != 0;
  return std::nullopt;
}
std::optional<int32_t> ReadStored(const TSettingsStore& store, const std::string& key,
                                  const std::string& name, int32_t*) {
  return store.ReadInteger(key, name);
}
std::optional<std::string> ReadStored(const TSettingsStore& store, const std::string& key,
                                      const std::string& name, std::string*) {
  return store.ReadString(key, name);
}

// Overloads are picked by the value's type: a bare string literal would convert to bool and land
// here, so strings must come as std::string.
void WriteStored(TSettingsStore& store, const std::string& key, const std::string& name,
                 bool value) {
  store.WriteInteger(key, name, value ? 1 : 0);
}
void WriteStored(TSettingsStore& store, const std::string& key, const std::string& name,
                 int32_t value) {
  store.WriteInteger(key, name, value);
}
void WriteStored(TSettingsStore& store, const std::string& key, const std::string& name,
                 const std::string& value) {
  store.WriteString(key, name, value);
}

}  // namespace

template <class T>
TRegistryValue<T>::TRegistryValue(TSettingsStore& store, const std::string& keyPath,
                                  const std::string& name, T defaultValue)
    : TRegistryVariable(store, keyPath, name), FValue(std::move(defaultValue)) {
  // The test is on the optional, not on the value, so a stored false or 0 counts as found and
  // replaces the default.
  if (auto stored = ReadStored(Store(), KeyPath(), Name(), static_cast<T*>(nullptr)))
    FValue = *stored;
}

template <class T>
TRegistryValue<T>::~TRegistryValue() {
  // Written even when nothing changed, so defaults are handed to the store too. The key and name
  // are still valid here, as the base class is destroyed after this body.
  WriteStored(Store(), KeyPath(), Name(), FValue);
}

// The template's bodies are in this source file, so other files can link only these three types;
// another T needs a line here and its own ReadStored and WriteStored overloads.
template class TRegistryValue<bool>;
template class TRegistryValue<int32_t>;
template class TRegistryValue<std::string>;

TRegistryFormInfo::TRegistryFormInfo(TSettingsStore& store, const std::string& keyPath,
                                     TFormGeometry& window)
    : FWindow(window),
      FFormState(store, keyPath, "FormState", window.FormState()),
      FFormLeft(store, keyPath, "FormLeft", window.FormLeft()),
      FFormTop(store, keyPath, "FormTop", window.FormTop()),
      FFormWidth(store, keyPath, "FormWidth", window.FormWidth()),
      FFormHeight(store, keyPath, "FormHeight", window.FormHeight()) {}

// Copies only into the value objects; their own destructors, which run after this body, do the
// writing. The window must therefore still exist at this point.
TRegistryFormInfo::~TRegistryFormInfo() {
  FFormState.SetValue(FWindow.FormState());
  FFormLeft.SetValue(FWindow.FormLeft());
  FFormTop.SetValue(FWindow.FormTop());
  FFormWidth.SetValue(FWindow.FormWidth());
  FFormHeight.SetValue(FWindow.FormHeight());
}

void TRegistryFormInfo::Apply() {
  FWindow.SetFormState(FFormState.Value());
  FWindow.SetFormBounds(FFormLeft.Value(), FFormTop.Value(), FFormWidth.Value(),
                        FFormHeight.Value());
}

void RegisterAppPath(TSettingsStore& store, const std::string& programFullPath) {
  store.WriteString(AppPathsKey, std::filesystem::path(programFullPath).stem().string(),
                    programFullPath);
}

std::string LookUpAppPath(const TSettingsStore& store, const std::string& name) {
  // A missing key and a missing value both come back as an empty string, so callers cannot tell
  // them apart.
  if (!store.KeyExists(AppPathsKey)) return {};
  return store.ReadString(AppPathsKey, name).value_or(std::string());
}

// The name strings identify the stored values: after a rename the old value is no longer read and
// the default applies. With red in the low byte, the OvlFontColour default 16776960 is green 255
// and blue 255, cyan.
TPersistedSettings::TPersistedSettings(TSettingsStore& store, const std::string& keyPath,
                                       const std::string& windowFontName)
    : SourceFolder(store, keyPath, "SourceFolder", ""),
      ImageFolder(store, keyPath, "ImageFolder", ""),
      OutputFormat(store, keyPath, "OutputFormat", ofJPEG),
      NoaaJpegOutput(store, keyPath, "NoaaJpegOutput", true),
      CropNoise(store, keyPath, "CropNoise", true),
      NoaaSaveStats(store, keyPath, "NoaaSaveStats", false),
      LargeImage(store, keyPath, "LargeImage", false),
      GammaCorrect(store, keyPath, "GammaCorrect", 1),
      AutoBlack(store, keyPath, "AutoBlack", true),
      AutoUpdate(store, keyPath, "AutoUpdate", true),
      InputFilter(store, keyPath, "InputFilter", false),
      Geostationary(store, keyPath, "Geostationary", false),
      TapeInput(store, keyPath, "TapeInput", false),
      Sharpen(store, keyPath, "Sharpen", 1),
      EqualiseHistogram(store, keyPath, "EqualiseHistogram", true),
      NoaaLumChanB(store, keyPath, "NoaaLumChanB", false),
      SampleRate(store, keyPath, "SampleRate", 11025),
      SatelliteModel(store, keyPath, "SatelliteModel", 2),
      TemperatureInCelsius(store, keyPath, "TemperatureInCelsius", true),
      OvlFontName(store, keyPath, "OvlFontName", windowFontName),
      OvlFontSize(store, keyPath, "OvlFontSize", 16),
      OvlFontColour(store, keyPath, "OvlFontColour", 16776960),
      OvlTextLocation(store, keyPath, "OvlTextLocation", 0),
      OvlBoundaryColour(store, keyPath, "OvlBoundaryColour", 65535),
      OvlGridColour(store, keyPath, "OvlGridColour", 204),
      OvlGrid(store, keyPath, "OvlGrid", true),
      OvlBoundary(store, keyPath, "OvlBoundary", true),
      NoaaColourMapIndex(store, keyPath, "NoaaColourMapIndex", 0),
      ConvertOtherFormats(store, keyPath, "ConvertOtherFormats", true),
      NormaliseLevel(store, keyPath, "NormaliseLevel", true),
      CorrectSampleRate(store, keyPath, "CorrectSampleRate", true),
      SpecifiedDecoding(store, keyPath, "SpecifiedDecoding", false),
      RecentFiles(store, keyPath, "RecentFiles", ""),
      DetectorBandwidth(store, keyPath, "DetectorBandwidth", 0),
      LayoutRecognition(store, keyPath, "LayoutRecognition", true),
      SatelliteFormat(store, keyPath, "SatelliteFormat", 0),
      OrbitElementsFile(store, keyPath, "OrbitElementsFile", ""),
      StationLocation(store, keyPath, "StationLocation", "") {}

// Code 1 has no case of its own: it shares the default branch with unknown codes, so 1 and 9 both
// give 1.5.
double GammaForSetting(int32_t code) {
  switch (code) {
    case 0: return 1.0;
    case 2: return 2.2;
    case 3: return 3.5;
    default: return 1.5;
  }
}

int32_t SharpenForSetting(int32_t code) { return code >= 0 && code <= 2 ? code : 1; }

// A stored value no format answers to would leave the main picture unwritten.
int32_t OutputFormatForSetting(int32_t code) { return code >= ofBMP && code <= ofPNG ? code : ofJPEG; }

int32_t SatelliteModelForSetting(int32_t code) { return code >= 1 && code <= 3 ? code : 2; }

// 0 is both a valid code and the fallback, so a stored 3 or -1 reads as auto.
int32_t DetectorBandwidthForSetting(int32_t code) { return code >= 0 && code <= 2 ? code : 0; }

int32_t SatelliteFormatForSetting(int32_t code) { return code >= 0 && code <= 8 ? code : 0; }

// Both limits are accepted: 10900 stays, while 10899 becomes 11025 and not the nearest limit.
int32_t SampleRateForSetting(int32_t rate) { return rate >= MinUserSampleRate && rate <= MaxUserSampleRate ? rate : 11025; }
