#include "picture/PngImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "picture/BMPExtImage.h"
#include "picture/PictureFileIO.h"
#include "picture/PngCommon.h"

namespace {

// Deflate cannot shrink data by more than 1032 : 1 (one 258-byte match in
// two one-bit codes), so a header declaring more raw bytes than that allows
// for the file's size is a truncated or forged file.
constexpr uint64_t MaxDeflateRatio = 1032;

// Largest expansion of a compressed text or profile chunk libpng may
// allocate; the system's own chunks are a few dozen bytes.
constexpr png_alloc_size_t MaxChunkBytes = 1 << 20;

// True when every chunk up to IEND lies within the data. libpng allocates a
// chunk's declared length before reading it (and only warns about lengths
// over its limit), so a forged length would ask for up to 2 GiB.
bool ChunksFitTheData(const uint8_t* data, size_t size) {
  size_t at = 8;  // after the signature
  while (size - at >= 12) {
    const uint32_t length = (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                            (uint32_t(data[at + 2]) << 8) | data[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + size_t(length);
  }
  return false;
}

// State shared with the libpng callbacks. Plain data only: libpng reports
// errors by longjmp, which must not cross anything with a destructor.
struct TPngReadContext {
  const uint8_t* Data;
  size_t Size;
  size_t Position;
  TPngError Error;
};

struct TPngHeader {
  uint32_t Width, Height;
  int BitDepth, ColourType;
  size_t SourceRowBytes;  // before the transformations
  size_t RowBytes;        // after them
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* ctx = static_cast<TPngReadContext*>(png_get_io_ptr(png));
  if (length > ctx->Size - ctx->Position) png_error(png, "the file ends early");
  std::memcpy(out, ctx->Data + ctx->Position, length);
  ctx->Position += length;
}

// Reads the header and sets up the transformations; false on a libpng error.
bool ReadPngHeader(png_structp png, png_infop info, TPngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  header->SourceRowBytes = png_get_rowbytes(png, info);

  png_set_invert_alpha(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE && bitDepth <= 8) png_set_expand(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
  if (bitDepth < 8) png_set_packing(png);
  if (bitDepth == 16) png_set_swap(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  header->Width = width;
  header->Height = height;
  header->BitDepth = bitDepth;
  header->ColourType = colourType;
  header->RowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

[[noreturn]] void ReadError(const std::string& detail) {
  throw EPictureError("Error Reading File!", {}, detail);
}

// One pixel of the image as red, green, blue and inverted alpha (0 opaque).
struct TPngSample {
  int Red, Green, Blue, Alpha;
};

TPngSample SampleAt(const TPngImage& image, const uint8_t* p) {
  const int step = image.BitDepth == 16 ? 2 : 1;
  const int lead = step - 1;  // the high byte of a little-endian 16-bit sample
  const int channels = image.BytesPerPixel / step;
  auto s = [&](int c) { return int(p[c * step + lead]); };
  switch (channels) {
    case 1: return {s(0), s(0), s(0), 0};
    case 2: return {s(0), s(0), s(0), s(1)};
    case 3: return {s(0), s(1), s(2), 0};
    default: return {s(0), s(1), s(2), s(3)};
  }
}

int Blend(int alpha, int background, int colour) {
  return (alpha * background + (255 - alpha) * colour) / 255;
}

int NearestPaletteIndex(const TExtBitmap& canvas, int red, int green, int blue) {
  int best = 0;
  int bestDistance = INT32_MAX;
  for (int i = 0; i < canvas.PaletteCount(); ++i) {
    const TPaletteEntry& e = canvas.PaletteEntry(i);
    int dr = e.Red - red, dg = e.Green - green, db = e.Blue - blue;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace

std::shared_ptr<TPngImage> DecodePng(const uint8_t* data, size_t size,
                                     const TPictureSizeLimit& limit) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) ReadError("not a PNG file");
  if (!ChunksFitTheData(data, size)) ReadError("the file is truncated: a chunk ends beyond it");
  TPngReadContext ctx{data, size, 0, {}};
  TPngStructs structs(TPngStructs::pdRead, &ctx.Error);
  if (!structs.Ok()) ReadError("libpng could not be initialised");
  png_set_read_fn(structs.Png(), &ctx, ReadFromMemory);
  png_set_chunk_malloc_max(structs.Png(), MaxChunkBytes);
  TPngHeader header{};
  if (!ReadPngHeader(structs.Png(), structs.Info(), &header)) ReadError(ctx.Error.Message);

  if (!limit.Accepts(header.Width, header.Height))
    ReadError(limit.Refusal(header.Width, header.Height));
  if (uint64_t(header.SourceRowBytes) * header.Height > MaxDeflateRatio * size)
    ReadError("its declared size of " + std::to_string(header.Width) + " x " +
              std::to_string(header.Height) + " pixels is more than the file can hold");
  if (header.Width == 0 || header.RowBytes % header.Width != 0)
    ReadError("unexpected row layout after the transformations");

  auto image = std::make_shared<TPngImage>();
  image->Width = int32_t(header.Width);
  image->Height = int32_t(header.Height);
  image->BitDepth = header.BitDepth;
  image->ColourType = header.ColourType;
  image->BytesPerPixel = int32_t(header.RowBytes / header.Width);
  image->Pixels.resize(header.RowBytes * header.Height);
  std::vector<png_bytep> rows(header.Height);
  for (uint32_t y = 0; y < header.Height; ++y)
    rows[y] = image->Pixels.data() + size_t(y) * header.RowBytes;
  if (!ReadPngRows(structs.Png(), structs.Info(), rows.data())) ReadError(ctx.Error.Message);
  return image;
}

void TPngGraphic::LoadFromFile(const std::string& fileName) {
  LoadPictureFile(fileName, "Error Opening File " + fileName + "!", "Error Reading File!",
                  [this](const std::vector<uint8_t>& bytes) {
                    FImage = DecodePng(bytes.data(), bytes.size());
                  });
}

void TPngGraphic::Draw(TExtBitmap& canvas, int x, int y) const {
  if (!FImage) return;
  const TPngImage& image = *FImage;
  const int x0 = std::max(0, x), x1 = std::min(canvas.Width(), x + image.Width);
  const int y0 = std::max(0, y), y1 = std::min(canvas.Height(), y + image.Height);
  if (x0 >= x1 || y0 >= y1) return;
  const bool indexed = canvas.PixelFormat() == pf8bit;
  const bool grey = canvas.HasGreyPalette();
  const bool plainGrey = grey && image.BytesPerPixel == 1;
  for (int cy = y0; cy < y1; ++cy) {
    const uint8_t* src = image.Row(cy - y) + size_t(x0 - x) * size_t(image.BytesPerPixel);
    uint8_t* dst = canvas.ScanLine(cy) + size_t(x0) * size_t(canvas.BytesPerPixel());
    if (plainGrey) {
      std::memcpy(dst, src, size_t(x1 - x0));
      continue;
    }
    for (int cx = x0; cx < x1; ++cx, src += image.BytesPerPixel) {
      TPngSample s = SampleAt(image, src);
      int bgRed, bgGreen, bgBlue;
      if (indexed) {
        const TPaletteEntry& e = canvas.PaletteEntry(*dst);
        bgRed = e.Red, bgGreen = e.Green, bgBlue = e.Blue;
      } else {
        bgBlue = dst[0], bgGreen = dst[1], bgRed = dst[2];
      }
      const int red = Blend(s.Alpha, bgRed, s.Red);
      const int green = Blend(s.Alpha, bgGreen, s.Green);
      const int blue = Blend(s.Alpha, bgBlue, s.Blue);
      if (indexed) {
        *dst++ = grey ? NearestGrey(red, green, blue)
                      : uint8_t(NearestPaletteIndex(canvas, red, green, blue));
      } else {
        *dst++ = uint8_t(blue);
        *dst++ = uint8_t(green);
        *dst++ = uint8_t(red);
      }
    }
  }
  canvas.SetModified(true);
}
