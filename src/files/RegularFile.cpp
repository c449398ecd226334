/*
 * Judges a file by fstat on the descriptor already opened, so the file checked is the one read;
 * NotRegularReason looks at the path without opening it.
 */
#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/FileKinds.h"

int OpenRegularFile(const std::string& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = ::fstat(fd, &info) != 0 ? std::strerror(errno) : FileKindRefused(info.st_mode);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string NotRegularReason(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  // stat has followed any links, so the symbolic link phrase cannot come from here.
  return S_ISREG(info.st_mode) ? std::string() : FileKindRefused(info.st_mode);
}
