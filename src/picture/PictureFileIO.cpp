/*
 * Reads a whole file into memory under a size cap, and writes one out through TSafeFile.
 * ReadWholeFile reports failure by result code, and ReadPictureFile turns each code into an
 * EPictureError, so callers choose between codes and exceptions. A failed read hands back no
 * partial bytes.
 */
#include "picture/PictureFileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/RegularFile.h"
#include "files/SafeFile.h"
#include "picture/PictureErrors.h"

TReadFileResult ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& contents,
                              size_t maxBytes, std::string* reason) {
  contents.clear();
  std::string why;
  const int fd = OpenRegularFile(fileName, why);
  if (fd < 0) {
    if (reason) *reason = why;
    return rfCannotOpen;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return rfCannotOpen;
  }
  // Checked before the resize, so a huge file costs no memory; a file of exactly maxBytes is still
  // accepted.
  if (uint64_t(info.st_size) > maxBytes) {
    ::close(fd);
    return rfTooLarge;
  }
  contents.resize(size_t(info.st_size));
  size_t done = 0;
  // One read may return fewer bytes than asked, so the loop goes on from done; bytes appended
  // after the fstat are not picked up.
  while (done < contents.size()) {
    ssize_t got = ::read(fd, contents.data() + done, contents.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the file shrank while being read, or an I/O error
    done += size_t(got);
  }
  ::close(fd);
  if (done != contents.size()) {
    contents.clear();
    return rfReadError;
  }
  return rfOk;
}

std::vector<uint8_t> ReadPictureFile(const std::string& fileName, const std::string& openMessage,
                                     const std::string& readMessage) {
  std::vector<uint8_t> bytes;
  std::string reason;
  switch (ReadWholeFile(fileName, bytes, MaxPictureFileBytes, &reason)) {
    case rfOk:
      break;
    case rfCannotOpen:
      throw EPictureError(openMessage, fileName, reason);
    case rfTooLarge:
      throw EPictureError(readMessage, fileName,
                          "the file is larger than " + std::to_string(MaxPictureFileBytes) + " bytes");
    case rfReadError:
      throw EPictureError(readMessage, fileName, "the file could not be read");
  }
  return bytes;
}

void WriteWholeFile(const std::string& fileName, const uint8_t* data, size_t size) {
  TSafeFile file(fileName);
  // The first failing step stops the chain, and Reason() is then asked of the same object.
  if (!file.Open() || !file.Write(data, size) || !file.Commit())
    throw EPictureError("Error writing file \"" + fileName + "\"", fileName, file.Reason());
}
