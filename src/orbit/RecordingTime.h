#pragma once

// When a recording started, in UTC. Receiving programs put the start into the
// file name in many forms; the user can state it; failing both, the file's
// modification time (written when recording ended) less the recording's length
// is the best guess.

#include <cstdint>
#include <optional>
#include <string>

// The UTC start of a recording from its file name's stamp, in the common forms
// that receiving programs write: 2016-08-10_12-34-56, 20160810_123456,
// 20160810-123456Z, 2016-08-10T12:34:56+02:00, gqrx_20160810_123456_137100000,
// 2016-08-10 12.34 ... Seconds may be missing. A stated zone ("Z", "+02:00",
// "-0500", "UTC") converts a local time to UTC; without one the stamp is taken
// as UTC, which is what most receiving programs write. nullopt when the name
// holds no valid stamp. Only the file's own name is looked at, not its folder.
std::optional<int64_t> StartTimeFromFileName(const std::string& fileName);  // Unix seconds, UTC

// An ISO 8601 time as given on the command line: "2016-08-10T12:34:56Z",
// "2016-08-10 12:34:56", "2016-08-10T12:34", "20160810T123456Z" or with a zone
// offset; UTC when no zone is given; fractions of a second are dropped.
// nullopt when the text is not such a time as a whole.
std::optional<int64_t> ParseIsoTime(const std::string& text);  // Unix seconds, UTC

// Unix seconds of a UTC calendar time; the fields are not checked.
int64_t UnixSecondsFromUtc(int year, int month, int day, int hour, int minute, int second);

// "2016-08-10 12:34:56 UTC".
std::string FormatUtcTime(int64_t unixSeconds);

// Where a recording's start time came from.
enum TStartTimeSource { stOption, stFileName, stModificationTime, stUnknown };

struct TRecordingStart {
  int64_t UnixSeconds = 0;  // UTC
  TStartTimeSource Source = stUnknown;
};

// The start of a recording: the stated time when given, else the file name's
// stamp, else the file's modification time less lengthSeconds. Source
// stUnknown when none of them is available (the file cannot be looked at).
TRecordingStart RecordingStartTime(const std::optional<int64_t>& statedStart, const std::string& path,
                                   double lengthSeconds);

// The statistics line that says which start was used:
// "Recording start: 2016-08-10 12:34:56 UTC (from the file name)".
std::string RecordingStartLine(const TRecordingStart& start);
