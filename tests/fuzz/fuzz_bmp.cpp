// Arbitrary bytes into the BMP reader: it must refuse them with EPictureError
// or produce a picture, never read outside the data. A picture it accepts
// must survive a write and a second read unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "picture/BMPExtImage.h"
#include "picture/BmpFormat.h"

namespace {

bool SamePictures(const TExtBitmap& a, const TExtBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat() ||
      a.PaletteCount() != b.PaletteCount())
    return false;
  for (int i = 0; i < a.PaletteCount(); ++i)
    if (!(a.PaletteEntry(i) == b.PaletteEntry(i))) return false;
  for (int y = 0; y < a.Height() && a.RowBytes() > 0; ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.RowBytes())) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool atStreamStart : {true, false}) {
    TExtBitmap picture;
    try {
      DecodeBmp(data, size, atStreamStart, picture);
    } catch (const EPictureError&) {
      continue;
    }
    const std::vector<uint8_t> written = picture.SaveToMemory();
    TExtBitmap again;
    DecodeBmp(written.data(), written.size(), true, again);
    if (!SamePictures(picture, again)) std::abort();
  }
  return 0;
}
