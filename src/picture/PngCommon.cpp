/*
 * Connects libpng's error callbacks to a TPngError and ties the lifetime of its structures to a
 * C++ object.
 */
#include "picture/PngCommon.h"

#include <cstdio>

void PngStoreErrorAndJump(png_structp png, png_const_charp message) {
  auto* error = static_cast<TPngError*>(png_get_error_ptr(png));
  // The text is copied before the jump, cut to fit Message if it is longer.
  std::snprintf(error->Message, sizeof error->Message, "%s", message);
  png_longjmp(png, 1);
}

void PngIgnoreWarning(png_structp, png_const_charp) {}

TPngStructs::TPngStructs(TDirection direction, TPngError* error) : FDirection(direction) {
  FPng = direction == pdRead ? png_create_read_struct(PNG_LIBPNG_VER_STRING, error,
                                                      PngStoreErrorAndJump, PngIgnoreWarning)
                             : png_create_write_struct(PNG_LIBPNG_VER_STRING, error,
                                                       PngStoreErrorAndJump, PngIgnoreWarning);
  // If FPng is null, FInfo stays null too, Ok() returns false and the destructor passes null for
  // the info structure.
  if (FPng) FInfo = png_create_info_struct(FPng);
}

TPngStructs::~TPngStructs() {
  if (FDirection == pdRead)
    png_destroy_read_struct(&FPng, FInfo ? &FInfo : nullptr, nullptr);
  else
    png_destroy_write_struct(&FPng, FInfo ? &FInfo : nullptr);
}
