/*
 * Turns a RecordingStartTime result into the index's seconds and source label, and formats such
 * seconds as UTC text.
 */
#include "archive/StartTime.h"

#include <ctime>

#include "orbit/RecordingTime.h"

TRecordingTime RecordingTimeOf(const std::filesystem::path& recording, double lengthSeconds) {
  const TRecordingStart start = RecordingStartTime(std::nullopt, recording.string(), lengthSeconds);
  switch (start.Source) {
    case stFileName: return {start.UnixSeconds, "file-name"};
    case stModificationTime: return {start.UnixSeconds, "file-time"};
    default: return {};
  }
}

std::string IsoTime(int64_t unixSeconds) {
  const std::time_t time = std::time_t(unixSeconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  // The twenty characters of a four-digit year's stamp and the terminating zero fit in 32.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}
