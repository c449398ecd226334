#pragma once

// TExtBitmap: the picture of the whole system. Greyscale pictures are 8 bits
// per pixel with a 256-entry grey ramp palette, so a pixel byte is its grey
// level (0 black .. 255 white); the false-colour picture and the colour maps
// are 24 bits per pixel.
//
// Memory layout: rows are stored top row first and packed without padding;
// row y starts at Bits() + y * RowBytes() and ScanLine(y) points at it. An
// 8-bit pixel is one byte (a palette index); a 24-bit pixel is three bytes in
// the order blue, green, red (the order of BMP files).

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "picture/PictureErrors.h"

struct IplImage;

enum TPixelFormat { pf8bit, pf24bit };

struct TPaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

// Picture files beyond this many pixels are refused before anything is
// allocated: 100 million is some 25 times the largest picture a pass gives.
constexpr int64_t MaxPicturePixels = 100'000'000;

// The sizes of picture file the readers take: any shape up to MaxPixels,
// and a strip no wider than StripWidth up to StripRows tall.
struct TPictureSizeLimit {
  int64_t MaxPixels = 0;
  int64_t StripWidth = 0;
  int64_t StripRows = 0;

  bool Accepts(int64_t width, int64_t height) const {
    return width * height <= MaxPixels || (width <= StripWidth && height <= StripRows);
  }
  // "its size of W x H pixels is beyond the limit of ..." for a refused size.
  std::string Refusal(int64_t width, int64_t height) const;
};

// Every picture the program writes reads back: the widest finished picture
// (NOAA's 2080 words) as tall as twelve hours at four lines a second make it.
constexpr TPictureSizeLimit PictureSizeLimit{MaxPicturePixels, 2080, 12 * 3600 * 4};

// The grey level nearest to a colour on the grey ramp (the mean of the three
// components, rounded): what drawing a colour onto a grey picture gives.
inline uint8_t NearestGrey(int red, int green, int blue) {
  return uint8_t((red + green + blue + 1) / 3);
}

class TExtBitmap {
public:
  // An empty 8-bit picture with the grey ramp palette, not modified.
  TExtBitmap();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  int BytesPerPixel() const { return FPixelFormat == pf8bit ? 1 : 3; }
  int RowBytes() const { return FWidth * BytesPerPixel(); }

  // Keeps the pixels of the part both sizes share (the top-left corner); new
  // pixels are 0. Negative sizes, or more than 2^31 bytes of pixels, raise
  // EInvalidGraphicOperation.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, FHeight); }
  void SetHeight(int height) { SetSize(FWidth, height); }

  // Converts the pixels: 8 to 24 bits through the palette; 24 to 8 bits to
  // the nearest grey level, with the grey ramp palette.
  void SetPixelFormat(TPixelFormat format);

  // Row y, 0 the top row; y outside 0 .. Height - 1 raises EInvalidGraphicOperation.
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  uint8_t* Bits() { return FPixels.data(); }
  const uint8_t* Bits() const { return FPixels.data(); }

  // Palette of an 8-bit picture: 1 .. 256 entries (fewer when a file declared
  // fewer); pixels at or beyond the count show black. A 24-bit picture has
  // none (count 0).
  int PaletteCount() const { return FPaletteCount; }
  const TPaletteEntry& PaletteEntry(int index) const { return FPalette[size_t(index) & 255]; }
  // 1 .. 256 entries; raises EInvalidGraphicOperation otherwise or on a 24-bit picture.
  void SetPalette(std::span<const TPaletteEntry> entries);
  // True when the palette is the full 256-entry grey ramp (entry i = i, i, i).
  bool HasGreyPalette() const;

  // Set by every operation that changes the picture; the owner clears it
  // once it has shown or saved the change.
  bool Modified() const { return FModified; }
  void SetModified(bool modified) { FModified = modified; }

  void Assign(const TExtBitmap& source) { *this = source; }

  // Gives an 8-bit picture the 256-entry grey ramp, marking it modified, unless
  // it already has it. A 24-bit picture is left alone.
  void SetGreyPalette();
  // An empty 8-bit picture with the grey ramp: how greyscale pictures start.
  void ResetGrey();

  // A new single-channel 8-bit image with the picture's pixels, owned by the
  // caller (iplDeallocate with IPL_IMAGE_ALL); null when the picture is empty.
  // A 24-bit picture raises "Error: MakeIPL called without 8-bit pixels.".
  IplImage* MakeIPL() const;
  // Takes the size and pixels of a single-channel 8-bit image (its whole
  // area; the region of interest is ignored); the picture becomes 8-bit,
  // keeping its palette. Null does nothing; another depth raises
  // EInvalidGraphicOperation.
  void LoadFromIPL(const IplImage* image);

  // Turns an 8-bit picture by 180 degrees in place (raises
  // EInvalidGraphicOperation on a 24-bit picture).
  void Rotate180();

  // BMP files (see BmpFormat.h for what is read). The stream is read from its
  // current position to its end. Errors raise EPictureError and leave the
  // picture as it was.
  void LoadFromStream(std::istream& stream);
  void LoadFromFile(const std::string& fileName);
  // BMP file bytes: 8-bit pictures with their palette, 24-bit without.
  std::vector<uint8_t> SaveToMemory() const;
  // Written to a temporary file beside the target and renamed over it, so a
  // failed write leaves no partial file; failures raise EPictureError naming the file.
  void SaveToFile(const std::string& fileName) const;

private:
  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pf8bit;
  int FPaletteCount = 0;
  std::array<TPaletteEntry, 256> FPalette{};
  std::vector<uint8_t> FPixels;  // Height rows of RowBytes bytes, top row first
  bool FModified = false;
};

// Rearranges a reloaded picture of a "Quorum" receiving system into this
// system's own layout: each row rotated left by width * 36 / 2080 + width / 2
// pixels (the two halves of an APT line exchanged and moved by 36/2080 of the
// width), then the picture turned by 180 degrees. Pictures that are empty or
// not 8-bit are left unchanged.
void ConvertQuorumPicture(TExtBitmap& picture);
