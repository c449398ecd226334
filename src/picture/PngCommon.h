#pragma once

// What the PNG reader and writer share. libpng reports an error through a
// callback that must not return: it stores the reason and longjmps back to
// the setjmp of the wrapper function that called libpng.

#include <png.h>

struct TPngError {
  char Message[200];
};

// The error pointer of the libpng structure is a TPngError.
void PngStoreErrorAndJump(png_structp png, png_const_charp message);
// Warnings (a known-incorrect colour profile and the like) are not the user's concern.
void PngIgnoreWarning(png_structp png, png_const_charp message);

// A libpng read or write structure with its info structure, destroyed
// together; Ok() is false when libpng could not create them.
class TPngStructs {
public:
  enum TDirection { pdRead, pdWrite };
  TPngStructs(TDirection direction, TPngError* error);
  ~TPngStructs();
  TPngStructs(const TPngStructs&) = delete;
  TPngStructs& operator=(const TPngStructs&) = delete;
  bool Ok() const { return FPng && FInfo; }
  png_structp Png() const { return FPng; }
  png_infop Info() const { return FInfo; }

private:
  TDirection FDirection;
  png_structp FPng = nullptr;
  png_infop FInfo = nullptr;
};
