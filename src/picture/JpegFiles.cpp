#include "picture/JpegFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "picture/BMPExtImage.h"
#include "picture/PictureFileIO.h"

static_assert(MaxJpegSide == JPEG_MAX_DIMENSION);

bool FitsJpeg(const TExtBitmap& picture) {
  return picture.Width() <= MaxJpegSide && picture.Height() <= MaxJpegSide;
}

// libjpeg reports fatal errors through error_exit, which must not return. It
// longjmps back into the small wrapper functions below, which hold nothing
// with a destructor; they return false and the C++ callers raise the
// exception once the jump is done.

namespace {

struct TJpegErrorManager {
  jpeg_error_mgr Base;  // first, so that cinfo->err points at the whole
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  bool DataMissing;  // a warning that part of the picture is not in the data
};

void JumpOnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Warnings are silent, except the two that mean the data ends before the
// picture does: libjpeg would fill the rest with grey and report success.
void NoteWarning(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && !err->DataMissing) {
    err->DataMissing = true;
    (*cinfo->err->format_message)(cinfo, err->Message);
  }
}

void InitErrorManager(TJpegErrorManager& err) {
  jpeg_std_error(&err.Base);
  err.Base.error_exit = JumpOnError;
  err.Base.emit_message = NoteWarning;
  err.Message[0] = '\0';
  err.DataMissing = false;
}

// ---- encoding ----

