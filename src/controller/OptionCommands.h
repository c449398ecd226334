#pragma once

// The option commands of the window's menus, on the controller whose
// settings and run options they change.

#include <cstdint>
#include <functional>
#include <string>

#include "settings/RegistryVariables.h"

class TProcessingController;

// What an option command did after storing its setting.
enum class TOptionEffect {
  Refused,         // a run is in progress: nothing was changed
  Stored,          // the setting and the option value changed; nothing else follows
  Rerun,           // post-processing ran again (Auto update on, a picture to rebuild)
  ReloadDeclined,  // the reload question was asked and answered No
  ReloadCancelled, // ... and cancelled: the setting and the option went back
  Reloaded,        // the source was decoded again
};

class TOptionCommands {
public:
  explicit TOptionCommands(TProcessingController& controller) : FC(controller) {}

  // Each refuses while a run or post-processing is in progress (they
  // arrive from the event handling in the middle of one), else stores its
  // setting and the current option value and then re-runs post-processing,
  // offers to reload the source, or leaves the change for the next file.
  TOptionEffect SetInputFilter(bool on);
  // "as specified": the specified line assembly and detector.
  TOptionEffect SetSpecifiedDecoding(bool on);
  TOptionEffect SetSampleRate(int32_t rate);  // Hz
  // model 1 NOAA 12, 2 NOAA 14, 3 NOAA 15; quorum: the "NOAA 14 - Quorum" entry.
  TOptionEffect SetSensorModel(int32_t model, bool quorum);
  TOptionEffect SetGeostationary(bool on);
  TOptionEffect SetTapeInput(bool on);
  TOptionEffect SetAutoBlack(bool on);
  TOptionEffect SetSharpen(int32_t code);       // 0 none, 1 sharpen, 2 sharpen more
  TOptionEffect SetEqualiseHistogram(bool on);
  TOptionEffect SetGammaCorrect(int32_t code);  // 0 .. 3: 1.0, 1.5, 2.2, 3.5
  TOptionEffect SetCropNoise(bool on);
  TOptionEffect SetOutputFormat(int32_t format);  // TOutputFormat
  TOptionEffect SetLargeImage(bool on);
  TOptionEffect SetNoaaJpegOutput(bool on);
  TOptionEffect SetNoaaSaveStats(bool on);
  TOptionEffect SetLuminanceFromIR(bool on);
  TOptionEffect SetColourMap(int index);  // index into ColourMaps()
  TOptionEffect SetAutoUpdate(bool on);
  TOptionEffect SetNorthbound(bool north);  // the direction group; not persisted
  // Beyond the classic menu: how recordings are read before decoding.
  TOptionEffect SetConvertOtherFormats(bool on);
  TOptionEffect SetNormaliseLevel(bool on);
  TOptionEffect SetCorrectSampleRate(bool on);
  // Beyond the tone tests: the line layouts over the whole recording.
  TOptionEffect SetLayoutRecognition(bool on);
  // code: the menu's and the setting's (FormatOfCode); 0 the format as recognised.
  TOptionEffect SetSatelliteFormat(int32_t code);
  // code: the menu's (run/DetectorBandwidth.h); 0 auto (by the measured video SNR), 1 narrow, 2 full.
  TOptionEffect SetDetectorBandwidth(int32_t code);
  // The predicted overlay's element set file (empty: none) and the station
  // ("LAT,LON[,HEIGHT]", empty: none; another text is refused with a
  // message); both re-run post-processing.
  TOptionEffect SetOrbitElementsFile(const std::string& file);
  TOptionEffect SetStationLocation(const std::string& place);
  // The Process button: post-processing with the current options.
  TOptionEffect Process();


private:
  // Post-processing again, when Auto update is on and there is a picture.
  TOptionEffect Rerun();
  // The reload question; its Cancel calls takeBack, which restores what
  // the command changed.
  TOptionEffect OfferReload(const std::string& words, const std::function<void()>& takeBack);
  // What follows a stored change, given how to take the change back.
  using TAfterChange = std::function<TOptionEffect(const std::function<void()>& takeBack)>;
  // A switch: stored in its setting and in the run's options (option, when
  // it is one of them), then what follows (none: nothing).
  TOptionEffect StoreSwitch(TRegistryBoolean& setting, bool* option, bool on, const TAfterChange& then);
  TAfterChange Reload(const std::string& words);  // OfferReload(words, ...)
  TAfterChange Rebuild();                         // Rerun()

  TProcessingController& FC;
};
