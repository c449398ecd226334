#pragma once

// JPEG pictures through libjpeg: encoding a picture at a given quality, and
// reading a JPEG file into an 8-bit grey picture (the picture path).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TExtBitmap;

// libjpeg's largest width or height (JPEG_MAX_DIMENSION).
constexpr int32_t MaxJpegSide = 65500;
// Whether libjpeg can hold the picture's size.
bool FitsJpeg(const TExtBitmap& picture);

// JPEG file bytes at quality 1 .. 100 (libjpeg's scale; values outside are
// clamped). An 8-bit picture with the grey ramp is stored as a greyscale
// JPEG, any other picture in colour. Raises EPictureError with libjpeg's
// reason in Detail() on failure (for example an empty picture).
std::vector<uint8_t> EncodeJpeg(const TExtBitmap& picture, int quality);

// How the savers turn a picture into JPEG bytes; a test replaces it to make
// the encoder fail at chosen qualities. Failure is reported by an exception.
using TJpegEncoder = std::function<std::vector<uint8_t>(const TExtBitmap& picture, int quality)>;

// Decodes JPEG bytes into picture: 8 bits per pixel, grey ramp palette, the
// JPEG's size; colour pictures become their nearest grey levels. Corrupt or
// truncated data, a size beyond PictureSizeLimit or beyond what the data can
// hold raise EPictureError "Error Reading JPEG File!" (libjpeg's reason in
// Detail()) and leave picture unchanged.
void DecodeJpegToGrey(const uint8_t* data, size_t size, TExtBitmap& picture);

// The same from a file; a file that cannot be opened raises
// "Error Opening File " + fileName + "!".
void LoadJpegFile(const std::string& fileName, TExtBitmap& picture);
