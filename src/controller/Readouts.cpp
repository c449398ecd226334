/*
 * Turns a pixel under the mouse into a short text, either a temperature or a signal-to-noise
 * ratio. ReadoutSourcesOf gathers pointers to the controller's data, MouseMoved picks the readout
 * by comparing the shown size with that data, and the text functions format the number. The last
 * temperature is kept in Celsius beside its text, so a click can change the unit without another
 * mouse move.
 */
#include "controller/Readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/SignalNOAAapt.h"
#include "picture/BMPExtImage.h"

namespace {

// The full 14-bit scale over the smallest deviation the readout trusts:
// below 20 the space stretch is quieter than its own quantisation.
constexpr double FullScale = 16384.0;
constexpr int32_t DeviationFloor = 20;

// Whole numbers only; a value that rounds to zero reads "0", never "-0".
std::string Formatted(const char* format, double value) {
  double whole = std::nearbyint(value);
  // Minus zero equals zero, so this assignment drops the sign: -0.3 rounds to -0.0 and would print
  // as "-0".
  if (whole == 0.0) whole = 0.0;
  char text[64];
  std::snprintf(text, sizeof text, format, whole);
  return text;
}

// An empty text counts as blank, since all_of is true for an empty range.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

double SnrDecibels(int32_t spaceBStdDev) {
  // The floor also prevents a division by zero. At 20 or less the ratio is 819.2, which gives
  // about 58.3 dB.
  const double n = std::max(spaceBStdDev, DeviationFloor);
  return 20.0 * std::log10(FullScale / n);
}

std::string SnrText(int32_t spaceBStdDev) { return Formatted("SNR = %.0f dB", SnrDecibels(spaceBStdDev)); }

std::string TemperatureText(double celsius, bool inCelsius) {
  return inCelsius ? Formatted("%.0f\u00b0C", celsius) : Formatted("%.0f\u00b0F", celsius * 1.8 + 32.0);
}

TReadoutSources ReadoutSourcesOf(TProcessingController& controller) {
  // The pointers are borrowed from the controller, so use the result only while its pictures and
  // records stay in place.
  TReadoutSources sources;
  sources.TemperaturePicture = &controller.Pictures().Temperature;
  sources.GreyTemperatures = &controller.Pictures().GreyTemperatures;
  sources.Records = controller.DecodeRun().Decoder().Records();
  sources.RecordCount = controller.DecodeRun().Decoder().RecordCount();
  sources.BatchMode = controller.BatchMode();
  return sources;
}

void TPictureReadouts::MouseMoved(const TReadoutSources& sources, int shownWidth, int shownHeight, int x,
                                  int y, bool inCelsius) {
  if (sources.BatchMode) return;
  Clear();
  if (x < 0 || y < 0 || x >= shownWidth || y >= shownHeight) return;

  const TExtBitmap* temperatures = sources.TemperaturePicture;
  // The sizes must be equal because x and y index the temperature picture directly, and it must
  // have 8 bits per pixel because the byte read is the index into the 256 temperatures.
  if (temperatures && sources.GreyTemperatures && temperatures->Width() > 0 &&
      temperatures->Width() == shownWidth && temperatures->Height() == shownHeight &&
      temperatures->PixelFormat() == pf8bit) {
    const uint8_t v = temperatures->ScanLine(y)[x];
    FLastTemperature = (*sources.GreyTemperatures)[v];
    FTemperature = TemperatureText(FLastTemperature, inCelsius);
    return;
  }
  // With equal heights, y below shownHeight is also a valid record index.
  if (sources.Records && sources.RecordCount > 0 && shownHeight == sources.RecordCount)
    FSnr = SnrText(sources.Records[y].SpaceBStdDev);
}

void TPictureReadouts::TemperatureClicked(TRegistryBoolean& inCelsius) {
  inCelsius.SetValue(!inCelsius.Value());
  // Converts from the stored Celsius value, so repeated clicks add no rounding error.
  if (!Blank(FTemperature)) FTemperature = TemperatureText(FLastTemperature, inCelsius.Value());
}

void TPictureReadouts::Clear() {
  FTemperature.clear();
  FSnr.clear();
}
