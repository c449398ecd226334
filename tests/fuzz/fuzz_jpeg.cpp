// Arbitrary bytes into the JPEG reader: it must refuse them with
// EPictureError or give an 8-bit grey picture of the size the data holds,
// never read outside the data. A small accepted picture must survive the
// writer and a second read at its size.

#include <cstdint>
#include <cstdlib>

#include "picture/BMPExtImage.h"
#include "picture/JpegFiles.h"

// Writing again costs a full encode: only for pictures a run checks quickly.
constexpr int64_t RewritePixels = int64_t(1) << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TExtBitmap picture;
  try {
    DecodeJpegToGrey(data, size, picture);
  } catch (const EPictureError&) {
    // A refused input leaves the picture as it was.
    if (!picture.Empty()) std::abort();
    return 0;
  }
  if (picture.Width() <= 0 || picture.Height() <= 0 || picture.PixelFormat() != pf8bit) std::abort();
  if (int64_t(picture.Width()) * picture.Height() > RewritePixels) return 0;
  const std::vector<uint8_t> written = EncodeJpeg(picture, 75);
  TExtBitmap again;
  DecodeJpegToGrey(written.data(), written.size(), again);
  if (again.Width() != picture.Width() || again.Height() != picture.Height()) std::abort();
  return 0;
}
