/*
 * Walks a folder tree for files that can be decoded, and fingerprints a file so that a later run
 * can tell whether it changed. In the walk a regular file counts by its first bytes or its name,
 * anything else by its name alone, because opening a pipe could block. The fingerprint is built in
 * two steps: size and modification time from stat, then a hash of the content for regular files.
 * The functions share no state, so they can be called in any order.
 */
#include "archive/ArchiveScan.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "signal/SoundFiles.h"

namespace fs = std::filesystem;

namespace {

// The size check comes first, so a file shorter than the magic is a plain mismatch and memcmp
// stays within the bytes read.
bool Starts(const uint8_t* head, size_t size, const char* magic, size_t at = 0) {
  const size_t length = std::strlen(magic);
  return size >= at + length && std::memcmp(head + at, magic, length) == 0;
}

// The sound file's extension by the file's first bytes; "" for none.
std::string ContentExtensionOf(const fs::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return {};
  std::array<uint8_t, 16> head{};
  const size_t got = std::fread(head.data(), 1, head.size(), file.get());
  return SoundFileExtensionFor(head.data(), got);
}

}  // namespace

const char* SoundFileExtensionFor(const uint8_t* head, size_t size) {
  // Both tags are needed: a RIFF file of another form, such as AVI, has no WAVE at byte 8 and
  // falls through to "".
  if ((Starts(head, size, "RIFF") || Starts(head, size, "RIFX") || Starts(head, size, "RF64")) &&
      Starts(head, size, "WAVE", 8))
    return ".wav";
  if (Starts(head, size, "FORM") && (Starts(head, size, "AIFF", 8) || Starts(head, size, "AIFC", 8)))
    return ".aiff";
  if (Starts(head, size, "riff") && size >= 16) return ".w64";  // Sony Wave64's GUID begins so
  if (Starts(head, size, "fLaC")) return ".flac";
  if (Starts(head, size, "OggS")) return ".ogg";
  if (Starts(head, size, ".snd")) return ".au";
  if (Starts(head, size, "caff")) return ".caf";
  if (Starts(head, size, "ID3")) return ".mp3";
  // An MP3 frame header without a tag: 11 sync bits, then a valid layer.
  if (size >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0) return ".mp3";
  return "";
}

bool HasRecordingExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  // Lower-cased so that PASS.WAV matches ".wav"; the unsigned char parameter keeps bytes above 127
  // from reaching tolower as negative values, which is undefined.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".wav" || IsSoundFileExtension(extension);
}

std::vector<TArchiveRecording> FindRecordings(const fs::path& source, const fs::path& skip) {
  std::vector<TArchiveRecording> found;
  std::error_code ec;
  // Both sides of the later comparison are canonical, so a relative or symlinked spelling of the
  // folder still matches.
  const fs::path skipped = skip.empty() ? fs::path() : fs::weakly_canonical(skip, ec);
  fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code statError;
    // status follows symlinks, so a link to a file is judged as its target, while the iterator's
    // default options do not descend into linked folders.
    const fs::file_status status = entry.status(statError);
    if (statError) continue;
    if (fs::is_directory(status)) {
      if (!skipped.empty() && fs::weakly_canonical(entry.path(), statError) == skipped)
        it.disable_recursion_pending();
      continue;
    }
    TArchiveRecording recording;
    recording.Path = entry.path();
    recording.RelativePath = entry.path().lexically_relative(source).generic_string();
    if (fs::is_regular_file(status)) {
      // A named recording is taken even when unreadable: it is listed as failed.
      const bool named = HasRecordingExtension(entry.path());
      const std::string content = ContentExtensionOf(entry.path());
      if (content.empty() && !named) continue;
      // Left empty for a named file even when its content disagrees: FLAC data in pass.wav is
      // still decoded under its own name.
      if (!named) recording.ContentExtension = content;
    } else {
      // A pipe or device is never opened here (it could block); one named
      // like a recording is handed to a worker, whose time limit guards it.
      if (!HasRecordingExtension(entry.path())) continue;
      recording.Regular = false;
    }
    found.push_back(std::move(recording));
  }
  // Directory order is unspecified; sorting gives the same list for the same tree.
  std::sort(found.begin(), found.end(), [](const TArchiveRecording& a, const TArchiveRecording& b) {
    return a.RelativePath < b.RelativePath;
  });
  return found;
}

std::optional<TFileIdentity> StatIdentity(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  TFileIdentity identity;
  // st_size has no dependable meaning for a pipe or device, so those count as 0 bytes.
  identity.Bytes = S_ISREG(info.st_mode) ? uintmax_t(info.st_size) : 0;
  identity.ModifiedNanoseconds = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return identity;
}

std::optional<TFileIdentity> FullIdentity(const fs::path& path) {
  std::optional<TFileIdentity> identity = StatIdentity(path);
  // A pipe or device returns here with an empty Hash, before anything is opened.
  if (!identity || !fs::is_regular_file(path)) return identity;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::nullopt;
  identity->Hash = ContentHash(file.get());
  return identity;
}

// The digits are stored in the records and compared on the next run, so any change to the mixing
// makes finished regular recordings decode again.
std::string ContentHash(std::FILE* file) {
  // Eight bytes at a time through a multiply-rotate mix, then the length:
  // a few GB/s, so hashing costs little beside decoding.
  constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull, Prime2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t hash = 0x27D4EB2F165667C5ull, length = 0;
  // The size is a multiple of 8, so only the last, short read leaves bytes for the tail loop: a
  // 9-byte file is one word and one single byte.
  std::array<uint8_t, 1 << 16> buffer;
  for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    length += got;
    size_t i = 0;
    for (; i + 8 <= got; i += 8) {
      uint64_t word;
      std::memcpy(&word, buffer.data() + i, 8);
      hash ^= word * Prime2;
      hash = ((hash << 31) | (hash >> 33)) * Prime1;
    }
    for (; i < got; ++i) hash = ((hash ^ buffer[i]) * Prime1) ^ (hash >> 29);
  }
  hash ^= length;
  // Multiplication carries only upwards; these shifts bring the high bits back down into the low
  // digits.
  hash ^= hash >> 33;
  hash *= Prime2;
  hash ^= hash >> 29;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}
