/*
 * Makes a pass's thumbnail by reading a JPEG whole into memory, decoding it at a reduced scale,
 * averaging it down to the final width and encoding it again. MakeThumbnail picks the picture and
 * decides whether work is needed; WriteThumbnail runs the chain and stops at the first step that
 * fails. Both libjpeg steps turn the library's fatal errors into a false result through a long
 * jump.
 */
#include "archive/Thumbnails.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "archive/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// Manager must stay the first member: libjpeg hands back only a pointer to it, and JumpOnError
// casts that to the whole struct to reach Jump.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// libjpeg does not expect error_exit to return, and its default version ends the process; this one
// jumps back to the caller's setjmp instead.
void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1); }
void Silent(j_common_ptr) {}

struct TPixels {
  int Width = 0, Height = 0, Components = 0;  // 1 grey, 3 RGB
  std::vector<uint8_t> Data;                  // rows of Width * Components bytes
};

// Decodes at the largest of 1/1, 1/2, 1/4, 1/8 that is still at least
// `width` across: libjpeg's own scaling does most of the work.
bool DecodeScaled(const std::vector<uint8_t>& bytes, int width, TPixels& pixels) {
  jpeg_decompress_struct info{};
  TJpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JumpOnError;
  error.Manager.output_message = Silent;
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  info.scale_num = 1;
  info.scale_denom = 1;
  // The strongest reduction is tried first. For a width of 320, a picture 2048 across fails at 8
  // (256) and stops at 4 (512); one 600 across fails at 2 as well (300) and is decoded in full
  // size.
  for (unsigned denom : {8u, 4u, 2u})
    if (info.image_width / denom >= unsigned(width)) {
      info.scale_denom = denom;
      break;
    }
  jpeg_start_decompress(&info);
  pixels.Width = int(info.output_width);
  pixels.Height = int(info.output_height);
  pixels.Components = int(info.output_components);
  const size_t stride = size_t(pixels.Width) * size_t(pixels.Components);
  pixels.Data.resize(stride * size_t(pixels.Height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.Data.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return pixels.Width > 0 && pixels.Height > 0;
}

// Area averaging onto width x (height in proportion), in whole source
// pixels per box: exact for the halvings above, soft enough for the rest.
TPixels Shrink(const TPixels& in, int width) {
  if (in.Width <= width) return in;
  TPixels out;
  out.Width = width;
  // Rounded to the nearest row and at least one: 512 x 375 at width 320 gives (120000 + 256) / 512
  // = 234. The product is taken in 64 bits so that large pictures do not overflow it.
  out.Height = std::max(1, int((int64_t(in.Height) * width + in.Width / 2) / in.Width));
  out.Components = in.Components;
  out.Data.resize(size_t(out.Width) * size_t(out.Height) * size_t(out.Components));
  const int c = in.Components;
  for (int y = 0; y < out.Height; ++y) {
    const int y0 = int(int64_t(y) * in.Height / out.Height);
    const int y1 = std::max(y0 + 1, int(int64_t(y + 1) * in.Height / out.Height));
    for (int x = 0; x < out.Width; ++x) {
      // Neighbouring boxes share their edges, so no column is skipped or counted twice: from 512
      // to 320, x = 0 covers column 0 and x = 1 covers columns 1 and 2. The max keeps a box from
      // being empty, which would make count zero.
      const int x0 = int(int64_t(x) * in.Width / out.Width);
      const int x1 = std::max(x0 + 1, int(int64_t(x + 1) * in.Width / out.Width));
      for (int k = 0; k < c; ++k) {
        uint32_t sum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sum += in.Data[(size_t(yy) * in.Width + xx) * c + k];
        const uint32_t count = uint32_t((y1 - y0) * (x1 - x0));
        // Half of count is added to round to nearest: 10 and 11 sum to 21, and (21 + 1) / 2 gives
        // 11.
        out.Data[(size_t(y) * out.Width + x) * c + k] = uint8_t((sum + count / 2) / count);
      }
    }
  }
  return out;
}

bool Encode(const TPixels& pixels, std::string& jpeg) {
  jpeg_compress_struct info{};
  TJpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JumpOnError;
  error.Manager.output_message = Silent;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(pixels.Width);
  info.image_height = JDIMENSION(pixels.Height);
  info.input_components = pixels.Components;
  info.in_color_space = pixels.Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 80, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = size_t(pixels.Width) * size_t(pixels.Components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels.Data.data()) + stride * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Only after jpeg_finish_compress do buffer and size describe the complete JPEG; libjpeg
  // allocated buffer with malloc, so it is copied and then freed here.
  jpeg.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return true;
}

bool IsJpegName(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  return extension == ".jpg" || extension == ".jpeg" || extension == ".JPG";
}

}  // namespace

std::string ThumbnailNameFor(const std::string& picture) {
  return fs::path(picture).replace_extension(".thumb.jpg").generic_string();
}

bool WriteThumbnail(const fs::path& picture, const fs::path& thumbnail) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(picture.c_str(), "rb"), std::fclose);
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + got);
  TPixels pixels;
  std::string jpeg, problem;
  return DecodeScaled(bytes, ThumbnailWidth, pixels) && Encode(Shrink(pixels, ThumbnailWidth), jpeg) &&
         WriteFileAtomically(thumbnail, jpeg, problem);
}

std::string MakeThumbnail(const fs::path& outputFolder, const std::vector<TArchiveFile>& files) {
  const TArchiveFile* shown = GalleryPicture(files);
  if (!shown) return {};
  std::error_code ec;
  if (!fs::exists(outputFolder / shown->Path, ec)) return {};
  if (!IsJpegName(shown->Path)) return shown->Path;
  const std::string name = ThumbnailNameFor(shown->Path);
  // An existing thumbnail is reused on its name alone; neither its age nor its content is
  // compared.
  if (fs::exists(outputFolder / name, ec)) return name;
  return WriteThumbnail(outputFolder / shown->Path, outputFolder / name) ? name : std::string();
}
