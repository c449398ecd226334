/*
 * Hands the path and the content's bytes to WriteFileSafely and returns its verdict.
 */
#include "archive/AtomicFile.h"

#include "files/SafeFile.h"

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content,
                         std::string& problem) {
  return WriteFileSafely(path.string(), content.data(), content.size(), problem);
}
