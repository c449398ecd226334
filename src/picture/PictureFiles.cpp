/*
 * Saves a picture in the format its file name's extension selects, and derives the names of
 * channel pictures. SavePicture and SaveJpeg share TryJpegQualities, which keeps an encoder
 * failure (worth another quality) apart from a write failure (final). Both turn the errors they
 * catch into a shown message and a false result, while SaveChannelPicture lets BMP errors through
 * as exceptions.
 */
#include "picture/PictureFiles.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "picture/BMPExtImage.h"
#include "picture/PictureErrors.h"
#include "picture/PictureFileIO.h"
#include "picture/PngOutput.h"

namespace {

const char* const PngSourceText = "Orbitview";

std::string LowerCase(std::string text) {
  // Taking the character as unsigned char matters: std::tolower is undefined for the negative
  // values a plain char can have in non-ASCII names.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Index where the extension starts, or the name's length when it has none. In "a.b/pic" the last
// dot is at 1, before the component start 4, so the result is 7: ExtractFileExt gives "" and
// ChangeFileExt appends.
size_t ExtensionStart(const std::string& fileName) {
  const size_t lastSlash = fileName.find_last_of('/');
  const size_t componentStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
  const size_t dot = fileName.find_last_of('.');
  return dot == std::string::npos || dot < componentStart ? fileName.size() : dot;
}

// "Error saving to file: NAME (REASON)": the reason is the system's, where
// the error carries one.
std::string SaveErrorText(const std::string& fileName, const std::exception& error) {
  return "Error saving to file: " + fileName + " (" + ErrorReason(error) + ")";
}

}  // namespace

std::string ExtractFileExt(const std::string& fileName) {
  return fileName.substr(ExtensionStart(fileName));
}

std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
  return fileName.substr(0, ExtensionStart(fileName)) + extension;
}

TPictureSaver::TPictureSaver(TShowMessage showMessage, TJpegEncoder encoder)
    : FShowMessage(std::move(showMessage)), FEncoder(std::move(encoder)) {}

void TPictureSaver::Show(const std::string& text) const {
  // Without a callback the text is dropped, and the savers' bool result is all that tells of a
  // failure.
  if (FShowMessage) FShowMessage(text);
}

TPictureSaver::TJpegOutcome TPictureSaver::TryJpegQualities(
    const TExtBitmap& picture, const std::string& fileName,
    std::initializer_list<int> qualities) const {
  for (int quality : qualities) {
    std::vector<uint8_t> bytes;
    try {
      // Encoding finishes in memory before the file is touched, so a failed quality leaves nothing
      // on disk to undo.
      bytes = FEncoder(picture, quality);
    } catch (const std::exception&) {
      continue;  // the next, lower quality may still succeed
    }
    // A file that cannot be written is not the encoder's fault, and a lower
    // quality would not help.
    try {
      WriteWholeFile(fileName, bytes.data(), bytes.size());
    } catch (const std::exception& error) {
      Show(SaveErrorText(fileName, error));
      return TJpegOutcome::WriteFailed;
    }
    return TJpegOutcome::Written;
  }
  return TJpegOutcome::EncoderFailed;
}

bool TPictureSaver::SavePicture(const TExtBitmap& picture, const std::string& fileName) const {
  const std::string extension = LowerCase(ExtractFileExt(fileName));
  if (extension == ".bmp") {
    try {
      picture.SaveToFile(fileName);
      return true;
    } catch (const std::exception& error) {
      Show(SaveErrorText(fileName, error));
      return false;
    }
  }
  if (extension == ".jpg") {
    // Qualities on libjpeg's 1 .. 100 scale, falling until one is written.
    const TJpegOutcome outcome = TryJpegQualities(picture, fileName, {75, 65, 50});
    // WriteFailed needs no message here, because TryJpegQualities has already shown one.
    if (outcome == TJpegOutcome::EncoderFailed)
      Show("Problem with JPEG library, image not saved!  Try BMP format.");
    return outcome == TJpegOutcome::Written;
  }
  if (extension == ".png") {
    try {
      SavePng(fileName, PngSourceText, picture);
      return true;
    } catch (const std::exception& error) {
      Show(SaveErrorText(fileName, error));
      return false;
    }
  }
  // Reached by names such as "a.jpeg" or "a" too, so true does not prove that a file was written.
  return true;
}

bool TPictureSaver::SaveJpeg(const TExtBitmap& picture, const std::string& fileName,
                             int quality) const {
  const TJpegOutcome outcome = TryJpegQualities(picture, fileName, {quality, 57, 40});
  if (outcome == TJpegOutcome::EncoderFailed) Show("Problem with JPEG library, image not saved!");
  return outcome == TJpegOutcome::Written;
}

bool TPictureSaver::SaveChannelPicture(const TExtBitmap& picture, const std::string& suffix,
                                       int quality, bool jpegOutput,
                                       const std::string& baseName) const {
  if (picture.Empty()) return true;
  // With baseName "pass.wav" and suffix "-a" the name becomes "pass-a.jpg". Whatever follows the
  // last dot of baseName is lost, even when it was not meant as an extension.
  if (jpegOutput) return SaveJpeg(picture, ChangeFileExt(baseName, suffix + ".jpg"), quality);
  picture.SaveToFile(ChangeFileExt(baseName, suffix + ".bmp"));
  return true;
}
