#pragma once

// Whole-file reading with a size limit, and whole-file writing through the
// program's one safe writer (files/SafeFile.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/BMPExtImage.h"
#include "picture/PictureErrors.h"

// The tallest strip PictureSizeLimit takes at 3 bytes a pixel, or 100
// million pixels at 4 bytes, plus headers: no picture file the system reads
// is larger.
constexpr size_t MaxPictureFileBytes =
    size_t(std::max(PictureSizeLimit.StripWidth * PictureSizeLimit.StripRows * 3,
                    PictureSizeLimit.MaxPixels * 4)) +
    (size_t(1) << 20);
enum TReadFileResult { rfOk, rfCannotOpen, rfTooLarge, rfReadError };

// Never blocks on the open (files/RegularFile.h); reason, when given, says
// why a file could not be opened.
TReadFileResult ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& contents,
                              size_t maxBytes = MaxPictureFileBytes, std::string* reason = nullptr);

// Reads a picture file whole and hands its bytes to decode. Raises
// EPictureError naming the file: openMessage when it cannot be opened,
// readMessage (the reason in Detail()) when it is too large or unreadable,
// and decode's own errors with the file name added.
std::vector<uint8_t> ReadPictureFile(const std::string& fileName, const std::string& openMessage,
                                     const std::string& readMessage);

template <typename TDecode>
void LoadPictureFile(const std::string& fileName, const std::string& openMessage,
                     const std::string& readMessage, TDecode&& decode) {
  const std::vector<uint8_t> bytes = ReadPictureFile(fileName, openMessage, readMessage);
  try {
    decode(bytes);
  } catch (const EPictureError& e) {
    throw EPictureError(e.what(), fileName, e.Detail());
  }
}

// The whole of a file in one go through TSafeFile; raises EPictureError
// naming the file, with the system's reason in Detail(), on failure.
void WriteWholeFile(const std::string& fileName, const uint8_t* data, size_t size);
