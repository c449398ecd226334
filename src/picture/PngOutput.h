#pragma once

// Writing 8-bit pictures as greyscale PNG files with "Software" and "Source"
// text chunks (libpng, compression level 4).

#include <cstdint>
#include <string>
#include <vector>

class TExtBitmap;

// The text of the "Software" chunk.
extern const char* const PngSoftwareText;

// The PNG file bytes: the pixel bytes as grey levels, top row first. An empty
// source writes no "Source" chunk. Raises EPictureError "Can only save an
// 8-bit bitmap to a PNG file" for a 24-bit picture and "Error Writing PNG
// File!" (libpng's reason in Detail()) when libpng fails, e.g. for an empty
// picture.
std::vector<uint8_t> EncodeGreyPng(const TExtBitmap& picture, const std::string& source);

// The same for a 24-bit picture (a false-colour picture): an RGB PNG.
// Raises EPictureError for any other picture and when libpng fails.
std::vector<uint8_t> EncodeColourPng(const TExtBitmap& picture, const std::string& source);

// A NOAA channel or false-colour picture (8-bit grey or 24-bit) as a PNG
// file without a "Source" chunk, written safely; errors as SavePng's.
void SaveChannelPng(const std::string& fileName, const TExtBitmap& picture);

// Writes the file safely (files/SafeFile.h): a failure never leaves a
// partial file under fileName. The errors of EncodeGreyPng, and those of
// WriteWholeFile when the bytes cannot be stored, are raised naming the file.
void SavePng(const std::string& fileName, const std::string& source, const TExtBitmap& picture);
