/*
 * Keeps the record of one run and turns it into a JSON document and an exit code. BeginSource
 * resets the record for a new source, then Fail, Succeed and Warn settle the outcome while other
 * code fills in the fields. At the end FinishReport calls WriteReport, which renders the text with
 * ReportJson and puts it on disk. The top-level keys and their order are the same for every run: a
 * stage that was not reached gives null, not a missing key.
 */
#include "controller/RunReport.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "OrbitviewVersion.h"
#include "files/SafeFile.h"

using nlohmann::ordered_json;

// fileName must not refer to a string inside this report, because the reset empties it before it
// is copied into InputFile.
void TRunReport::BeginSource(const std::string& fileName) {
  std::vector<std::string> arguments = std::move(Arguments);
  // Warnings of the start-up (settings, colour maps) belong to the first run.
  std::vector<std::string> warnings;
  // An empty InputFile means no source has begun yet. From the second source on, the earlier
  // warnings go with the reset.
  if (InputFile.empty()) warnings = std::move(Warnings);
  *this = TRunReport{};
  Arguments = std::move(arguments);
  Warnings = std::move(warnings);
  InputFile = fileName;
}

void TRunReport::Fail(TRunOutcome outcome, const std::string& reason) {
  // Failed stays set until BeginSource, so Outcome and Reason keep describing the first failure.
  if (Failed) {
    Warn(reason);
    return;
  }
  Failed = true;
  Outcome = outcome;
  Reason = reason;
}

void TRunReport::Succeed(TRunOutcome outcome) {
  // Has no effect after Fail. RecordingEndedEarly is read here, so it must be set before this
  // call.
  if (!Failed) Outcome = RecordingEndedEarly ? roRecordingEndedEarly : outcome;
}

void TRunReport::Warn(const std::string& text) { Warnings.push_back(text); }

// The comparison is exact, so ".JPG" gives the empty string; callers lower the case first.
const char* ReportFileFormat(const std::string& extension) {
  if (extension == ".bmp") return "bmp";
  if (extension == ".jpg") return "jpeg";
  if (extension == ".png") return "png";
  if (extension == ".dat") return "text";
  return "";
}

const char* FormatNameOf(int code) {
  static const char* const names[] = {"not recognised", "Meteor",  "Resurs",   "NOAA APT", "Okean",
                                      "SICH",           "Okean-O", "Meteosat", "WEFAX"};
  // Entry 0 doubles as the fallback, and the range check keeps a code such as 9 or -1 from
  // indexing outside the table.
  return code >= 1 && code <= 8 ? names[code] : names[0];
}

