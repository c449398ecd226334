#pragma once

// Writes the pictures of a test as PNG files for a person to look at, when
// the environment variable ORBITVIEW_NOAA_PICTURES names a folder; does
// nothing otherwise.

#include <string>

class TExtBitmap;

namespace noaatest {

void DumpPicture(const TExtBitmap& picture, const std::string& name);

}  // namespace noaatest
