#pragma once

// Reading PNG files (through libpng) for the picture path, and drawing the
// decoded pixels onto a picture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/BMPExtImage.h"
#include "picture/PictureErrors.h"

// The decoded pixels after the read transformations: palette pictures
// expanded to RGB, grey below 8 bits expanded to 8 bits, a transparency
// chunk expanded to an alpha channel, alpha inverted (0 opaque, 255
// transparent), 16-bit samples in little-endian byte order.
struct TPngImage {
  int32_t BitDepth = 0;       // bits per channel: 8 or 16
  int32_t BytesPerPixel = 0;  // 1 grey, 2 grey+alpha or 16-bit grey, 3 RGB, 4 RGBA, 6, 8
  int32_t ColourType = 0;     // PNG colour type after the transformations
  int32_t Height = 0;
  int32_t Width = 0;
  std::vector<uint8_t> Pixels;  // Height x Width x BytesPerPixel, top row first, packed

  const uint8_t* Row(int y) const {
    return Pixels.data() + size_t(y) * size_t(Width) * size_t(BytesPerPixel);
  }
};

// Decodes PNG file bytes. Malformed, truncated or oversized data (beyond
// limit, or more pixels than the compressed data can hold) raise
// EPictureError "Error Reading File!" with libpng's reason in Detail().
std::shared_ptr<TPngImage> DecodePng(const uint8_t* data, size_t size,
                                     const TPictureSizeLimit& limit = PictureSizeLimit);

// A loaded PNG file; copies share one decoded image.
class TPngGraphic {
public:
  explicit TPngGraphic(std::shared_ptr<const TPngImage> image = {}) : FImage(std::move(image)) {}

  // Raises "Error Opening File " + fileName + "!" when the file cannot be
  // read, "Error Reading File!" when it is not a readable PNG; the graphic
  // keeps its previous image then.
  void LoadFromFile(const std::string& fileName);

  // Draws the image at its natural size with its top-left corner at (x, y) of
  // the canvas, clipped to it. Transparent pixels keep the canvas's colour,
  // partly transparent ones are blended; an 8-bit canvas receives the nearest
  // grey level. Nothing happens when there is no image.
  void Draw(TExtBitmap& canvas, int x, int y) const;

  int GetWidth() const { return FImage ? FImage->Width : 0; }
  int GetHeight() const { return FImage ? FImage->Height : 0; }
  bool GetEmpty() const { return !FImage; }
  const TPngImage* Image() const { return FImage.get(); }
  void Assign(const TPngGraphic& source) { FImage = source.FImage; }

private:
  std::shared_ptr<const TPngImage> FImage;
};
