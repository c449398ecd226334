#pragma once

// The readouts under the mouse: the apparent temperature over a picture the
// size of the temperature picture, otherwise the signal-to-noise ratio of the
// line under the mouse over a picture with one row per NOAA line record.
// Window-free: the window passes the shown picture's size and the pixel.

#include <array>
#include <cstdint>
#include <string>

#include "settings/RegistryVariables.h"

class TExtBitmap;
class TProcessingController;
struct TNoaaLineStats;

// 20 log10(16384 / n), with the deviation n raised to 20 first: 58 dB at most.
double SnrDecibels(int32_t spaceBStdDev);
// "SNR = %.0f dB"
std::string SnrText(int32_t spaceBStdDev);
// "%.0f°C", or "%.0f°F" of celsius * 1.8 + 32.
std::string TemperatureText(double celsius, bool inCelsius);

// What the readouts read; any part may be absent (null, empty, count 0).
struct TReadoutSources {
  const TExtBitmap* TemperaturePicture = nullptr;
  const std::array<double, 256>* GreyTemperatures = nullptr;  // Celsius per pixel value
  const TNoaaLineStats* Records = nullptr;
  int32_t RecordCount = 0;
  bool BatchMode = false;
};

TReadoutSources ReadoutSourcesOf(TProcessingController& controller);

class TPictureReadouts {
public:
  // The mouse is over pixel (x, y) of the shown picture of shownWidth x
  // shownHeight pixels. Nothing changes in batch mode; otherwise both texts
  // are cleared and at most one is set. A pixel outside the shown picture
  // reads nothing.
  void MouseMoved(const TReadoutSources& sources, int shownWidth, int shownHeight, int x, int y,
                  bool inCelsius);
  // A click on the temperature readout: flips the unit setting; a readout
  // that shows something is written again in the new unit, an empty one
  // stays empty.
  void TemperatureClicked(TRegistryBoolean& inCelsius);
  void Clear();

  const std::string& Temperature() const { return FTemperature; }
  const std::string& Snr() const { return FSnr; }
  double LastTemperature() const { return FLastTemperature; }  // Celsius

private:
  std::string FTemperature;
  std::string FSnr;
  double FLastTemperature = 0.0;
};
