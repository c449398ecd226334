/*
 * Turns BMP file bytes into a picture and a picture back into BMP bytes. On reading, the headers
 * are first checked and reduced to a layout record, then the extent of the pixels is checked
 * against the data, and after that rows are unpacked into a local picture that is moved to the
 * caller at the end. A refusal is an exception thrown before that move, so the caller's picture
 * stays as it was. The palette and row helpers do no range checks and depend on those earlier
 * steps. Writing yields a single form: 40-byte header, uncompressed, bottom-up rows.
 */
#include "picture/BmpFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "picture/BMPExtImage.h"

namespace {

constexpr uint32_t FileHeaderBytes = 14;
constexpr uint32_t InfoHeaderBytes = 40;
constexpr uint32_t CoreHeaderBytes = 12;
constexpr uint16_t BmSignature = 0x4D42;  // "BM" little-endian

enum : uint32_t { biRGB = 0, biRLE8 = 1, biRLE4 = 2, biBitFields = 3, biJPEG = 4, biPNG = 5 };

[[noreturn]] void Invalid(const std::string& reason) {
  throw EPictureError("Bitmap image is not valid: " + reason);
}

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

// Overwrites bytes in place: out must already reach past the field.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// One colour component of a bit-field pixel, scaled to 0 .. 255.
struct TChannelMask {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;  // the field's largest value