namespace {

template <typename T>
ordered_json Optional(const std::optional<T>& value) {
  // Tests presence, not value: a stored 0 is written as 0, and only an empty optional becomes
  // null.
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json Range(const std::optional<TReportRange>& range) {
  if (!range) return nullptr;
  return {{"min", range->Min}, {"max", range->Max}};
}

ordered_json Temperatures(const std::optional<TReportTemperatures>& t) {
  if (!t) return nullptr;
  return {{"min", t->Min}, {"p01", t->Percentile1}, {"p99", t->Percentile99}, {"max", t->Max}};
}

ordered_json NoaaJson(const TReportNoaa& noaa) {
  ordered_json telemetry = {
      {"lines", noaa.TelemetryLines},
      {"minute_marker_line", noaa.MinuteMarkerLine},
      {"first_clean_line", noaa.FirstCleanLine},
      {"median_zero_level", Optional(noaa.MedianZeroLevel)},
      {"median_gain", Optional(noaa.MedianGain)},
      {"wedges_a", noaa.WedgesA.empty() ? ordered_json(nullptr) : ordered_json(noaa.WedgesA)},
      {"wedges_b", noaa.WedgesB.empty() ? ordered_json(nullptr) : ordered_json(noaa.WedgesB)},
  };
  ordered_json snr = Range(noaa.SnrDecibels);
  // Indexing a null value by key would turn it into an object, so the extra keys are added only
  // when there is a range; otherwise "snr_db" stays null.
  if (!snr.is_null()) {
    snr["median"] = Optional(noaa.MedianSnrDecibels);
    snr["along_pass"] = noaa.SnrAlongPassDecibels;
  }
  return {
      {"sensor_model", noaa.SensorModel},
      {"channel_a", noaa.ChannelA.empty() ? ordered_json(nullptr) : ordered_json(noaa.ChannelA)},
      {"switch_line", Optional(noaa.SwitchLine)},
      {"telemetry", std::move(telemetry)},
      {"temperature_celsius", Temperatures(noaa.TemperatureCelsius)},
      {"snr_db", std::move(snr)},
  };
}

}  // namespace

std::string ReportJson(const TRunReport& report) {
  ordered_json input = {{"file", report.InputFile.empty() ? ordered_json(nullptr)
                                                         : ordered_json(report.InputFile)}};
  if (report.InputFormat) {
    const TReportInputFormat& f = *report.InputFormat;
    // The cast comes before the division to keep fractions: 1323000 frames at 11025 Hz give 120.0
    // seconds. A rate of 0 gives 0.0 instead of a division by zero.
    input["format"] = {{"container", f.Container},   {"encoding", f.Encoding},
                       {"channels", f.Channels},     {"sample_rate", f.SampleRate},
                       {"frames", f.Frames},
                       {"seconds", f.SampleRate > 0 ? double(f.Frames) / f.SampleRate : 0.0}};
  } else {
    input["format"] = nullptr;
  }
  input["conversion"] = Optional(report.Conversion);
  input["level_gain"] = Optional(report.LevelGain);

  ordered_json recognised = nullptr;
  // Code 0 is still a result and is written with its name; null means that no analysis result was
  // set.
  if (report.FormatCode)
    recognised = {{"code", *report.FormatCode}, {"name", FormatNameOf(*report.FormatCode)}};

  ordered_json picture = nullptr;
  // Needs both sides; one alone leaves the picture null.
  if (report.PictureWidth && report.PictureHeight)
    picture = {{"width", *report.PictureWidth}, {"height", *report.PictureHeight}};

  // Made an array explicitly, so that a run without files reports [] and not null.
  ordered_json files = ordered_json::array();
  for (const TReportFile& file : report.Files)
    files.push_back(
        {{"path", file.Path}, {"kind", file.Kind}, {"format", file.Format}, {"bytes", file.Bytes}});

  const ordered_json document = {
      {"report_version", 1},
      {"program", {{"name", "orbitview"}, {"version", ORBITVIEW_VERSION}}},
      {"arguments", report.Arguments},
      {"input", std::move(input)},
      {"recognised", std::move(recognised)},
      {"sampling_rate",
       {{"header", report.InputFormat ? ordered_json(report.InputFormat->SampleRate)
                                      : ordered_json(nullptr)},
        {"measured", Optional(report.MeasuredRate)},
        {"applied", Optional(report.AppliedRate)}}},
      {"lines_decoded", Optional(report.LinesDecoded)},
      {"picture", std::move(picture)},
      {"noaa", report.Noaa ? NoaaJson(*report.Noaa) : ordered_json(nullptr)},
      {"files", std::move(files)},
      {"warnings", report.Warnings},
      {"exit",
       {{"code", int(report.ExitCode())},
        {"status", OutcomeName(report.Outcome)},
        {"reason", report.Reason.empty() ? ordered_json(nullptr) : ordered_json(report.Reason)}}},
  };
  // Invalid UTF-8 in a file name or message is replaced rather than thrown.
  return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

bool WriteReport(const TRunReport& report, const std::filesystem::path& path, std::string& problem) {
  // The report never replaces the recording it describes or a file the run
  // wrote.
  std::vector<std::string> others{report.InputFile};
  for (const TReportFile& file : report.Files) others.push_back(file.Path);
  // An empty answer means the path may be written. The check comes before the file object exists,
  // so a refused target is not touched.
  if (const std::string refused = RefusedTarget(path.string(), others); !refused.empty()) {
    problem = "cannot write the report " + path.string() + ": " + refused;
    return false;
  }
  const std::string text = ReportJson(report);
  TSafeFile file(path.string());
  // The steps stop at the first that fails, and Commit is reached only after the whole text was
  // written.
  if (file.Open() && file.Write(text.data(), text.size()) && file.Commit()) return true;
  problem = "cannot write the report " + path.string() + ": " + file.Reason();
  return false;
}

// A report that cannot be written replaces the run's own exit code, even that of a failed run.
int FinishReport(const TRunReport& report, const std::string& reportFile, std::FILE* err) {
  if (reportFile.empty()) return report.ExitCode();
  std::string problem;
  if (WriteReport(report, reportFile, problem)) return report.ExitCode();
  std::fprintf(err, "orbitview: %s\n", problem.c_str());
  return ecReportNotWritten;
}
