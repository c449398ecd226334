/*
 * Turns a mode's type bits into a phrase; callers rule out regular files first, as those reach the
 * last return.
 */
#include "files/FileKinds.h"

#include <sys/stat.h>

std::string FileKindRefused(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISLNK(mode)) return "it is a symbolic link";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}