  // Shifts the mask down to bit 0 and accepts it if the result is a run of ones, since adding 1
  // then clears all of them: 0x03E0 gives Shift 5 and Max 31, and 31 & 32 is 0. A mask of 5 fails,
  // as 5 & 6 is 4.
  static TChannelMask From(uint32_t mask) {
    TChannelMask m;
    m.Mask = mask;
    // An absent channel keeps Max 0, which Extract turns into 0. Going on would shift by 32, which
    // is undefined.
    if (mask == 0) return m;
    m.Shift = std::countr_zero(mask);
    m.Max = mask >> m.Shift;
    if ((m.Max & (m.Max + 1)) != 0) Invalid("its colour masks are not contiguous bit fields");
    return m;
  }
  uint8_t Extract(uint32_t pixel) const {
    if (Max == 0) return 0;
    uint64_t v = (pixel & Mask) >> Shift;
    // Half of Max is added to round to nearest: 16 in a 5-bit field gives (4080 + 15) / 31 = 132.
    // The 64-bit v keeps the product from overflowing for wide fields.
    return uint8_t((v * 255 + Max / 2) / Max);
  }
};

// What the decoding steps need from the headers. PaletteStart and PixelOffset count from the first
// byte of the data; PaletteCount is the number of entries to load, which can be less than the
// table occupies.
struct TBmpLayout {
  int32_t Width = 0;
  int32_t Height = 0;  // rows, positive
  bool TopDown = false;
  int BitCount = 0;
  uint32_t Compression = biRGB;
  int PaletteCount = 0;
  size_t PaletteStart = 0;
  int PaletteEntryBytes = 4;
  size_t PixelOffset = 0;
  TChannelMask Red, Green, Blue;
};

TBmpLayout ReadLayout(const uint8_t* data, size_t size, bool atStreamStart) {
  TBmpLayout l;
  // These 26 bytes cover every field read before the header kind is known, and all of the 12-byte
  // header.
  if (size < FileHeaderBytes + CoreHeaderBytes) Invalid("the file is too short for its headers");
  if (U16(data) != BmSignature) Invalid("the file does not start with \"BM\"");
  const uint32_t offBits = U32(data + 10);
  const uint32_t headerBytes = U32(data + 14);
  const uint8_t* info = data + FileHeaderBytes;
  uint32_t colorsUsed = 0;
  uint32_t colorsImportant = 0;
  size_t masksAt = 0;  // where the bit-field masks are, 0 without masks

  if (headerBytes == CoreHeaderBytes) {
    l.Width = U16(info + 4);
    l.Height = U16(info + 6);
    l.BitCount = U16(info + 10);
    l.PaletteEntryBytes = 3;
  } else if (headerBytes >= InfoHeaderBytes) {
    // Subtracting from size, at least 26 here, avoids the wrap that adding 14 to a huge
    // headerBytes could cause.
    if (headerBytes > size - FileHeaderBytes) Invalid("the file is too short for its headers");
    l.Width = I32(info + 4);
    int32_t height = I32(info + 8);
    l.BitCount = U16(info + 14);
    l.Compression = U32(info + 16);
    colorsUsed = U32(info + 32);
    colorsImportant = U32(info + 36);
    if (l.Width < 0) Invalid("its width is negative");
    // This value has no positive counterpart in 32 bits, so the negation below would overflow.
    if (height == INT32_MIN) Invalid("its height is out of range");
    l.TopDown = height < 0;
    l.Height = height < 0 ? -height : height;
    // The masks sit at byte 54 in either case: just behind a 40-byte header, or inside a longer
    // one.
    if (l.Compression == biBitFields) masksAt = FileHeaderBytes + InfoHeaderBytes;
  } else {
    Invalid("its information header of " + std::to_string(headerBytes) +
            " bytes is of an unknown kind");
  }

  switch (l.Compression) {
    case biRGB:
      break;
    case biBitFields:
      if (l.BitCount != 16 && l.BitCount != 32)
        Invalid("bit-field masks need 16 or 32 bits per pixel");
      break;
    // No break is needed after these cases because Invalid does not return.
    case biRLE8:
    case biRLE4:
      Invalid("run-length compressed bitmaps are not supported");
    case biJPEG:
    case biPNG:
      Invalid("bitmaps holding JPEG or PNG data are not supported");
    default:
      Invalid("compression method " + std::to_string(l.Compression) + " is unknown");
  }
  switch (l.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      break;
    default:
      Invalid(std::to_string(l.BitCount) + " bits per pixel are not supported");
  }

  // The colour table follows the header (and the masks of a 40-byte header).
  l.PaletteStart = FileHeaderBytes + headerBytes;
  if (masksAt != 0 && headerBytes == InfoHeaderBytes) l.PaletteStart += 12;
  if (masksAt != 0) {
    if (masksAt + 12 > size) Invalid("the file is too short for its colour masks");
    l.Red = TChannelMask::From(U32(data + masksAt));
    l.Green = TChannelMask::From(U32(data + masksAt + 4));
    l.Blue = TChannelMask::From(U32(data + masksAt + 8));
  } else if (l.BitCount == 16) {
    // Without masks, 16-bit pixels are read as five bits per component, red highest, with the top
    // bit ignored.
    l.Red = TChannelMask::From(0x7C00);
    l.Green = TChannelMask::From(0x03E0);
    l.Blue = TChannelMask::From(0x001F);
  }

  size_t tableEntries = 0;  // entries the table occupies in the file
  if (l.BitCount <= 8) {
    if (l.PaletteStart >= size) Invalid("the file is too short for its colour table");
    const uint32_t full = 1u << l.BitCount;
    // Tells the number of colours declared from the number of entries stored. With 200 declared,
    // the palette gets 200 entries but the table counts as 256, ending at 54 + 1024 = 1078; an
    // offset of 854, just after 200 entries, is then raised to 1078.
    const bool declaredQuirk = atStreamStart && size > FileHeaderBytes + InfoHeaderBytes &&
                               headerBytes == InfoHeaderBytes && l.BitCount == 8 &&
                               colorsUsed == colorsImportant &&
                               (colorsUsed == 200 || colorsUsed == 224);
    l.PaletteCount = int(colorsUsed == 0 ? full : std::min(colorsUsed, full));
    tableEntries = declaredQuirk ? full : size_t(l.PaletteCount);
    const size_t tableEnd = l.PaletteStart + tableEntries * size_t(l.PaletteEntryBytes);
    l.PixelOffset = offBits;
    if (declaredQuirk || offBits == 0) l.PixelOffset = std::max<size_t>(offBits, tableEnd);
    // Also keeps the subtraction for room below from wrapping.
    if (l.PixelOffset < l.PaletteStart) Invalid("its pixel data offset lies inside its headers");
    // A table cut short by the pixel offset holds only the entries before it.
    size_t room = (std::min(l.PixelOffset, size) - l.PaletteStart) / size_t(l.PaletteEntryBytes);
    // With a 12-byte header the table starts at 26, so a pixel offset of 326 leaves room for 300 /
    // 3 = 100 entries, even if 256 were expected.
    l.PaletteCount = int(std::min(size_t(l.PaletteCount), room));
    if (l.PaletteCount == 0) Invalid("it has no colour table");
  } else {
    l.PixelOffset = offBits;
    size_t headersEnd = FileHeaderBytes + headerBytes;
    if (masksAt != 0) headersEnd = std::max(headersEnd, masksAt + 12);
    if (offBits == 0) l.PixelOffset = headersEnd;
    if (l.PixelOffset < headersEnd) Invalid("its pixel data offset lies inside its headers");
  }
  return l;
}

// Reads without checks: ReadLayout has already cut PaletteCount to the entries that lie within the
// data.
void ReadPalette(const uint8_t* data, const TBmpLayout& l, TExtBitmap& picture) {
  std::vector<TPaletteEntry> entries(size_t(l.PaletteCount));
  const uint8_t* p = data + l.PaletteStart;
  for (auto& e : entries) {
    e = TPaletteEntry{p[2], p[1], p[0]};  // stored blue, green, red (, reserved)
    p += l.PaletteEntryBytes;
  }
  picture.SetPalette(entries);
}

void DecodeIndexedRow(const uint8_t* src, int bits, int width, uint8_t* dst) {
  if (bits == 8) {
    std::memcpy(dst, src, size_t(width));
    return;
  }
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int x = 0; x < width; ++x) {
    // The leftmost pixel is in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
    int shift = 8 - bits * (x % perByte + 1);
    dst[x] = uint8_t((src[x / perByte] >> shift) & mask);
  }
}

