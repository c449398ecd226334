// Arbitrary bytes into the PNG reader: it must refuse them with EPictureError
// or produce an image whose rows it filled, never read outside the data. An
// accepted image is drawn onto an 8-bit and a 24-bit canvas, which covers
// every pixel layout the read transformations give.

#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "picture/BMPExtImage.h"
#include "picture/PngImage.h"

// A 1-bit palette picture expands 32-fold to RGBA: the full limit would let
// 64 KiB inputs ask for hundreds of megabytes, beyond the fuzzer's memory cap.
constexpr int64_t FuzzMaxPixels = int64_t(1) << 22;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<TPngImage> image;
  try {
    image = DecodePng(data, size, TPictureSizeLimit{FuzzMaxPixels, 0, 0});
  } catch (const EPictureError&) {
    return 0;
  }
  if (image->Width <= 0 || image->Height <= 0 ||
      image->Pixels.size() != size_t(image->Width) * size_t(image->Height) *
                                  size_t(image->BytesPerPixel))
    std::abort();
  // Small canvases keep each run fast; the draw clips the rest.
  for (TPixelFormat format : {pf8bit, pf24bit}) {
    TExtBitmap canvas;
    canvas.SetPixelFormat(format);
    canvas.SetSize(std::min(image->Width, 64), std::min(image->Height, 64));
    TPngGraphic(image).Draw(canvas, format == pf8bit ? 0 : -3, format == pf8bit ? 0 : 5);
  }
  return 0;
}
