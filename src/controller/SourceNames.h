#pragma once

// The parts of a source file's name the controller builds on.

#include <string>

#include "formats/DecodeTypes.h"
#include "noaa/Thermal.h"

// The caption suffix of a format (" - NOAA 14"); NOAA's depends on the
// sensor model.
std::string SatelliteCaptionSuffix(TDecodeParameters format, TSensorModel model);

// The extension of a file name in lower case, with its dot (".wav"), or
// empty. Folders may be separated by '/' or '\'.
std::string LowerCaseExtension(const std::string& fileName);