void DecodeColourRow(const uint8_t* src, const TBmpLayout& l, int width, uint8_t* dst) {
  if (l.BitCount == 24) {
    std::memcpy(dst, src, size_t(width) * 3);
    return;
  }
  // The fourth byte of each pixel is dropped.
  if (l.BitCount == 32 && l.Compression == biRGB) {
    for (int x = 0; x < width; ++x, src += 4, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
    return;
  }
  // Left here are 16-bit pixels and 32-bit ones with masks, so the step is 2 or 4.
  const int step = l.BitCount / 8;
  for (int x = 0; x < width; ++x, src += step, dst += 3) {
    uint32_t pixel = step == 2 ? U16(src) : U32(src);
    dst[0] = l.Blue.Extract(pixel);
    dst[1] = l.Green.Extract(pixel);
    dst[2] = l.Red.Extract(pixel);
  }
}

}  // namespace

void DecodeBmp(const uint8_t* data, size_t size, bool atStreamStart, TExtBitmap& picture) {
  const TBmpLayout l = ReadLayout(data, size, atStreamStart);
  TExtBitmap result;
  if (l.BitCount <= 8) {
    ReadPalette(data, l, result);
  } else {
    // Set while the picture is still empty, so SetSize later allocates three bytes per pixel and
    // nothing needs converting.
    result.SetPixelFormat(pf24bit);
  }
  // Handled before the size arithmetic, where Height - 1 would turn into a huge unsigned number.
  // The result is 0 x 0 but keeps its palette or 24-bit format.
  if (l.Width == 0 || l.Height == 0) {
    picture = std::move(result);
    picture.SetModified(true);
    return;
  }
  if (!PictureSizeLimit.Accepts(l.Width, l.Height))
    Invalid(PictureSizeLimit.Refusal(l.Width, l.Height));

  const uint64_t rowBits = uint64_t(l.Width) * uint64_t(l.BitCount);
  // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 151 / 32 = 4 words, 16
  // bytes.
  const uint64_t stride = (rowBits + 31) / 32 * 4;
  // The last row may lack its padding: some writers leave it off.
  const uint64_t needed = stride * uint64_t(l.Height - 1) + (rowBits + 7) / 8;
  // The offset is tested first so that the subtraction cannot wrap.
  if (l.PixelOffset > size || needed > size - l.PixelOffset)
    Invalid("the file is truncated: its pixels need " + std::to_string(needed) +
            " bytes from offset " + std::to_string(l.PixelOffset) + ", the file holds " +
            std::to_string(size) + " bytes");

  result.SetSize(l.Width, l.Height);
  for (int32_t r = 0; r < l.Height; ++r) {
    const uint8_t* src = data + l.PixelOffset + stride * uint64_t(r);
    // In a bottom-up file the first stored row goes to the last scan line.
    uint8_t* dst = result.ScanLine(l.TopDown ? r : l.Height - 1 - r);
    if (l.BitCount <= 8)
      DecodeIndexedRow(src, l.BitCount, l.Width, dst);
    else
      DecodeColourRow(src, l, l.Width, dst);
  }
  picture = std::move(result);
  picture.SetModified(true);
}

