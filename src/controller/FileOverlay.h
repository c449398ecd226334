#pragma once

// The overlay of the file opened last: the tracker's, loaded when the file
// is opened, or the program's own predicted one; and where it lies on the
// pictures.

#include <string>

#include "overlay/OverlayOptions.h"
#include "picture/BMPExtImage.h"

struct TFileOverlay {
  TExtBitmap Bitmap;  // palette indices, 13 grid, 15 boundary; empty: none
  // An edited caption replaces the loaded one until the next file is opened.
  std::string Caption;
  bool FromTracker = false;  // the bitmap and caption came from the tracker's files
  TOverlayOffsets Offsets;
  // There is overlay data when the bitmap or the caption is not empty.
  bool HasData() const { return !Bitmap.Empty() || !Caption.empty(); }
};
