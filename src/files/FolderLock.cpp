#include "files/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

TFolderLock::TFolderLock(const std::string& folder, const std::function<void()>& waiting) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    FDescriptor = fd;
    return;
  }
  if (errno == EWOULDBLOCK && waiting) waiting();
  // The wait goes on through a first stop signal (SA_RESTART); the run
  // then writes nothing. A second one ends the process.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return;
    }
  }
  FDescriptor = fd;
}

TFolderLock::~TFolderLock() {
  if (FDescriptor >= 0) ::close(FDescriptor);  // closing releases the lock
}
