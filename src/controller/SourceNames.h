#pragma once

// The source file the controller processes: its names, and the parts of a
// file's name they are built from.

#include <string>

#include "formats/DecodeTypes.h"
#include "noaa/Thermal.h"

// The caption suffix of a format (" - NOAA 14"); NOAA's depends on the
// sensor model.
std::string SatelliteCaptionSuffix(TDecodeParameters format, TSensorModel model);

// The extension of a file name in lower case, with its dot (".wav"), or
// empty. Folders may be separated by '/' or '\'.
std::string LowerCaseExtension(const std::string& fileName);

// The source being processed: its names and what it turned out to be.
struct TSource {
  std::string FileName;  // as chosen (its folder becomes SourceFolder)
  std::string Stem;
  std::string Path;  // the file being processed, as opened (its name may tell the time and satellite)
  std::string OutputBaseName;
  std::string Caption;
  bool IsNoaa = false;
  bool PictureSource = false;  // a picture file reprocessed, not a recording
};
