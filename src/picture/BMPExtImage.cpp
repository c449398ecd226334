/*
 * Keeps a picture as one buffer of packed rows, top row first, either 8-bit palette indices or
 * 24-bit blue-green-red, and resizes, converts, turns, loads and saves it. Size, format, palette
 * and buffer describe each other, so the methods here change them together and set the modified
 * flag. Pixel access goes through ScanLine, whose pointers stop being valid once the buffer is
 * replaced by a new size or format. Methods that make sense for one byte per pixel throw on a
 * 24-bit picture.
 */
#include "picture/BMPExtImage.h"

#include <algorithm>
#include <cstring>
#include <istream>

#include "picture/BmpFormat.h"
#include "picture/PictureFileIO.h"
#include "vendor/ipl/ipl.h"

namespace {

// Keeps every row offset within a signed 32-bit byte count, as ScanLine
// arithmetic and the image library's widthStep assume.
constexpr int64_t MaxPictureBytes = int64_t(1) << 31;

std::array<TPaletteEntry, 256> GreyRamp() {
  std::array<TPaletteEntry, 256> ramp{};
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = TPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i)};
  return ramp;
}

// Built once on first use, then copied or compared against.
const std::array<TPaletteEntry, 256>& GreyRampPalette() {
  static const std::array<TPaletteEntry, 256> ramp = GreyRamp();
  return ramp;
}

}  // namespace

// Words the refusal and nothing more; the size is not tested here.
std::string TPictureSizeLimit::Refusal(int64_t width, int64_t height) const {
  return "its size of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels is beyond the limit of " + std::to_string(MaxPixels) + " pixels (or " +
         std::to_string(StripWidth) + " wide and " + std::to_string(StripRows) + " rows)";
}

TExtBitmap::TExtBitmap() : FPaletteCount(256), FPalette(GreyRampPalette()) {}

// Keeps the top left part and fills new pixels with 0: from 4 x 3 to 6 x 2, rows 0 and 1 keep
// their 4 pixels and gain two zeros. A refused size throws before anything has changed.
void TExtBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0 ||
      int64_t(width) * int64_t(height) * BytesPerPixel() > MaxPictureBytes)
    throw EInvalidGraphicOperation("Invalid picture size " + std::to_string(width) + " x " +
                                   std::to_string(height));
  if (width == FWidth && height == FHeight) return;
  const size_t newRow = size_t(width) * size_t(BytesPerPixel());
  if (width == FWidth) {
    // With the width unchanged every row stays where it is, so the buffer is simply cut or
    // extended at the bottom.
    FPixels.resize(newRow * size_t(height), 0);
  } else {
    std::vector<uint8_t> pixels(newRow * size_t(height), 0);
    // RowBytes and ScanLine still describe the old picture here, which is why the size members are
    // updated last.
    const size_t keepRow = std::min(newRow, size_t(RowBytes()));
    const int keepRows = std::min(height, FHeight);
    if (keepRow > 0)
      for (int y = 0; y < keepRows; ++y)
        std::memcpy(pixels.data() + size_t(y) * newRow, ScanLine(y), keepRow);
    FPixels.swap(pixels);
  }
  FWidth = width;
  FHeight = height;
  FModified = true;
}

void TExtBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == FPixelFormat) return;
  const size_t pixels = size_t(FWidth) * size_t(FHeight);
  std::vector<uint8_t> converted(pixels * (format == pf8bit ? 1 : 3));
  if (format == pf24bit) {
    for (size_t i = 0; i < pixels; ++i) {
      // An 8-bit pixel is an index, so its colour comes from the palette, not from the value
      // itself.
      const TPaletteEntry& e = PaletteEntry(FPixels[i]);
      converted[3 * i] = e.Blue;
      converted[3 * i + 1] = e.Green;
      converted[3 * i + 2] = e.Red;
    }
    FPaletteCount = 0;
    FPalette = {};
  } else {
    for (size_t i = 0; i < pixels; ++i)
      converted[i] = NearestGrey(FPixels[3 * i + 2], FPixels[3 * i + 1], FPixels[3 * i]);
    FPaletteCount = 256;
    FPalette = GreyRampPalette();
  }
  FPixels.swap(converted);
  FPixelFormat = format;
  FModified = true;
}

uint8_t* TExtBitmap::ScanLine(int y) {
  // Casting const away is valid because this overload runs on a picture that is not const.
  return const_cast<uint8_t*>(static_cast<const TExtBitmap*>(this)->ScanLine(y));
}

const uint8_t* TExtBitmap::ScanLine(int y) const {
  // An empty picture has no valid row, so even index 0 throws.
  if (y < 0 || y >= FHeight)
    throw EInvalidGraphicOperation("Scan line index " + std::to_string(y) + " out of range 0 .. " +
                                   std::to_string(FHeight - 1));
  return FPixels.data() + size_t(y) * size_t(RowBytes());
}

void TExtBitmap::SetPalette(std::span<const TPaletteEntry> entries) {
  if (FPixelFormat != pf8bit)
    throw EInvalidGraphicOperation("A 24-bit picture has no palette");
  if (entries.empty() || entries.size() > 256)
    throw EInvalidGraphicOperation("A palette has 1 to 256 entries, not " +
                                   std::to_string(entries.size()));
  // Cleared first, so that a palette shorter than 256 leaves no old entries behind it.
  FPalette = {};
  std::copy(entries.begin(), entries.end(), FPalette.begin());
  FPaletteCount = int(entries.size());
  FModified = true;
}

bool TExtBitmap::HasGreyPalette() const {
  // Demands all 256 entries: a 16-entry grey palette does not count.
  return FPixelFormat == pf8bit && FPaletteCount == 256 && FPalette == GreyRampPalette();
}