// Growing output buffer; malloc'd so that it survives a longjmp and is
// released by the C++ caller.
struct TJpegMemoryDestination {
  jpeg_destination_mgr Base;  // first, so that cinfo->dest points at the whole
  uint8_t* Data;
  size_t Capacity;
  size_t Size;
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegMemoryDestination*>(cinfo->dest);
  dest->Capacity = 65536;
  dest->Data = static_cast<uint8_t*>(std::malloc(dest->Capacity));
  if (dest->Data == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  dest->Base.next_output_byte = dest->Data;
  dest->Base.free_in_buffer = dest->Capacity;
}

boolean GrowDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegMemoryDestination*>(cinfo->dest);
  const size_t used = dest->Capacity;  // called only when the buffer is full
  auto* grown = static_cast<uint8_t*>(std::realloc(dest->Data, used * 2));
  if (grown == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
  dest->Data = grown;
  dest->Capacity = used * 2;
  dest->Base.next_output_byte = dest->Data + used;
  dest->Base.free_in_buffer = dest->Capacity - used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegMemoryDestination*>(cinfo->dest);
  dest->Size = dest->Capacity - dest->Base.free_in_buffer;
}

struct TJpegEncodeJob {
  const uint8_t* Pixels;      // top row first, RowBytes apart
  size_t RowBytes;
  JDIMENSION Width, Height;
  int Components;             // 1 grey, 3 colour
  J_COLOR_SPACE ColourSpace;  // of the rows handed to libjpeg
  const uint8_t* PaletteRGB;  // 256 x (red, green, blue) to expand palette indices, or null
  uint8_t* Scratch;           // Width x 3 bytes when PaletteRGB is given
  int Quality;
};

bool CompressJpeg(jpeg_compress_struct* cinfo, TJpegErrorManager* err,
                  TJpegMemoryDestination* dest, const TJpegEncodeJob* job) {
  if (setjmp(err->Jump)) return false;
  jpeg_create_compress(cinfo);
  dest->Base.init_destination = InitDestination;
  dest->Base.empty_output_buffer = GrowDestination;
  dest->Base.term_destination = TermDestination;
  cinfo->dest = &dest->Base;
  cinfo->image_width = job->Width;
  cinfo->image_height = job->Height;
  cinfo->input_components = job->Components;
  cinfo->in_color_space = job->ColourSpace;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job->Quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    const uint8_t* src = job->Pixels + size_t(cinfo->next_scanline) * job->RowBytes;
    JSAMPROW row = const_cast<JSAMPROW>(src);  // libjpeg only reads input rows
    if (job->PaletteRGB != nullptr) {
      for (JDIMENSION x = 0; x < job->Width; ++x)
        std::memcpy(job->Scratch + 3 * x, job->PaletteRGB + 3 * src[x], 3);
      row = job->Scratch;
    }
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

// ---- decoding ----

struct TJpegHeader {
  JDIMENSION Width, Height;
  int Components;  // of the output rows: 1 grey, 3 RGB
  bool Arithmetic;
};

bool CreateDecompress(jpeg_decompress_struct* cinfo, TJpegErrorManager* err) {
  if (setjmp(err->Jump)) return false;
  jpeg_create_decompress(cinfo);
  return true;
}

bool ReadJpegHeader(jpeg_decompress_struct* cinfo, TJpegErrorManager* err, const uint8_t* data,
                    size_t size, TJpegHeader* header) {
  if (setjmp(err->Jump)) return false;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  cinfo->out_color_space = cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(cinfo);
  header->Width = cinfo->output_width;
  header->Height = cinfo->output_height;
  header->Components = cinfo->output_components;
  header->Arithmetic = cinfo->arith_code != 0;
  return true;
}

// grey: Height rows of Width bytes; rgbRow: Width x 3 bytes for colour input.
bool ReadJpegRows(jpeg_decompress_struct* cinfo, TJpegErrorManager* err, uint8_t* grey,
                  uint8_t* rgbRow) {
  if (setjmp(err->Jump)) return false;
  jpeg_start_decompress(cinfo);
  const JDIMENSION width = cinfo->output_width;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* out = grey + size_t(cinfo->output_scanline) * width;
    JSAMPROW row = cinfo->output_components == 1 ? out : rgbRow;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    if (row == rgbRow)
      for (JDIMENSION x = 0; x < width; ++x)
        out[x] = NearestGrey(rgbRow[3 * x], rgbRow[3 * x + 1], rgbRow[3 * x + 2]);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

[[noreturn]] void ReadError(const std::string& detail) {
  throw EPictureError("Error Reading JPEG File!", {}, detail);
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const TExtBitmap& picture, int quality) {
  if (picture.Empty())
    throw EPictureError("Error Writing JPEG File!", {}, "the picture is empty");
  TJpegEncodeJob job{};
  job.Pixels = picture.Bits();
  job.RowBytes = size_t(picture.RowBytes());
  job.Width = JDIMENSION(picture.Width());
  job.Height = JDIMENSION(picture.Height());
  job.Quality = quality;
  uint8_t paletteRGB[256 * 3];
  std::vector<uint8_t> scratch;
  if (picture.PixelFormat() == pf24bit) {
    job.Components = 3;
    job.ColourSpace = JCS_EXT_BGR;
  } else if (picture.HasGreyPalette()) {
    job.Components = 1;
    job.ColourSpace = JCS_GRAYSCALE;
  } else {
    for (int i = 0; i < 256; ++i) {
      const TPaletteEntry& e = picture.PaletteEntry(i);
      const bool inTable = i < picture.PaletteCount();
      paletteRGB[3 * i] = inTable ? e.Red : 0;
      paletteRGB[3 * i + 1] = inTable ? e.Green : 0;
      paletteRGB[3 * i + 2] = inTable ? e.Blue : 0;
    }
    scratch.resize(size_t(picture.Width()) * 3);
    job.Components = 3;
    job.ColourSpace = JCS_RGB;
    job.PaletteRGB = paletteRGB;
    job.Scratch = scratch.data();
  }

  jpeg_compress_struct cinfo{};
  TJpegErrorManager err;
  InitErrorManager(err);
  cinfo.err = &err.Base;
  TJpegMemoryDestination dest{};
  const bool ok = CompressJpeg(&cinfo, &err, &dest, &job);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes;
  if (ok) bytes.assign(dest.Data, dest.Data + dest.Size);
  std::free(dest.Data);
  if (!ok) throw EPictureError("Error Writing JPEG File!", {}, err.Message);
  return bytes;
}

void DecodeJpegToGrey(const uint8_t* data, size_t size, TExtBitmap& picture) {
  jpeg_decompress_struct cinfo{};
  TJpegErrorManager err;
  InitErrorManager(err);
  cinfo.err = &err.Base;
  if (!CreateDecompress(&cinfo, &err)) ReadError(err.Message);
  struct TDestroy {
    jpeg_decompress_struct* Info;
    ~TDestroy() { jpeg_destroy_decompress(Info); }
  } destroy{&cinfo};

  TJpegHeader header{};
  if (!ReadJpegHeader(&cinfo, &err, data, size, &header)) ReadError(err.Message);
  if (!PictureSizeLimit.Accepts(header.Width, header.Height))
    ReadError(PictureSizeLimit.Refusal(header.Width, header.Height));
  // Huffman coding spends at least one bit on every 8 x 8 block of the
  // full-resolution component, so larger pictures cannot be in the data.
  const uint64_t blocks = (uint64_t(header.Width) + 7) / 8 * ((uint64_t(header.Height) + 7) / 8);
  if (!header.Arithmetic && blocks > uint64_t(size) * 8)
    ReadError("its declared size of " + std::to_string(header.Width) + " x " +
              std::to_string(header.Height) + " pixels is more than the file can hold");

  TExtBitmap result;
  result.SetSize(int(header.Width), int(header.Height));
  std::vector<uint8_t> rgbRow(header.Components == 1 ? 0 : size_t(header.Width) * 3);
  if (!ReadJpegRows(&cinfo, &err, result.Bits(), rgbRow.data())) ReadError(err.Message);
  if (err.DataMissing) ReadError(err.Message);
  picture = std::move(result);
  picture.SetModified(true);
}

void LoadJpegFile(const std::string& fileName, TExtBitmap& picture) {
  LoadPictureFile(fileName, "Error Opening File " + fileName + "!", "Error Reading JPEG File!",
                  [&picture](const std::vector<uint8_t>& bytes) {
                    DecodeJpegToGrey(bytes.data(), bytes.size(), picture);
                  });
}
