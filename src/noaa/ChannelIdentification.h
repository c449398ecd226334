#pragma once

// What APT channel A carries (the visible sensor 2 or the 3.7 um sensor 3,
// and where it switches), decided frame by telemetry frame from its space
// view, and the table of the 16 telemetry wedges of both channels.

#include <array>
#include <cstdint>
#include <span>

#include "noaa/Telemetry.h"

struct TNoaaLineStats;

namespace noaa {

enum TChannelAContent : uint8_t {
  caAllSensor2 = 0,
  caAllSensor3 = 1,
  caSensor2Then3 = 2,
  caSensor3Then2 = 3,
};

// Mean calibrated level of each wedge, index 1 .. 16 (index 0 unused).
using TWedgeLevels = std::array<float, 17>;

struct TChannelIdentification {
  TChannelAContent Content = caAllSensor2;
  int SwitchLine = -1;  // first row of the second sensor, rows before interpolation; -1 none
  TWedgeLevels WedgeA{};
  TWedgeLevels WedgeB{};
  // Mean calibrated space A level of the accepted rows below 8192 (a visible
  // channel's dark space view); 0 when there are none.
  double VisibleSpaceLevel = 0.0;
  // Mean calibrated space B level of the accepted rows; 16320 when none.
  double ChannelBSpaceLevel = 16320.0;
  // True when every wedge of both channels and channel B's space were measured.
  bool Complete = false;
};

// Noise limit of wedge 1 .. 16 (raw standard deviation), before the
// threshold factor.
int32_t WedgeNoiseLimit(int wedge);

// The threshold factor whose smallest noise limit lies well above a row's
// share of the summed telemetry noise of a noisy pass (the fit's Noise).
int NoiseLimitFactor(int32_t summedNoise);

// records: calibrated. wedgePhase: first row (mod 128) of wedge 9.
// minuteMarkerLine: phase of the minute markers. s: threshold factor (1, 3,
// or above the noise) on every noise limit. rows: the rows examined.
TChannelIdentification IdentifyChannelA(std::span<const TNoaaLineStats> records, int wedgePhase,
                                        int minuteMarkerLine, int s,
                                        const TTrustedRows& rows = {});

// "Chan A is all sensor 2", ... as logged.
const char* ChannelAContentText(TChannelAContent content);

}  // namespace noaa
