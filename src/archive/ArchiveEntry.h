#pragma once

// One recording of an archive as its record tells it: the run report that
// decoding it wrote (docs/report.md), with the "archive" key the archive
// runner adds (where the recording lies, what its content was, when it was
// made). A report written by a job runner of one's own has no such key; the
// entry then takes what it can from the report alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct TArchiveFile {
  std::string Path;  // relative to the output folder, '/'-separated
  std::string Kind;  // "main", "channel-a", ..., as the report names it
};

struct TArchiveEntry {
  std::string Source;      // the recording, relative to the archive (or as the report gives it)
  std::string Report;      // the record, relative to the output folder
  std::string Page;        // the pass's page, relative to the output folder
  std::string Thumbnail;   // empty: none

  std::string Container, Encoding;  // empty: unknown
  int32_t Channels = 0, SampleRate = 0;
  std::optional<double> Seconds;
  std::string Recognised;  // "NOAA APT", ..., "not recognised"; empty: not analysed
  std::optional<int64_t> Time;  // UTC Unix seconds
  std::string TimeFrom;         // "file-name", "file-time"; empty without a time
  std::optional<int32_t> Lines;
  std::optional<double> SnrMin, SnrMax, SnrMedian;  // dB
  std::vector<double> SnrAlongPass;                 // dB, the pass in equal slices
  std::string SensorModel, ChannelA;
  std::optional<int32_t> SwitchLine;
  std::optional<double> TemperatureMin, TemperatureMax;  // degrees Celsius
  std::vector<TArchiveFile> Files;
  std::string Status;  // the report's exit status, or "timed-out", "crashed"
  std::string Reason;  // empty for a success

  nlohmann::ordered_json Document;  // the record as read

  bool Succeeded() const { return Status == "written" || Status == "decoded"; }
};

// The picture a gallery shows of a pass: false colour, else the main
// picture; nullptr when it has neither.
const TArchiveFile* GalleryPicture(const std::vector<TArchiveFile>& files);

// The record at reportFile (inside outputFolder) as an entry; nullopt when
// the file is no run report. A record read before it is moved into place
// gives its name there (relative to outputFolder) as recordName.
std::optional<TArchiveEntry> ReadArchiveEntry(const std::filesystem::path& outputFolder,
                                              const std::filesystem::path& reportFile,
                                              const std::string& recordName = {});

// Every run report below the output folder, sorted by Source.
std::vector<TArchiveEntry> ReadArchiveEntries(const std::filesystem::path& outputFolder);

// Names beside a recording's outputs: "sub/pass.wav" + ".json", ".html", ...
std::string RecordName(const std::string& relativeSource, const char* suffix);

// Where the archive runner works: inside the output folder, never listed,
// emptied at the start of every run.
inline constexpr const char* ArchiveWorkFolder = ".orbitview-work";
