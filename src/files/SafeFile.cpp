#include "files/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/FileKinds.h"
#include "files/StopSignals.h"

namespace {

constexpr size_t NameLimitBytes = 255;  // NAME_MAX of the common file systems
// A stop signal is noticed between chunks of one large write.
constexpr size_t WriteChunkBytes = size_t(1) << 20;

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string NameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A hidden name beside the target, unique to this process and attempt, cut
// so that it stays within the name limit however long the target's is.
std::string TemporaryName(const std::string& target, int attempt) {
  const std::string tail = ".tmp" + std::to_string(long(::getpid())) + "-" + std::to_string(attempt);
  // Appended, not "." + name: g++ 12 at -O3 warns falsely about the latter.
  std::string name = ".";
  name += NameOf(target);
  if (name.size() + tail.size() > NameLimitBytes) name.resize(NameLimitBytes - tail.size());
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  return (folder / (name + tail)).string();
}

// Empty when target does not exist or is a regular file; with existing set
// and its status in info when it exists.
std::string CheckKind(const std::string& target, struct stat& info, bool& existing, int& error) {
  existing = false;
  error = 0;
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    error = errno;
    return std::strerror(errno);
  }
  existing = true;
  if (S_ISREG(info.st_mode)) return {};
  error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return FileKindRefused(info.st_mode);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems cannot sync a folder (EINVAL); the rename stands.
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TSafeFile::TSafeFile(std::string target) : FTarget(std::move(target)) {}

TSafeFile::~TSafeFile() { Discard(); }

std::string TSafeFile::Problem() const {
  return FReason.empty() ? std::string() : "cannot write " + FTarget + ": " + FReason;
}

bool TSafeFile::Fail(int error, const std::string& reason) {
  if (FError == 0) {
    FError = error ? error : EIO;
    FReason = reason.empty() ? std::strerror(FError) : reason;
  }
  Discard();
  return false;
}

bool TSafeFile::Open() {
  Discard();
  FError = 0;
  FReason.clear();
  if (StopSignal()) return Fail(EINTR, StopSignalText());
  if (NameOf(FTarget).size() > NameLimitBytes) return Fail(ENAMETOOLONG);
  struct stat info {};
  bool existing = false;
  int error = 0;
  if (const std::string refused = CheckKind(FTarget, info, existing, error); !refused.empty())
    return Fail(error, refused);

  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TemporaryName(FTarget, attempt);
    // 0666 lets the user's umask decide a new file's permissions; a
    // replaced file keeps its own.
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(errno);
    }
    FDescriptor = fd;
    FTemporary = candidate;
    FSlot = RememberTemporaryFile(candidate);
    if (existing) ::fchmod(fd, info.st_mode & 07777);
    return true;
  }
  return Fail(EEXIST);
}

bool TSafeFile::Write(const void* data, size_t size) {
  if (FDescriptor < 0) return FError ? false : Fail(EBADF, "the file is not open");
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    if (StopSignal()) return Fail(EINTR, StopSignalText());
    const ssize_t put = ::write(FDescriptor, bytes, size < WriteChunkBytes ? size : WriteChunkBytes);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return Fail(put < 0 ? errno : ENOSPC);
    bytes += put;
    size -= size_t(put);
  }
  return true;
}

bool TSafeFile::Commit() {
  if (FDescriptor < 0) return FError ? false : Fail(EBADF, "the file is not open");
  if (StopSignal()) return Fail(EINTR, StopSignalText());
  if (::fsync(FDescriptor) != 0) return Fail(errno);
  const int fd = FDescriptor;
  FDescriptor = -1;
  if (::close(fd) != 0) return Fail(errno);
  // The target may have become something else while the bytes were written.
  struct stat info {};
  bool existing = false;
  int error = 0;
  if (const std::string refused = CheckKind(FTarget, info, existing, error); !refused.empty())
    return Fail(error, refused);
  if (std::rename(FTemporary.c_str(), FTarget.c_str()) != 0) return Fail(errno);
  ForgetTemporaryFile(FSlot);
  FSlot = -1;
  FTemporary.clear();
  SyncFolder(FolderOf(FTarget));
  return true;
}

void TSafeFile::Discard() {
  if (FDescriptor >= 0) {
    ::close(FDescriptor);
    FDescriptor = -1;
  }
  if (!FTemporary.empty()) {
    ::unlink(FTemporary.c_str());
    FTemporary.clear();
  }
  ForgetTemporaryFile(FSlot);
  FSlot = -1;
}

bool WriteFileSafely(const std::string& target, const void* data, size_t size,
                     std::string& problem) {
  TSafeFile file(target);
  if (file.Open() && file.Write(data, size) && file.Commit()) return true;
  problem = file.Problem();
  return false;
}

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec;
  const auto na = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const auto nb = std::filesystem::weakly_canonical(b, ec);
  return !ec && na == nb;
}

}  // namespace

std::string RefusedTarget(const std::string& target, const std::vector<std::string>& others) {
  struct stat info {};
  bool existing = false;
  int error = 0;
  if (std::string refused = CheckKind(target, info, existing, error); !refused.empty() && existing)
    return refused;
  for (const std::string& other : others)
    if (!other.empty() && SameFile(target, other)) return "it is the same file as " + other;
  return {};
}
