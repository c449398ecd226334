/*
 * Encodes one bitmap through libpng with 8 bits per channel, returning quietly when no folder is
 * set, the picture is empty or the file cannot be opened.
 */
#include "PictureDump.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "picture/BMPExtImage.h"

namespace noaatest {

void DumpPicture(const TExtBitmap& picture, const std::string& name) {
  const char* folder = std::getenv("ORBITVIEW_NOAA_PICTURES");
  if (!folder || !*folder || picture.Empty()) return;
  std::filesystem::create_directories(folder);
  const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back here with a nonzero value, which skips the block and
  // goes on to the cleanup below.
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Any format other than pf8bit is written as three bytes per pixel, so the picture must be
    // pf8bit or pf24bit.
    const bool grey = picture.PixelFormat() == pf8bit;
    png_set_IHDR(png, info, picture.Width(), picture.Height(), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (!grey) png_set_bgr(png);  // pixels are stored blue, green, red
    for (int y = 0; y < picture.Height(); ++y)
      png_write_row(png, const_cast<png_bytep>(picture.ScanLine(y)));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

}  // namespace noaatest
