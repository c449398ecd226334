#pragma once

// When a recording was made, for the archive's index: the stamp in its file
// name when the name carries one, else its file's modification time less
// its length.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct TRecordingTime {
  std::optional<int64_t> Seconds;  // UTC Unix seconds; nullopt: unknown
  const char* From = "";           // "file-name" or "file-time"; "" when unknown
};

// lengthSeconds: the recording's length, 0 when unknown.
TRecordingTime RecordingTimeOf(const std::filesystem::path& recording, double lengthSeconds);

// "2024-05-01T12:34:56Z".
std::string IsoTime(int64_t unixSeconds);
