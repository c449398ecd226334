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

// Writes the file through a temporary file beside it, so that a failure never
// leaves a partial file under fileName. False (and nothing written) when the
// file cannot be created; the errors of EncodeGreyPng, and "Error Writing PNG
// File!" when the bytes cannot be stored, are raised naming the file.
bool SavePng(const std::string& fileName, const std::string& source, const TExtBitmap& picture);
