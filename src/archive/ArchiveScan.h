#pragma once

// Finding the recordings of an archive: every file under a folder that the
// program reads as a recording, judged by its first bytes (a file named like
// a recording is taken too, so that a damaged one is listed as a failure
// rather than silently left out), and what identifies one file's content
// between runs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TArchiveRecording {
  std::string RelativePath;         // below the archive's folder, '/'-separated
  std::filesystem::path Path;       // as found under the archive's folder
  bool Regular = true;              // false: a pipe or device named like a recording
  // A recording whose name has no extension the program reads: the one its
  // content calls for (".wav", ".flac", ...), under which it is decoded.
  std::string ContentExtension;
};

// Every recording below source, sorted by RelativePath (byte order); folders
// below skip (the output folder, when it lies inside the archive) are left
// out. Unreadable folders are passed over.
std::vector<TArchiveRecording> FindRecordings(const std::filesystem::path& source,
                                              const std::filesystem::path& skip);

// The extension of the sound file whose first bytes these are (".wav" for
// RIFF/RF64 wave, ".flac", ".ogg", ".mp3", ".aiff", ".au", ".caf", ".w64"),
// or "" when they are none the program reads.
const char* SoundFileExtensionFor(const uint8_t* head, size_t size);
inline bool LooksLikeSoundFile(const uint8_t* head, size_t size) { return *SoundFileExtensionFor(head, size); }

// True for an extension the program reads recordings under (".wav",
// ".flac", ...), in any case.
bool HasRecordingExtension(const std::filesystem::path& path);

// What a file's content was when it was decoded: compared on the next run
// to tell a file already done from one that changed.
struct TFileIdentity {
  uintmax_t Bytes = 0;
  int64_t ModifiedNanoseconds = 0;  // since the Unix epoch
  std::string Hash;                 // 16 hex digits over the whole content; empty: not read

  bool operator==(const TFileIdentity&) const = default;
};

// Size and modification time only (no read: a pipe would block).
std::optional<TFileIdentity> StatIdentity(const std::filesystem::path& path);
// With the content hash of a regular file; nullopt when it cannot be read.
std::optional<TFileIdentity> FullIdentity(const std::filesystem::path& path);

// A 64-bit hash of the bytes, as 16 lower-case hex digits. Not
// cryptographic: it tells a changed recording from the one decoded.
std::string ContentHash(std::FILE* file);
