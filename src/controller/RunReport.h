#pragma once

// What one run of the program did, for station automation: the controller
// fills it as the run goes (the other parts add what they know), and the
// program writes it as one JSON document (--report FILE; docs/report.md has
// the schema). Everything optional is absent from a run that did not get
// that far.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "controller/ExitCodes.h"

// The recording as stored, in the sound-file library's words.
struct TReportInputFormat {
  std::string Container;   // "WAV", "FLAC", ...
  std::string Encoding;    // "Signed 16 bit PCM", "Unsigned 8 bit PCM", "32 bit float", ...
  int32_t Channels = 0;
  int32_t SampleRate = 0;  // Hz, as the file states it
  int64_t Frames = 0;
};

struct TReportRange {
  double Min = 0.0;
  double Max = 0.0;
};

struct TReportTemperatures {  // degrees Celsius
  double Min = 0.0;
  double Percentile1 = 0.0;
  double Percentile99 = 0.0;
  double Max = 0.0;
};

struct TReportNoaa {
  std::string SensorModel;  // "NOAA 14", ..., "unknown"
  // What channel A carries: "all-sensor-2", "all-sensor-3", "sensor-2-then-3",
  // "sensor-3-then-2"; empty when the identification failed.
  std::string ChannelA;
  std::optional<int32_t> SwitchLine;  // first line of the second sensor, lines as decoded
  // Telemetry: one record per decoded line.
  int32_t TelemetryLines = 0;
  int32_t MinuteMarkerLine = 0;  // phase 0 .. 119 of the minute markers
  int32_t FirstCleanLine = 0;    // first line kept by the noise crop
  std::optional<double> MedianZeroLevel;  // raw scale
  std::optional<double> MedianGain;       // raw units per calibrated unit
  std::vector<double> WedgesA, WedgesB;   // wedges 1 .. 16, calibrated 14-bit scale; empty: unknown
  std::optional<TReportTemperatures> TemperatureCelsius;  // over the scene's pixels
  std::optional<TReportRange> SnrDecibels;         // over the lines
  std::optional<double> MedianSnrDecibels;
  std::vector<double> SnrAlongPassDecibels;  // the lines in up to 64 equal runs, each's median
};

struct TReportFile {
  std::string Path;
  // "main", "overlay", "channel-a", "channel-b", "false-colour", "noaa-statistics"
  std::string Kind;
  std::string Format;  // "bmp", "jpeg", "png", "text"
  uintmax_t Bytes = 0;
};

// The report's format of a file the program writes, by its extension (in
// lower case, with its dot): "bmp", "jpeg" (".jpg"), "png", "text" (".dat",
// the NOAA statistics); empty for any other, under which nothing is written.
const char* ReportFileFormat(const std::string& extension);

struct TRunReport {
  std::vector<std::string> Arguments;  // the program's, without its name

  std::string InputFile;                        // as given; empty: no source was opened
  std::optional<TReportInputFormat> InputFormat;
  std::optional<std::string> Conversion;        // how the input was converted for decoding
  std::optional<double> LevelGain;              // the level normalisation's gain

  std::optional<int> FormatCode;                // the analysis result: CodeOfFormat, 0 not recognised
  std::optional<double> MeasuredRate;           // Hz, by autocorrelation
  std::optional<int32_t> AppliedRate;           // Hz, the decoder's
  std::optional<int32_t> LinesDecoded;          // rows of the raw picture
  std::optional<int32_t> PictureWidth, PictureHeight;  // of the main picture
  std::optional<TReportNoaa> Noaa;

  std::vector<TReportFile> Files;
  std::vector<std::string> Warnings;

  TRunOutcome Outcome = roNoPicture;
  std::string Reason;  // what the user can act on; empty for a success
  bool Failed = false;  // a failure has set Outcome and Reason
  // The recording ended before the length it stated (a file that shrank
  // while it was read, a cut compressed file): a success says so.
  bool RecordingEndedEarly = false;

  // Keeps the program's arguments and the warnings given before the first
  // source; forgets everything about an earlier source.
  void BeginSource(const std::string& fileName);
  // The first failure of a run is its outcome and reason; a later one only
  // adds a warning.
  void Fail(TRunOutcome outcome, const std::string& reason);
  // The outcome of a run that did not fail (roRecordingEndedEarly for a
  // picture from a recording that ended early).
  void Succeed(TRunOutcome outcome);
  void Warn(const std::string& text);
  TExitCode ExitCode() const { return ExitCodeFor(Outcome); }
};

// "Meteor", "Resurs", "NOAA APT", ... for the reported codes 1 .. 8 (CodeOfFormat); "not
// recognised" otherwise.
const char* FormatNameOf(int code);

// The report as a JSON document (two-space indented, ending in a newline).
std::string ReportJson(const TRunReport& report);

// Writes the document safely (files/SafeFile.h), so a reader never sees half
// a report. Refuses, writing nothing, a path that is not a regular file or
// that is the run's input or one of the files it wrote. False with the reason.
bool WriteReport(const TRunReport& report, const std::filesystem::path& path, std::string& problem);

// The exit code of a run that ends with its report written to reportFile
// (none when empty): the outcome's code, or ecReportNotWritten, with the
// reason on err, when the report could not be written.
int FinishReport(const TRunReport& report, const std::string& reportFile, std::FILE* err);
