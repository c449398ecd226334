/*
 * Turns JSON run reports into TArchiveEntry records, singly or for a whole output folder.
 * ReadArchiveEntry parses the document, settles the entry's names and source, then has ReadInput,
 * ReadNoaa and ReadTime fill in the rest; ReadInput must come before ReadTime, which uses the
 * recording's length. Lookups answer a missing or mistyped key with an empty value, so a sparse
 * report still makes an entry. The folder walk passes over files that are no report and sorts what
 * remains.
 */
#include "archive/ArchiveEntry.h"

#include <algorithm>
#include <fstream>

#include "archive/StartTime.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// A null or a value of another type reads the same as a missing key.
std::string Text(const ordered_json& node, const char* key) {
  const auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The nullopt keeps an unknown number apart from a real 0. A fractional value read as an integer
// loses its fraction: 12.7 becomes 12.
template <typename T>
std::optional<T> Number(const ordered_json& node, const char* key) {
  const auto it = node.find(key);
  if (it == node.end() || !it->is_number()) return std::nullopt;
  return it->get<T>();
}

// Returns a reference into node, so node must outlive it. The static empty object gives a missing
// key something to refer to, which lets lookups be chained without tests in between.
const ordered_json& Object(const ordered_json& node, const char* key) {
  static const ordered_json none = ordered_json::object();
  const auto it = node.find(key);
  return it != node.end() && it->is_object() ? *it : none;
}

// A path a job runner's report names, as the index reads it: an absolute
// one as it is, a relative one from the report's own folder. The folder the
// job ran in is not recorded, and the current one is none of the report's
// business: the index is the same from wherever it is made.
fs::path FromReport(const fs::path& reportFile, const std::string& named) {
  const fs::path path(named);
  return path.is_absolute() ? path : reportFile.parent_path() / path;
}

// A file the report names, relative to the output folder: the archive
// runner's names are already; a job runner's are as its command gave them
// (absolute, or relative to the report's folder), found beside the report
// when nothing else holds them.
std::string OutputRelative(const fs::path& outputFolder, const fs::path& reportFile,
                           const std::string& named) {
  // With output folder /out, report /out/a/p.json and the name "p.png", /out/p.png is tried first,
  // then /out/a/p.png; if the second is the one that exists, the result is "a/p.png".
  std::error_code ec;
  const fs::path path(named);
  std::vector<fs::path> candidates;
  if (!path.is_absolute()) candidates.push_back(outputFolder / path);
  candidates.push_back(FromReport(reportFile, named));
  candidates.push_back(reportFile.parent_path() / path.filename());
  // The folder and the candidate are both made canonical, otherwise a symbolic link or a ".." in
  // one of them could make a file inside the folder look as if it lay outside.
  const fs::path base = fs::weakly_canonical(outputFolder, ec);
  for (const fs::path& candidate : candidates) {
    if (!fs::exists(candidate, ec)) continue;
    const fs::path relative = fs::weakly_canonical(candidate, ec).lexically_relative(base);
    // A relative path that starts with ".." leaves the output folder, so the next candidate is
    // tried. When none fits, the name is returned as the report gave it.
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  }
  return path.generic_string();
}

std::string WithoutJsonExtension(const std::string& name) {
  const std::string suffix = ".json";
  // The size must exceed the suffix, so a name that is just ".json" is kept and the result is not
  // empty.
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    return name.substr(0, name.size() - suffix.size());
  return name;
}

// Channels and sample rate fall back to 0, while seconds and lines stay unset when the report
// lacks them.
void ReadInput(const ordered_json& report, TArchiveEntry& entry) {
  const ordered_json& input = Object(report, "input");
  const ordered_json& format = Object(input, "format");
  entry.Container = Text(format, "container");
  entry.Encoding = Text(format, "encoding");
  entry.Channels = Number<int32_t>(format, "channels").value_or(0);
  entry.SampleRate = Number<int32_t>(format, "sample_rate").value_or(0);
  entry.Seconds = Number<double>(format, "seconds");
  entry.Recognised = Text(Object(report, "recognised"), "name");
  entry.Lines = Number<int32_t>(report, "lines_decoded");
}

void ReadNoaa(const ordered_json& report, TArchiveEntry& entry) {
  const ordered_json& noaa = Object(report, "noaa");
  entry.SensorModel = Text(noaa, "sensor_model");
  entry.ChannelA = Text(noaa, "channel_a");
  entry.SwitchLine = Number<int32_t>(noaa, "switch_line");
  const ordered_json& snr = Object(noaa, "snr_db");
  entry.SnrMin = Number<double>(snr, "min");
  entry.SnrMax = Number<double>(snr, "max");
  entry.SnrMedian = Number<double>(snr, "median");
  // Elements that are not numbers are dropped, and the values after them move up a place.
  if (const auto along = snr.find("along_pass"); along != snr.end() && along->is_array())
    for (const ordered_json& value : *along)
      if (value.is_number()) entry.SnrAlongPass.push_back(value.get<double>());
  const ordered_json& temperature = Object(noaa, "temperature_celsius");
  entry.TemperatureMin = Number<double>(temperature, "min");
  entry.TemperatureMax = Number<double>(temperature, "max");
}

void ReadTime(const ordered_json& archive, const fs::path& reportFile, const std::string& inputFile,
              TArchiveEntry& entry) {
  // The key's presence decides, not its value: a null here means the time is unknown, and no guess
  // from the file follows.
  if (archive.contains("time")) {
    entry.Time = Number<int64_t>(archive, "time");
    entry.TimeFrom = Text(archive, "time_from");
    return;
  }
  // A job runner's report: the recording's name, or its file if still there.
  if (inputFile.empty()) return;
  const TRecordingTime time =
      RecordingTimeOf(FromReport(reportFile, inputFile), entry.Seconds.value_or(0.0));
  entry.Time = time.Seconds;
  if (time.Seconds) entry.TimeFrom = time.From;
}

}  // namespace

