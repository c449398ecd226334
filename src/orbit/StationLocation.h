#pragma once

// A receiving station's place as the user writes it: "LAT,LON[,HEIGHT]",
// degrees north and east (negative south and west), the height in metres
// above the WGS-84 ellipsoid (0 when left out): "52.2,-0.12,30".

#include <optional>
#include <string>

#include "orbit/EarthFrames.h"

// nullopt with the reason in problem when the text is not such a place or is
// out of range (latitude -90 .. 90, longitude -180 .. 360, height -500 .. 10000 m).
std::optional<TGeodetic> ParseStationLocation(const std::string& text, std::string& problem);

// "52.2000 N, 0.1200 W, 30 m".
std::string FormatStationLocation(const TGeodetic& station);
