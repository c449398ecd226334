#pragma once

// Saving result pictures by file extension: BMP, JPEG with quality
// fall-backs, PNG with its text chunks. Every file is written through a
// temporary file beside it and renamed into place, so a failed write never
// leaves a partial picture under the final name.

#include <functional>
#include <string>

#include "picture/JpegFiles.h"

class TExtBitmap;

// The extension of a name: its last component's part from the last "." on
// ("" when that component has no ".").
std::string ExtractFileExt(const std::string& fileName);
// The name with its extension replaced by extension (appended when it has none).
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);

// The savers' messages to the user (a message box in the window, a line on
// the console in batch mode).
using TShowMessage = std::function<void(const std::string& text)>;

class TPictureSaver {
public:
  explicit TPictureSaver(TShowMessage showMessage = {}, TJpegEncoder encoder = EncodeJpeg);

  // By the extension of fileName in lower case: ".bmp" BMP, ".jpg" JPEG at
  // quality 75, else 65, else 50, ".png" PNG with the "Source" chunk
  // "Orbitview"; any other extension writes nothing. False when the picture
  // was to be written and was not: a BMP error shows "Error saving to file: "
  // + fileName, three JPEG encoder failures show "Problem with JPEG library,
  // image not saved!  Try BMP format.", a JPEG or PNG file that cannot be
  // written shows the BMP message too. The errors EncodeGreyPng raises reach the caller.
  bool SavePicture(const TExtBitmap& picture, const std::string& fileName) const;

  // JPEG at quality (1 .. 100), else 57, else 40; false after three encoder
  // failures, having shown "Problem with JPEG library, image not saved!", or
  // when the file cannot be written ("Error saving to file: " + fileName).
  bool SaveJpeg(const TExtBitmap& picture, const std::string& fileName, int quality) const;

  // A NOAA channel or false-colour picture under baseName with its extension
  // replaced by suffix + ".jpg" (SaveJpeg at quality) when jpegOutput, else
  // suffix + ".bmp" (24-bit pictures without a colour table). An empty
  // picture writes nothing (true). BMP write errors raise EPictureError; the
  // result is false only when the JPEG fall-backs all failed.
  bool SaveChannelPicture(const TExtBitmap& picture, const std::string& suffix, int quality,
                          bool jpegOutput, const std::string& baseName) const;

private:
  enum class TJpegOutcome { Written, EncoderFailed, WriteFailed };
  // Tries the qualities in turn until the encoder succeeds, then writes the
  // file; a write failure is shown at once ("Error saving to file: ").
  TJpegOutcome TryJpegQualities(const TExtBitmap& picture, const std::string& fileName,
                        std::initializer_list<int> qualities) const;
  void Show(const std::string& text) const;

  TShowMessage FShowMessage;
  TJpegEncoder FEncoder;
};
