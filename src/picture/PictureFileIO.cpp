/*
 * Reads whole files into memory, and writes them through a temporary file. ReadWholeFile reports
 * its outcome as a code, which ReadPictureFile turns into an EPictureError. A TAtomicFileWriter
 * needs Open, then any number of Write calls, then Commit. Until Commit succeeds the target name
 * is untouched, and Discard, also run by the destructor, removes the temporary file.
 */
#include "picture/PictureFileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "picture/PictureErrors.h"

TReadFileResult ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& contents,
                              size_t maxBytes) {
  contents.clear();
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return rfCannotOpen;
  struct stat info {};
  // Folders and devices are turned away, since st_size is a dependable byte count just for regular
  // files.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return rfCannotOpen;
  }
  if (uint64_t(info.st_size) > maxBytes) {
    ::close(fd);
    return rfTooLarge;
  }
  contents.resize(size_t(info.st_size));
  size_t done = 0;
  while (done < contents.size()) {
    // A read may return fewer bytes than asked for, so done advances by what arrived: of 10 bytes,
    // a first read of 6 leaves 4 to fetch into offset 6.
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
  switch (ReadWholeFile(fileName, bytes)) {
    case rfOk:
      break;
    case rfCannotOpen:
      throw EPictureError(openMessage, fileName);
    case rfTooLarge:
      throw EPictureError(readMessage, fileName,
                          "the file is larger than " + std::to_string(MaxPictureFileBytes) + " bytes");
    case rfReadError:
      throw EPictureError(readMessage, fileName, "the file could not be read");
  }
  return bytes;
}

TAtomicFileWriter::TAtomicFileWriter(std::string fileName) : FFileName(std::move(fileName)) {}

TAtomicFileWriter::~TAtomicFileWriter() { Discard(); }

bool TAtomicFileWriter::Open() {
  Discard();
  FFailed = false;
  FError = 0;
  // The temporary name sits in the target's folder so that the final rename
  // stays on one file system and is atomic.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = FFileName + ".tmp" + std::to_string(::getpid()) + "-" +
                            std::to_string(attempt);
    // 0666 lets the user's umask decide the final permissions, as for any new file.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      FDescriptor = fd;
      FTempName = candidate;
      return true;
    }
    // O_EXCL makes open fail with EEXIST when the name is taken, so that error alone moves on to
    // the next number; another, such as a missing folder, ends the search at once.
    if (errno != EEXIST) {
      FError = errno;
      return false;
    }
  }
  FError = EEXIST;
  return false;
}

bool TAtomicFileWriter::Write(const void* data, size_t size) {
  if (FDescriptor < 0 || FFailed) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t put = ::write(FDescriptor, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    // A zero return sets no errno, so ENOSPC is reported in its place. FFailed then blocks further
    // writes and keeps Commit from renaming a partial file.
    if (put <= 0) {
      FError = put < 0 ? errno : ENOSPC;
      FFailed = true;
      return false;
    }
    bytes += put;
    size -= size_t(put);
  }
  return true;
}

bool TAtomicFileWriter::Commit() {
  if (FDescriptor < 0) return false;
  bool ok = !FFailed;
  // close can report a delayed write error, so it has to succeed before the rename. Its errno is
  // stored only if no write failed earlier, which keeps the first reason.
  if (::close(FDescriptor) != 0 && ok) {
    FError = errno;
    ok = false;
  }
  FDescriptor = -1;
  if (ok && std::rename(FTempName.c_str(), FFileName.c_str()) == 0) {
    // With the name cleared, the Discard in the destructor has nothing to unlink.
    FTempName.clear();
    return true;
  }
  if (ok) FError = errno;
  Discard();
  return false;
}

void TAtomicFileWriter::Discard() {
  if (FDescriptor >= 0) {
    ::close(FDescriptor);
    FDescriptor = -1;
  }
  if (!FTempName.empty()) {
    ::unlink(FTempName.c_str());
    FTempName.clear();
  }
}

void WriteWholeFile(const std::string& fileName, const uint8_t* data, size_t size) {
  TAtomicFileWriter writer(fileName);
  if (!writer.Open())
    throw EPictureError("Cannot create file \"" + fileName + "\"", fileName,
                        std::strerror(writer.Error()));
  if (!writer.Write(data, size) || !writer.Commit())
    throw EPictureError("Error writing file \"" + fileName + "\"", fileName,
                        std::strerror(writer.Error()));
}