// Replaces the palette without touching the pixels, so indices under another palette may change
// their look. A palette that is already grey leaves the modified flag alone.
void TExtBitmap::SetGreyPalette() {
  if (FPixelFormat != pf8bit || HasGreyPalette()) return;
  FPalette = GreyRampPalette();
  FPaletteCount = 256;
  FModified = true;
}

void TExtBitmap::ResetGrey() {
  SetPixelFormat(pf8bit);
  SetSize(0, 0);
  // Needed for a picture that was already 8-bit, whose palette the format call above leaves as it
  // was.
  SetGreyPalette();
}

// The caller owns the returned image and has to release it; an empty picture gives null.
IplImage* TExtBitmap::MakeIPL() const {
  if (FPixelFormat != pf8bit)
    throw EInvalidGraphicOperation("Error: MakeIPL called without 8-bit pixels.");
  if (Empty()) return nullptr;
  IplImage* image = iplCreateImageHeader(1, 0, IPL_DEPTH_8U, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL,
                                         IPL_ORIGIN_TL, IPL_ALIGN_QWORD, FWidth, FHeight, nullptr,
                                         nullptr, nullptr, nullptr);
  if (image == nullptr) throw EInvalidGraphicOperation("MakeIPL: the image could not be created");
  iplAllocateImage(image, 0, 0);
  if (image->imageData == nullptr) {
    // Header and pixels are allocated separately, so the header must be released when the pixels
    // fail.
    iplDeallocate(image, IPL_IMAGE_ALL);
    throw EInvalidGraphicOperation("MakeIPL: the image could not be created");
  }
  // Copied row by row because the image's rows are padded to 8 bytes: a width of 909 has a
  // widthStep of 912, while the rows here are packed.
  for (int y = 0; y < FHeight; ++y)
    std::memcpy(image->imageData + size_t(y) * size_t(image->widthStep), ScanLine(y),
                size_t(FWidth));
  return image;
}

// A null image leaves the picture as it is. A picture that is already 8-bit keeps its palette, so
// the new pixels are shown through it.
void TExtBitmap::LoadFromIPL(const IplImage* image) {
  if (image == nullptr) return;
  if (image->depth != IPL_DEPTH_8U || image->nChannels != 1)
    throw EInvalidGraphicOperation("LoadFromIPL needs a single-channel 8-bit image");
  if (FPixelFormat != pf8bit) SetPixelFormat(pf8bit);
  SetSize(image->width, image->height);
  for (int y = 0; y < FHeight && FWidth > 0; ++y)
    std::memcpy(ScanLine(y), image->imageData + size_t(y) * size_t(image->widthStep),
                size_t(FWidth));
  // Set here because SetSize returns early, without setting it, when the size stays the same.
  FModified = true;
}

void TExtBitmap::Rotate180() {
  if (FPixelFormat != pf8bit)
    throw EInvalidGraphicOperation("Error: Rotate180 called without 8-bit pixels.");
  // Rows are packed, so pixel (x, y) sits at y * w + x and the turned
  // picture is the whole buffer reversed.
  std::reverse(FPixels.begin(), FPixels.end());
  FModified = true;
}

void TExtBitmap::LoadFromStream(std::istream& stream) {
  const std::streamoff start = stream.tellg();
  std::vector<uint8_t> bytes;
  char chunk[65536];
  // The last read usually comes up short and fails the stream, yet gcount still holds its bytes;
  // the read after that gives 0 and ends the loop.
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
    if (bytes.size() + size_t(stream.gcount()) > MaxPictureFileBytes)
      throw EPictureError("Bitmap image is not valid: the stream is larger than " +
                          std::to_string(MaxPictureFileBytes) + " bytes");
    bytes.insert(bytes.end(), chunk, chunk + stream.gcount());
  }
  // The third argument tells whether the data began at the start of the stream, which LoadFromFile
  // can simply state as true.
  DecodeBmp(bytes.data(), bytes.size(), start == 0, *this);
}

void TExtBitmap::LoadFromFile(const std::string& fileName) {
  LoadPictureFile(fileName, "Cannot open file \"" + fileName + "\"",
                  "Error reading file \"" + fileName + "\"",
                  [this](const std::vector<uint8_t>& bytes) {
                    DecodeBmp(bytes.data(), bytes.size(), true, *this);
                  });
}

std::vector<uint8_t> TExtBitmap::SaveToMemory() const { return EncodeBmp(*this); }

void TExtBitmap::SaveToFile(const std::string& fileName) const {
  // Encoded completely before writing, so a failure to encode leaves an existing file untouched.
  const std::vector<uint8_t> bytes = EncodeBmp(*this);
  WriteWholeFile(fileName, bytes.data(), bytes.size());
}

void ConvertQuorumPicture(TExtBitmap& picture) {
  const int w = picture.Width();
  // Tested first because a width of 0 would divide by zero below and Rotate180 throws on 24-bit
  // pixels.
  if (w <= 0 || picture.Height() <= 0 || picture.PixelFormat() != pf8bit) return;
  const int64_t shift = (int64_t(w) * 36) / 2080 + w / 2;  // 1076 for a 2080-pixel row
  const int s = int(shift % w);
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* row = picture.ScanLine(y);
    // Rotates the row to the left: in a 2080-pixel row, pixel 1076 moves to column 0.
    std::rotate(row, row + s, row + w);
  }
  // Has to follow the row shift: turning first would reverse the shift's direction and leave a
  // 2080-pixel row 72 pixels off.
  picture.Rotate180();
}
