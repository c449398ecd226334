#pragma once

// Small builders for the picture tests: BMP files laid out field by field,
// and pictures with recognisable pixels.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "picture/BMPExtImage.h"

namespace picturetest {

// A BMP file written field by field, so that tests can set each header field
// to what a foreign or broken writer would put there.
struct TBmpSpec {
  int32_t Width = 0;
  int32_t Height = 0;  // negative: rows stored top-down
  uint16_t BitCount = 8;
  uint32_t Compression = 0;
  uint32_t ColorsUsed = 0;
  uint32_t ColorsImportant = 0;
  std::vector<TPaletteEntry> Table;  // entries actually written
  std::vector<uint32_t> Masks;       // written after the 40-byte header when not empty
  int64_t OffBits = -1;              // -1: right after the table
  // Rows as stored in the file, first stored row first, each unpadded.
  std::vector<std::vector<uint8_t>> StoredRows;
};

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> BuildBmp(const TBmpSpec& s) {
  std::vector<uint8_t> table;
  for (const auto& e : s.Table) {
    table.push_back(e.Blue);
    table.push_back(e.Green);
    table.push_back(e.Red);
    table.push_back(0);
  }
  const uint32_t headers = 14 + 40 + uint32_t(s.Masks.size() * 4);
  const uint32_t offBits = s.OffBits < 0 ? headers + uint32_t(table.size()) : uint32_t(s.OffBits);
  std::vector<uint8_t> out;
  Put16(out, 0x4D42);
  Put32(out, 0);  // file size: readers do not rely on it
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, uint32_t(s.Width));
  Put32(out, uint32_t(s.Height));
  Put16(out, 1);
  Put16(out, s.BitCount);
  Put32(out, s.Compression);
  Put32(out, 0);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, s.ColorsUsed);
  Put32(out, s.ColorsImportant);
  for (uint32_t m : s.Masks) Put32(out, m);
  out.insert(out.end(), table.begin(), table.end());
  out.resize(std::max<size_t>(out.size(), offBits), 0);
  for (const auto& row : s.StoredRows) {
    out.insert(out.end(), row.begin(), row.end());
    while ((out.size() - offBits) % 4 != 0) out.push_back(0);
  }
  return out;
}

// Entry i = (i, 255 - i, i / 2): every entry distinct and not a grey ramp.
inline std::vector<TPaletteEntry> DistinctPalette(int count) {
  std::vector<TPaletteEntry> p;
  for (int i = 0; i < count; ++i)
    p.push_back(TPaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  return p;
}

// Pixel (x, y) = (x * 7 + y * 31 + seed) mod 256 in every byte of the pixel,
// plus the byte index, so that rows, columns and channels all differ.
inline TExtBitmap PatternPicture(int width, int height, TPixelFormat format, int seed = 0) {
  TExtBitmap picture;
  picture.SetPixelFormat(format);
  picture.SetSize(width, height);
  const int bpp = picture.BytesPerPixel();
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bpp; ++c) row[x * bpp + c] = uint8_t(x * 7 + y * 31 + seed + c * 85);
  }
  return picture;
}

inline bool SamePixels(const TExtBitmap& a, const TExtBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.RowBytes())) != 0) return false;
  return true;
}

inline std::vector<uint8_t> ReadBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  std::ofstream out(fileName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace picturetest
