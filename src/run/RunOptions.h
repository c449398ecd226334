#pragma once

// Everything that shapes one decode run, in one value: how the recording is
// read and corrected, how it is analysed and decoded, how its pictures are
// finished and saved. It is built once per program run (RunOptionsFrom the
// settings, then the batch option letters, then the long options: see
// controller/CommandLine.h); the window's option commands change it along
// with their settings. The steps of a run read it, or the part they need:
// the decoder's part (decoder/DecoderOptions.h), NOAA processing's within
// it (noaa/NoaaOptions.h) and the pass prediction's
// (overlay/PredictionOptions.h) are its bases, so each option is declared
// once, where the lowest step that reads it is.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoder/DecoderOptions.h"
#include "formats/DecodeFormats.h"
#include "formats/DecodeTypes.h"
#include "orbit/EarthFrames.h"
#include "overlay/PredictionOptions.h"
#include "run/DetectorBandwidth.h"
#include "settings/RegistryVariables.h"

// The assumed sampling rate that batch option F sets: 10925 .. 11125 Hz.
// The window's rate dialog (and so a stored setting) allows a little more,
// MinUserSampleRate .. MaxUserSampleRate beside the setting, as each was
// specified: the two ranges differ on purpose.
constexpr int32_t MinBatchSampleRate = 10925;  // Hz
constexpr int32_t MaxBatchSampleRate = 11125;  // Hz

// Besides these: the decoder's TapeInput, SpecifiedDecoding, AutoBlack and
// SensorModel; NOAA processing's Northbound (not persisted, South at start),
// LargeImage, CropNoise, EqualiseHistogram, LuminanceFromIR, Sharpen and
// Gamma; and the pass prediction's OrbitElementsFile, Station, Satellite and
// StartTime.
struct TRunOptions : TDecoderOptions, TPredictionOptions {
  // Reading the recording.
  bool ConvertOtherFormats = true;  // read any format and rate, converted in memory
  bool NormaliseLevel = true;       // bring the stream to the format's recommended level
  bool CorrectSampleRate = true;    // resample a recorder's measured clock to nominal
  int32_t SampleRate = NominalRate; // Hz the decoder assumes the recording was sampled at

  // Analysis and decoding.
  bool Geostationary = false;
  bool InputFilter = false;
  TDetectorBandwidth DetectorBandwidth = dbAuto;
  bool LayoutRecognition = true;    // the line layouts decide where the tone tests cannot
  std::optional<TDecodeParameters> SatelliteFormat;  // forced; none: as recognised

  // Saving.
  TOutputFormat OutputFormat = ofJPEG;
  bool ChannelJpeg = true;          // NOAA channel pictures as JPEG, else BMP
  // A run's --format: the channel pictures in it too (while ChannelJpeg;
  // the 2B letter keeps them BMP). Unset: JPEG, as specified.
  std::optional<TOutputFormat> ChannelFormat;

  // A batch run's own.
  bool KeepOpen = false;            // the window stays open after the run
  bool SecondColourMap = false;     // the second colour map, when there are two
};

// The options the settings give: where every run starts.
TRunOptions RunOptionsFrom(const TPersistedSettings& settings);

// The rate the decoder's timing runs at in a run with these options (Hz):
// the assumed sampling rate, or with tape input the synchronous detector's
// output rate for it.
constexpr int32_t DecoderRate(const TRunOptions& options) {
  return options.TapeInput ? TapeInputRate(options.SampleRate) : options.SampleRate;
}

// A change to a run's options that a long option of the command line asks
// for; applied after the settings and the option letters.
using TRunOptionsEdit = std::function<void(TRunOptions&)>;
using TRunOptionsEdits = std::vector<TRunOptionsEdit>;