std::vector<uint8_t> EncodeBmp(const TExtBitmap& picture) {
  const bool indexed = picture.PixelFormat() == pf8bit;
  const uint32_t paletteCount = indexed ? uint32_t(picture.PaletteCount()) : 0;
  const uint32_t bits = indexed ? 8 : 24;
  const uint64_t stride = (uint64_t(picture.Width()) * bits + 31) / 32 * 4;
  const uint64_t imageBytes = stride * uint64_t(picture.Height());
  const uint32_t offBits = FileHeaderBytes + InfoHeaderBytes + paletteCount * 4;
  // The file size and pixel offset are stored in 32-bit fields.
  if (offBits + imageBytes > UINT32_MAX)
    throw EInvalidGraphicOperation("Picture is too large for a BMP file");

  // Zero filling supplies the row padding, the reserved palette bytes and the header fields not
  // set below.
  std::vector<uint8_t> out(size_t(offBits + imageBytes), 0);
  PutU16(out, 0, BmSignature);
  PutU32(out, 2, uint32_t(out.size()));
  PutU32(out, 10, offBits);
  PutU32(out, 14, InfoHeaderBytes);
  PutU32(out, 18, uint32_t(picture.Width()));
  PutU32(out, 22, uint32_t(picture.Height()));  // positive: rows bottom-up
  PutU16(out, 26, 1);
  PutU16(out, 28, bits);
  PutU32(out, 30, biRGB);
  PutU32(out, 34, uint32_t(imageBytes));
  PutU32(out, 38, 2835);  // 72 dots per inch, in pixels per metre
  PutU32(out, 42, 2835);
  PutU32(out, 46, paletteCount);
  PutU32(out, 50, 0);  // all colours important: never the 200/224 pattern
  for (uint32_t i = 0; i < paletteCount; ++i) {
    const TPaletteEntry& e = picture.PaletteEntry(int(i));
    uint8_t* p = out.data() + FileHeaderBytes + InfoHeaderBytes + i * 4;
    p[0] = e.Blue;
    p[1] = e.Green;
    p[2] = e.Red;
  }
  const size_t rowBytes = size_t(picture.RowBytes());
  // A picture of zero width is written as headers and palette alone.
  if (rowBytes == 0) return out;
  for (int y = 0; y < picture.Height(); ++y)
    std::memcpy(out.data() + offBits + stride * uint64_t(picture.Height() - 1 - y),
                picture.ScanLine(y), rowBytes);
  return out;
}
