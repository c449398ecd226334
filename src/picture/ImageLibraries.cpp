/*
 * Builds version texts, libpng's by a run-time call and libjpeg's from header macros.
 */
#include "picture/ImageLibraries.h"

#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#define ORBITVIEW_STRINGIFY_(x) #x
// The extra level expands x to its value before it is quoted.
#define ORBITVIEW_STRINGIFY(x) ORBITVIEW_STRINGIFY_(x)

std::string LibpngVersionText() { return std::string("libpng ") + png_get_libpng_ver(nullptr); }

std::string LibjpegVersionText() {
#ifdef LIBJPEG_TURBO_VERSION
  return "libjpeg-turbo " ORBITVIEW_STRINGIFY(LIBJPEG_TURBO_VERSION);
#else
  return "libjpeg " ORBITVIEW_STRINGIFY(JPEG_LIB_VERSION);
#endif
}