// The kinds form the outer loop, so false colour wins even when the main picture is listed first.
// The pointer refers into files and lasts as long as that vector is unchanged.
const TArchiveFile* GalleryPicture(const std::vector<TArchiveFile>& files) {
  for (const char* kind : {"false-colour", "main"})
    for (const TArchiveFile& file : files)
      if (file.Kind == kind) return &file;
  return nullptr;
}

// The suffix is added to the full name, not put in place of the extension, so pass.wav and
// pass.flac in one folder get separate records.
std::string RecordName(const std::string& relativeSource, const char* suffix) {
  return relativeSource + suffix;
}

std::optional<TArchiveEntry> ReadArchiveEntry(const fs::path& outputFolder, const fs::path& reportFile,
                                              const std::string& recordName) {
  std::ifstream in(reportFile, std::ios::binary);
  if (!in) return std::nullopt;
  // With exceptions turned off, broken JSON yields a discarded value, which is no object and so
  // ends in nullopt below.
  ordered_json document = ordered_json::parse(in, nullptr, false);
  if (!document.is_object() || !document.contains("report_version") || !document.contains("exit"))
    return std::nullopt;

  TArchiveEntry entry;
  std::error_code ec;
  entry.Report = !recordName.empty() ? recordName
                                     : fs::weakly_canonical(reportFile, ec)
                                           .lexically_relative(fs::weakly_canonical(outputFolder, ec))
                                           .generic_string();
  // "sub/pass.wav.json" gives the stem "sub/pass.wav" and the page "sub/pass.wav.html", beside the
  // record.
  const std::string stem = WithoutJsonExtension(entry.Report);
  entry.Page = stem + ".html";
  const ordered_json& archive = Object(document, "archive");
  const std::string inputFile = Text(Object(document, "input"), "file");
  entry.Source = Text(archive, "source");
  // Source is also the sort key and the shown title, so it falls back to the report's input file
  // and then to the record's stem.
  if (entry.Source.empty()) entry.Source = inputFile.empty() ? stem : inputFile;
  entry.Thumbnail = Text(archive, "thumbnail");

  ReadInput(document, entry);
  ReadNoaa(document, entry);
  ReadTime(archive, reportFile, inputFile, entry);
  if (const auto files = document.find("files"); files != document.end() && files->is_array())
    for (const ordered_json& file : *files)
      if (file.is_object())
        entry.Files.push_back(
            {OutputRelative(outputFolder, reportFile, Text(file, "path")), Text(file, "kind")});
  const ordered_json& exit = Object(document, "exit");
  entry.Status = Text(exit, "status");
  entry.Reason = Text(exit, "reason");
  // Moved last, because archive and exit are references into document.
  entry.Document = std::move(document);
  return entry;
}

std::vector<TArchiveEntry> ReadArchiveEntries(const fs::path& outputFolder) {
  std::vector<TArchiveEntry> entries;
  std::error_code ec;
  // A folder that cannot be opened gives an empty result, and an error on the way ends the walk
  // with the entries found so far; neither is reported to the caller.
  fs::recursive_directory_iterator it(outputFolder, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) {
      if (it->path().filename() == ArchiveWorkFolder) it.disable_recursion_pending();
      continue;
    }
    // Just the index at the top is passed over by name. A file called index.json further down is
    // still tried as a report.
    if (it->path().extension() != ".json" || it->path() == outputFolder / "index.json") continue;
    if (std::optional<TArchiveEntry> entry = ReadArchiveEntry(outputFolder, it->path()))
      entries.push_back(std::move(*entry));
  }
  // Report breaks ties between equal sources, so the order does not depend on how the file system
  // lists the folder.
  std::sort(entries.begin(), entries.end(), [](const TArchiveEntry& a, const TArchiveEntry& b) {
    return a.Source != b.Source ? a.Source < b.Source : a.Report < b.Report;
  });
  return entries;
}
