#pragma once

// Persisted user choices. Each value object reads its value from the store
// when it is created and writes it back when it is destroyed, so the choices
// of a session are saved once, at a normal exit (the owner then flushes the
// store). A missing value, or one stored with another type, keeps the default.

#include <cstdint>
#include <string>

#include "settings/SettingsStore.h"

// "\Software\Quillmoor\" followed by the program file's name without folder
// and extension: a renamed program keeps settings of its own.
std::string ProgramKeyPath(const std::string& programFileName);

class TRegistryVariable {
public:
  TRegistryVariable(TSettingsStore& store, std::string keyPath, std::string name);
  virtual ~TRegistryVariable() = default;
  TRegistryVariable(const TRegistryVariable&) = delete;
  TRegistryVariable& operator=(const TRegistryVariable&) = delete;

  const std::string& KeyPath() const { return FKeyPath; }
  const std::string& Name() const { return FName; }

protected:
  TSettingsStore& Store() const { return FStore; }

private:
  TSettingsStore& FStore;
  std::string FKeyPath;
  std::string FName;
};

// One persisted value of type T: bool is stored as an integer (0 false,
// 1 true; any non-zero number reads as true), int32_t as an integer and
// std::string as a string.
template <class T>
class TRegistryValue : public TRegistryVariable {
public:
  TRegistryValue(TSettingsStore& store, const std::string& keyPath, const std::string& name,
                 T defaultValue);
  ~TRegistryValue() override;
  const T& Value() const { return FValue; }
  void SetValue(const T& value) { FValue = value; }

private:
  T FValue;
};

using TRegistryBoolean = TRegistryValue<bool>;
using TRegistryInteger = TRegistryValue<int32_t>;
using TRegistryString = TRegistryValue<std::string>;

// What TRegistryFormInfo needs of a window. State: 0 normal, 1 minimised, 2 maximised.
class TFormGeometry {
public:
  virtual ~TFormGeometry() = default;
  virtual int32_t FormState() const = 0;
  virtual int32_t FormLeft() const = 0;
  virtual int32_t FormTop() const = 0;
  virtual int32_t FormWidth() const = 0;
  virtual int32_t FormHeight() const = 0;
  virtual void SetFormState(int32_t state) = 0;
  virtual void SetFormBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
};

// A window's state and bounds: read with the window's current geometry as
// defaults, applied before the window is first shown, and copied back from
// the window when destroyed (which writes them).
class TRegistryFormInfo {
public:
  TRegistryFormInfo(TSettingsStore& store, const std::string& keyPath, TFormGeometry& window);
  ~TRegistryFormInfo();
  TRegistryFormInfo(const TRegistryFormInfo&) = delete;
  TRegistryFormInfo& operator=(const TRegistryFormInfo&) = delete;

  // State first, then left, top, width and height.
  void Apply();

private:
  TFormGeometry& FWindow;
  TRegistryInteger FFormState;
  TRegistryInteger FFormLeft;
  TRegistryInteger FFormTop;
  TRegistryInteger FFormWidth;
  TRegistryInteger FFormHeight;
};

// The shared key where each of the maker's programs records its own path.
constexpr const char* AppPathsKey = "\\Software\\Quillmoor\\App Paths";
// Records programFullPath under the program file's name; errors are ignored.
void RegisterAppPath(TSettingsStore& store, const std::string& programFullPath);
// The recorded path of program `name`, or empty.
std::string LookUpAppPath(const TSettingsStore& store, const std::string& name);

// Output picture formats of "OutputFormat".
enum TOutputFormat : int32_t { ofBMP = 0, ofJPEG = 1, ofPNG = 2 };

// Every persisted setting after the window geometry, created (and so read) in
// this order; the members' declaration order is that order.
struct TPersistedSettings {
  TPersistedSettings(TSettingsStore& store, const std::string& keyPath,
                     const std::string& windowFontName);

