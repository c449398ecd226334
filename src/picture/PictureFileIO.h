#pragma once

// Whole-file reading with a size limit, and writing that never leaves a
// partial file under the final name: the bytes go to a temporary file in the
// same folder, which is renamed over the target only once it is complete.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/PictureErrors.h"

// 100 million pixels at 4 bytes each, plus headers: no picture file the
// system reads is larger.
constexpr size_t MaxPictureFileBytes = size_t(512) << 20;

enum TReadFileResult { rfOk, rfCannotOpen, rfTooLarge, rfReadError };

TReadFileResult ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& contents,
                              size_t maxBytes = MaxPictureFileBytes);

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

class TAtomicFileWriter {
public:
  explicit TAtomicFileWriter(std::string fileName);
  ~TAtomicFileWriter();  // removes the temporary file unless committed
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // Creates the temporary file beside the target; false when it cannot be
  // created (missing folder, no permission).
  bool Open();
  // False when not open or the bytes could not all be written.
  bool Write(const void* data, size_t size);
  // Closes the temporary file and renames it over the target; false (with
  // the temporary file removed) when anything failed on the way.
  bool Commit();
  const std::string& FileName() const { return FFileName; }
  int Error() const { return FError; }  // errno of the first failure, 0 if none

private:
  void Discard();

  std::string FFileName;
  std::string FTempName;
  int FDescriptor = -1;
  bool FFailed = false;
  int FError = 0;
};

// The whole of a file in one go through TAtomicFileWriter; raises
// EPictureError naming the file on failure.
void WriteWholeFile(const std::string& fileName, const uint8_t* data, size_t size);
