/*
 * Encodes 8-bit grey and 24-bit colour pictures as PNG in memory, then writes the finished bytes
 * in one go. EncodePng prepares rows and texts and owns the output buffer, WritePng drives libpng,
 * and WriteToMemory collects what libpng emits. A libpng error jumps back into WritePng, which
 * returns false, and only then does EncodePng throw, so no exception passes through libpng.
 */
#include "picture/PngOutput.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "picture/BMPExtImage.h"
#include "picture/PictureFileIO.h"
#include "picture/PngCommon.h"

const char* const PngSoftwareText = "Quillmoor's PngOutput, https://www.quillmoor.example/";

namespace {

// Level 4 of zlib's 0 .. 9: most of level 9's size at a fraction of its time.
constexpr int PngCompressionLevel = 4;

// Growing output buffer for the libpng write callback. Plain data: libpng
// reports errors by longjmp, which must not cross anything with a destructor.
struct TPngWriteBuffer {
  uint8_t* Data;
  size_t Size;
  size_t Capacity;
  TPngError Error;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<TPngWriteBuffer*>(png_get_io_ptr(png));
  // Size never exceeds Capacity, so the subtraction cannot wrap.
  if (length > out->Capacity - out->Size) {
    // Doubles until the new bytes fit: with Size 60000, Capacity 65536 and length 80000, 131072
    // leaves only 71072 free, so the buffer grows to 262144.
    size_t capacity = out->Capacity ? out->Capacity : 65536;
    while (capacity - out->Size < length) capacity *= 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(out->Data, capacity));
    // png_error does not return. A failed realloc keeps the old block, which out->Data still
    // points to, so EncodePng can free it.
    if (grown == nullptr) png_error(png, "out of memory");
    out->Data = grown;
    out->Capacity = capacity;
  }
  std::memcpy(out->Data + out->Size, data, length);
  out->Size += length;
}

// Given to libpng because a null flush callback would select its default, which treats the I/O
// pointer as a FILE.
void FlushNothing(png_structp) {}

struct TPngWriteJob {
  png_uint_32 Width, Height;
  bool Colour;  // 24-bit rows in blue, green, red order; else grey
  png_bytepp Rows;
  png_textp Texts;
  int TextCount;
};

bool WritePng(png_structp png, png_infop info, const TPngWriteJob* job) {
  // Errors in the calls below come back here as a second, nonzero return. The jump skips
  // destructors, so this function must hold plain data only.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, job->Width, job->Height, 8,
               job->Colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job->Colour) png_set_bgr(png);
  png_set_compression_level(png, PngCompressionLevel);
  // Must come before png_write_info, which writes the text chunks set so far ahead of the pixels.
  png_set_text(png, info, job->Texts, job->TextCount);
  png_write_info(png, info);
  png_write_image(png, job->Rows);
  png_write_end(png, info);
  return true;
}

// The chunk only borrows key and text, so both must outlive the png_set_text call that copies
// them.
png_text UncompressedText(const char* key, const std::string& text) {
  png_text chunk{};
  chunk.compression = PNG_TEXT_COMPRESSION_NONE;
  chunk.key = const_cast<char*>(key);  // libpng copies and never modifies them
  chunk.text = const_cast<char*>(text.c_str());
  chunk.text_length = text.size();
  return chunk;
}

}  // namespace

namespace {

std::vector<uint8_t> EncodePng(const TExtBitmap& picture, const std::string& source) {
  std::vector<png_bytep> rows(size_t(picture.Height()));
  for (int y = 0; y < picture.Height(); ++y)
    rows[size_t(y)] = const_cast<png_bytep>(picture.ScanLine(y));  // libpng only reads them
  // A named string, since a temporary passed to UncompressedText would be gone before WritePng
  // uses its characters.
  const std::string software = PngSoftwareText;
  png_text texts[2] = {UncompressedText("Software", software), UncompressedText("Source", source)};

  TPngWriteBuffer out{nullptr, 0, 0, {}};
  bool ok = false;
  {
    // The inner block destroys the libpng structures while out, which holds their error record,
    // still exists.
    TPngStructs structs(TPngStructs::pdWrite, &out.Error);
    if (structs.Ok()) {
      png_set_write_fn(structs.Png(), &out, WriteToMemory, FlushNothing);
      TPngWriteJob job{png_uint_32(picture.Width()), png_uint_32(picture.Height()),
                       picture.PixelFormat() == pf24bit, rows.data(), texts,
                       source.empty() ? 1 : 2};
      ok = WritePng(structs.Png(), structs.Info(), &job);
    } else {
      std::snprintf(out.Error.Message, sizeof out.Error.Message, "libpng could not be initialised");
    }
  }
  std::vector<uint8_t> bytes;
  if (ok) bytes.assign(out.Data, out.Data + out.Size);
  // Data is still null if libpng failed before its first write, which free accepts; the message
  // lies in out itself and outlives the buffer.
  std::free(out.Data);
  if (!ok) throw EPictureError("Error Writing PNG File!", {}, out.Error.Message);
  return bytes;
}

}  // namespace

std::vector<uint8_t> EncodeGreyPng(const TExtBitmap& picture, const std::string& source) {
  if (picture.PixelFormat() != pf8bit)
    throw EPictureError("Can only save an 8-bit bitmap to a PNG file");
  return EncodePng(picture, source);
}

std::vector<uint8_t> EncodeColourPng(const TExtBitmap& picture, const std::string& source) {
  if (picture.PixelFormat() != pf24bit)
    throw EPictureError("Can only save a 24-bit bitmap to a colour PNG file");
  return EncodePng(picture, source);
}

void SaveChannelPng(const std::string& fileName, const TExtBitmap& picture) {
  std::vector<uint8_t> bytes;
  try {
    // Formats other than these two also go to EncodeGreyPng, which refuses them. The encoders do
    // not know the file, so the catch below adds its name.
    bytes = picture.PixelFormat() == pf24bit ? EncodeColourPng(picture, {}) : EncodeGreyPng(picture, {});
  } catch (const EPictureError& e) {
    throw EPictureError(e.what(), fileName, e.Detail());
  }
  WriteWholeFile(fileName, bytes.data(), bytes.size());
}

void SavePng(const std::string& fileName, const std::string& source, const TExtBitmap& picture) {
  // Unlike SaveChannelPng, this takes no 24-bit pictures.
  if (picture.PixelFormat() != pf8bit)
    throw EPictureError("Can only save an 8-bit bitmap to a PNG file", fileName);
  std::vector<uint8_t> bytes;
  try {
    bytes = EncodeGreyPng(picture, source);
  } catch (const EPictureError& e) {
    throw EPictureError(e.what(), fileName, e.Detail());
  }
  WriteWholeFile(fileName, bytes.data(), bytes.size());
}