  TRegistryString SourceFolder;
  TRegistryString ImageFolder;
  TRegistryInteger OutputFormat;  // TOutputFormat
  TRegistryBoolean NoaaJpegOutput;
  TRegistryBoolean CropNoise;
  TRegistryBoolean NoaaSaveStats;
  TRegistryBoolean LargeImage;
  TRegistryInteger GammaCorrect;  // 0 .. 3, see GammaForSetting
  TRegistryBoolean AutoBlack;
  TRegistryBoolean AutoUpdate;
  TRegistryBoolean InputFilter;
  TRegistryBoolean Geostationary;
  TRegistryBoolean TapeInput;
  TRegistryInteger Sharpen;  // 0 none, 1 sharpen, 2 sharpen more
  TRegistryBoolean EqualiseHistogram;
  TRegistryBoolean NoaaLumChanB;
  TRegistryInteger SampleRate;      // Hz
  TRegistryInteger SatelliteModel;  // 1 NOAA 12, 2 NOAA 14, 3 NOAA 15
  TRegistryBoolean TemperatureInCelsius;
  TRegistryString OvlFontName;
  TRegistryInteger OvlFontSize;      // points
  TRegistryInteger OvlFontColour;    // red in the low byte, then green, then blue
  TRegistryInteger OvlTextLocation;  // caption position code
  TRegistryInteger OvlBoundaryColour;
  TRegistryInteger OvlGridColour;
  TRegistryBoolean OvlGrid;
  TRegistryBoolean OvlBoundary;
  TRegistryInteger NoaaColourMapIndex;
  // Recordings as users have them (off: only what the wave reader takes as
  // it is, decoded as it is).
  TRegistryBoolean ConvertOtherFormats;  // read other formats and rates, converted to 11025 Hz
  TRegistryBoolean NormaliseLevel;       // one gain to the format's recommended level
  TRegistryBoolean CorrectSampleRate;    // measure the recorder's clock and resample to nominal
  // The specified line assembly and detector instead of the line tracking
  // that holds through noise (and the detector chosen for it).
  TRegistryBoolean SpecifiedDecoding;
  // The File menu's recent sources, most recent first, one full path a line.
  TRegistryString RecentFiles;
  TRegistryInteger DetectorBandwidth;    // 0 auto (by the video SNR, default), 1 narrow, 2 full
  // Recognition by the formats' line layouts over the whole recording, after
  // the tone tests (off: the tone tests alone).
  TRegistryBoolean LayoutRecognition;
  TRegistryInteger SatelliteFormat;      // 0 as recognised, else the format's code 1 .. 8, forced
  // The program's own overlay when the tracker left none: the two-line
  // element sets its passes are predicted from (empty: no prediction), and
  // the receiving station as "LAT,LON[,HEIGHT]" (degrees north and east,
  // metres; empty: none) for the caption's elevation.
  TRegistryString OrbitElementsFile;
  TRegistryString StationLocation;
};

// Stored codes outside their range must not stop the program: each mapping
// falls back to the setting's default for an unknown code.
double GammaForSetting(int32_t code);      // 0 -> 1.0, 1 -> 1.5, 2 -> 2.2, 3 -> 3.5
int32_t SharpenForSetting(int32_t code);   // 0 .. 2, default 1
int32_t OutputFormatForSetting(int32_t code);  // 0 .. 2 (TOutputFormat), default JPEG
int32_t SatelliteModelForSetting(int32_t code);  // 1 .. 3, default 2
// The rates the window's menu and rate dialog can set, Hz (batch option F
// allows a little less: run/RunOptions.h).
constexpr int32_t MinUserSampleRate = 10900;
constexpr int32_t MaxUserSampleRate = 11150;
// Hz within MinUserSampleRate .. MaxUserSampleRate,
// default 11025: a hand-edited rate far off would size the decoder's
// buffers by it.
int32_t SampleRateForSetting(int32_t rate);
int32_t DetectorBandwidthForSetting(int32_t code);  // 0 .. 2, default 0
int32_t SatelliteFormatForSetting(int32_t code);    // 0 .. 8, default 0
