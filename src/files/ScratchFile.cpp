/*
 * Gives long data a nameless file addressed by offset. Create picks the folder, gets a descriptor
 * from OpenUnnamed and hands it to the object, whose destructor closes it. WriteAt and ReadAt loop
 * over partial transfers with pwrite and pread, which leave the descriptor's file position alone,
 * so calls may come in any order of offsets.
 */
#include "files/ScratchFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

int OpenUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  // Older kernels and some file systems (network shares) do not have it.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
  std::string name = folder + "/.orbitview-scratch-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  // mkostemp has replaced the X's in name, so this removes the file just made; its data lives on
  // until the descriptor is closed. When mkostemp fails, unlink is skipped and errno stays as
  // Create needs it.
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

std::string ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  if (folder && *folder) return folder;
  // /tmp is often a RAM file system, where a scratch file would hold the
  // very memory it is meant to free; /var/tmp is kept on disk.
  struct stat st;
  if (::stat("/var/tmp", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/var/tmp", W_OK) == 0)
    return "/var/tmp";
  return "/tmp";
}

std::unique_ptr<TScratchFile> TScratchFile::Create(const std::string& folder, std::string& reason) {
  const std::string where = folder.empty() ? ScratchFolder() : folder;
  const int fd = OpenUnnamed(where);
  if (fd < 0) {
    reason = "cannot make a temporary file in " + where + ": " + std::strerror(errno);
    return nullptr;
  }
  reason.clear();
  return std::unique_ptr<TScratchFile>(new TScratchFile(fd));
}

TScratchFile::~TScratchFile() { ::close(FDescriptor); }

bool TScratchFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(FDescriptor, bytes, size, off_t(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of 0 bytes sets no errno, so it is reported as a full disk instead of being
      // retried forever. Bytes written in earlier rounds stay in the file.
      FReason = written < 0 ? std::strerror(errno) : std::strerror(ENOSPC);
      return false;
    }
    bytes += written;
    offset += uint64_t(written);
    size -= size_t(written);
  }
  return true;
}

size_t TScratchFile::ReadAt(uint64_t offset, void* dst, size_t size, std::string* reason) const {
  auto* bytes = static_cast<char*>(dst);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(FDescriptor, bytes + done, size - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // At the end of the data pread returns 0 and reason is left untouched, so a caller that uses
    // it to tell an error from a short read must pass it in empty.
    if (got < 0 && reason) *reason = std::strerror(errno);
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}
