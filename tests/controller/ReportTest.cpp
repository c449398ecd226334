// The program's --report document checked against the run it describes: a
// synthesized NOAA pass whose ground truth is known, and runs that fail, each
// with its exit code and reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "ControllerFixture.h"
#include "OrbitviewVersion.h"
#include "ProgramRun.h"

namespace {

using nlohmann::json;
using testsupport::FileNamesIn;
using testsupport::ReadText;
using testsupport::TProgramRun;

// 200 s of a NOAA 14 pass (400 lines, three telemetry frames) whose channel
// A switches from the visible to the 3.7 um sensor on a frame boundary.
synth::Options SwitchingPassOptions() {
  synth::Options options;
  options.Format = synth::Format::Noaa;
  options.Seconds = 200;
  options.Seed = 5;
  options.ChannelA = synth::ChannelAContent::VisibleThenInfrared;
  options.SwitchLine = 256;
  options.FrameLine = 0;
  return options;
}

const synth::Recording& SwitchingPass() {
  static const synth::Recording recording = synth::Synthesize(SwitchingPassOptions());
  return recording;
}

std::filesystem::path SwitchingPassFile() {
  return testsupport::SharedRecording("switching.wav", [] { return SwitchingPass(); });
}

json ReadReport(const std::filesystem::path& path) {
  const std::string text = ReadText(path);
  EXPECT_FALSE(text.empty()) << path;
  return json::parse(text, nullptr, false);
}

TEST(Report, NoaaPassDescribesTheRunAndTheFilesItWrote) {
  TProgramRun p;
  const auto reportFile = p.dir / "run.json";
  ASSERT_EQ(p.Run({"--report", reportFile.string(), SwitchingPassFile().string(),
                   (p.out / "pass.").string(), "f11020"}),
            0)
      << p.stdErr;
  const json r = ReadReport(reportFile);
  ASSERT_FALSE(r.is_discarded());
  const synth::Truth& truth = SwitchingPass().Truth;

  EXPECT_EQ(r["report_version"], 1);
  EXPECT_EQ(r["program"]["version"], ORBITVIEW_VERSION);
  EXPECT_EQ(r["arguments"].size(), 5u);
  EXPECT_EQ(r["input"]["file"], SwitchingPassFile().string());
  EXPECT_EQ(r["input"]["format"]["container"], "WAV");
  EXPECT_EQ(r["input"]["format"]["encoding"], "Signed 16 bit PCM");
  EXPECT_EQ(r["input"]["format"]["channels"], 1);
  EXPECT_EQ(r["input"]["format"]["frames"], int64_t(SwitchingPass().Samples.size()));
  EXPECT_DOUBLE_EQ(r["input"]["format"]["seconds"].get<double>(), 200.0);

  EXPECT_EQ(r["recognised"], (json{{"code", 3}, {"name", "NOAA APT"}}));
  EXPECT_EQ(r["sampling_rate"]["header"], 11025);
  EXPECT_NEAR(r["sampling_rate"]["measured"].get<double>(), truth.TrueRate, 2.0);
  EXPECT_EQ(r["sampling_rate"]["applied"], 11020);  // the F letter of this run
  // The level was measured and brought to NOAA's recommended peak of 18989
  // from the synthesizer's white carrier at -3 dBFS: 1.7 dB down, beyond the
  // 1.5 dB the level step leaves alone. The envelope's high percentile reads
  // the peak within a fraction of a dB.
  const double sentPeak = 32768 * std::pow(10.0, SwitchingPassOptions().LevelDb / 20);
  EXPECT_NEAR(r["input"]["level_gain"].get<double>(), 18989 / sentPeak, 0.02);
  // Two lines a second; the decoder keeps an even count of whole lines.
  const int lines = r["lines_decoded"];
  EXPECT_GE(lines, 396);
  EXPECT_LE(lines, 400);

  const json& noaa = r["noaa"];
  EXPECT_EQ(noaa["sensor_model"], "NOAA 14");
  EXPECT_EQ(noaa["channel_a"], "sensor-2-then-3");
  // In decoded lines: the decoder's first line is the first one it found a
  // sync in, at most two into the recording.
  const int switchLine = noaa["switch_line"];
  EXPECT_LE(switchLine, truth.Noaa.SwitchLine);
  EXPECT_GE(switchLine, truth.Noaa.SwitchLine - 2);
  EXPECT_EQ(noaa["telemetry"]["lines"], lines);
  // The wedges of channel B rise in eighths of the scale over wedges 1 .. 8.
  const auto wedgesB = noaa["telemetry"]["wedges_b"].get<std::vector<double>>();
  ASSERT_EQ(wedgesB.size(), 16u);
  for (size_t i = 1; i < 8; ++i) EXPECT_GT(wedgesB[i], wedgesB[i - 1] + 1000) << "wedge " << i + 1;
  // The scene's temperatures: the patches lie within the extremes, and the
  // coldest and warmest, each a large area, are the 1st and 99th percentiles
  // (within the calibration's error and a grey level's step).
  ASSERT_FALSE(truth.Noaa.Patches.empty());
  const json& t = noaa["temperature_celsius"];
  double coldest = 1e9, warmest = -1e9;
  for (const synth::ThermalPatch& patch : truth.Noaa.Patches) {
    EXPECT_LE(t["min"].get<double>(), patch.Celsius) << patch.Name;
    EXPECT_GE(t["max"].get<double>(), patch.Celsius) << patch.Name;
    coldest = std::min(coldest, patch.Celsius);
    warmest = std::max(warmest, patch.Celsius);
  }
  EXPECT_NEAR(t["p01"].get<double>(), coldest, 2.0);
  EXPECT_NEAR(t["p99"].get<double>(), warmest, 2.0);
  // A noise-free pass: the space view is clean on (nearly) every line.
  EXPECT_GE(noaa["snr_db"]["median"].get<double>(), 50.0);
  EXPECT_LE(noaa["snr_db"]["max"].get<double>(), 20 * std::log10(16384.0 / 20));

  // Every file written, as it is on disk.
  std::vector<std::string> kinds, names;
  for (const json& file : r["files"]) {
    const std::filesystem::path path = file["path"].get<std::string>();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(file["bytes"].get<uintmax_t>(), std::filesystem::file_size(path)) << path;
    EXPECT_EQ(file["format"], "jpeg") << path;
    kinds.push_back(file["kind"]);
    names.push_back(path.filename().string());
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"main", "channel-a", "channel-b", "false-colour"}));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, FileNamesIn(p.out));

  EXPECT_EQ(r["warnings"], json::array());
  EXPECT_EQ(r["exit"], (json{{"code", 0}, {"status", "written"}, {"reason", nullptr}}));
  // Nothing is left beside the report.
  EXPECT_EQ(FileNamesIn(p.dir.path()), (std::vector<std::string>{"run.json", "stderr", "stdout"}));
}

// The SNR along a pass through an FM receiver whose carrier rises out of the
// noise and sinks back: low at both ends, highest in the middle, each value
// within the lines' range.
TEST(Report, SnrAlongThePassFollowsItsRiseAndFall) {
  TProgramRun p;
  const auto source = p.dir / "rising.wav";
  synth::Options options;
  options.Seconds = 200;
  options.Impair.Pass = true;
  options.Impair.FmCnrDb = 12;
  synth::WriteWave(source, synth::Synthesize(options));
  const auto reportFile = p.dir / "run.json";
  ASSERT_EQ(p.Run({"--report", reportFile.string(), source.string(), (p.out / "pass.").string()}), 0)
      << p.stdErr;
  const json snr = ReadReport(reportFile)["noaa"]["snr_db"];
  const auto along = snr["along_pass"].get<std::vector<double>>();
  ASSERT_EQ(along.size(), 64u);
  for (double value : along) {
    EXPECT_GE(value, snr["min"].get<double>() - 0.05);
    EXPECT_LE(value, snr["max"].get<double>() + 0.05);
  }
  const double middle = *std::max_element(along.begin() + 24, along.begin() + 40);
  EXPECT_GT(middle, along.front() + 6.0);
  EXPECT_GT(middle, along.back() + 6.0);
}

TEST(Report, AFastRecorderClockIsMeasuredAndCorrected) {
  TProgramRun p;
  const auto source = p.dir / "fast.wav";
  synth::Options options;
  options.Seconds = 120;
  options.TrueRate = 11036;  // 0.1 % fast
  synth::WriteWave(source, synth::Synthesize(options));
  const auto reportFile = p.dir / "run.json";
  ASSERT_EQ(p.Run({"--report", reportFile.string(), source.string(), (p.out / "pass.").string()}), 0)
      << p.stdErr;
  const json r = ReadReport(reportFile);
  ASSERT_FALSE(r.is_discarded());
  EXPECT_NEAR(r["sampling_rate"]["measured"].get<double>(), 11036.0, 1.0);
  const std::string conversion = r["input"]["conversion"].is_string() ? r["input"]["conversion"] : "";
  EXPECT_EQ(conversion.rfind("clock resampled from 1103", 0), 0u) << conversion;
  EXPECT_EQ(r["exit"]["status"], "written");
}

// Decoded, but no picture, on the specified line assembly: a pass clipped
// 6 dB beyond full scale, whose sync pulses its slicer no longer sees, and
// 14 s of a pass in the middle of 40 s of silence (50 lines).
std::filesystem::path ClippedPassFile() {
  return testsupport::SharedRecording("clipped.wav", [] {
    synth::Options options;
    options.Seconds = 40;
    options.LevelDb = 6;
    options.Seed = 3;
    return synth::Synthesize(options);
  });
}

std::filesystem::path PassInSilenceFile() {
  return testsupport::SharedRecording("in-silence.wav", [] {
    synth::Recording recording = testsupport::Synthesized(synth::Format::Noaa, 14);
    const std::vector<int16_t> silence(13 * 11025, 0);
    recording.Samples.insert(recording.Samples.begin(), silence.begin(), silence.end());
    recording.Samples.insert(recording.Samples.end(), silence.begin(), silence.end());
    return recording;
  });
}

TEST(Report, FailedRunsExitWithTheirCodeAndSayWhy) {
  struct TCase {
    const char* what;
    std::vector<std::string> args;  // after --report FILE; "OUT/" stands for the output folder
    int exitCode;
    std::string status;
    std::string reason;  // a part of the report's reason, also on standard error
    std::optional<int> recognised;
  };
  const std::string noaa = testsupport::NoaaRecording().string();
  const std::vector<TCase> cases = {
      {"too short", {testsupport::ShortRecording().string(), "OUT/pass."}, 1, "not-accepted",
       "lasting at least 30 seconds", std::nullopt},
      {"not recognised", {testsupport::NoiseRecording().string(), "OUT/pass."}, 1,
       "not-recognised", "could not be determined", 0},
      {"unwritable folder", {noaa, "OUT/missing/pass."}, 4, "not-written", "does not exist.", 3},
      {"missing source", {"absent.wav", "OUT/pass."}, 3, "unreadable-source",
       "absent.wav does not exist.", std::nullopt},
      {"missing picture", {"absent.png", "OUT/pass."}, 3, "unreadable-source",
       "absent.png does not exist.", std::nullopt},
      // Read as a recording whatever its name, as the same bytes named .flac
      // would be; without the conversion only by their extension.
      {"a folder", {"OUT/", "OUT/pass."}, 3, "unreadable-source", "cannot be read",
       std::nullopt},
      {"a text file", {"/etc/passwd", "OUT/pass."}, 3, "unreadable-source",
       "/etc/passwd cannot be read as a recording", std::nullopt},
      {"missing, no extension", {"absent", "OUT/pass."}, 3, "unreadable-source",
       "absent does not exist.", std::nullopt},
      {"not a recording's name", {"--no-convert", "/etc/passwd", "OUT/pass."}, 1,
       "unsupported-source", "is neither", std::nullopt},
      {"missing, not a recording's name", {"--no-convert", "absent", "OUT/pass."}, 3,
       "unreadable-source", "absent does not exist.", std::nullopt},
      {"wrong command line", {"--format=tiff", noaa, "OUT/pass."}, 2, "usage",
       "unknown format 'tiff'", std::nullopt},
      {"no line sync", {"--specified-decoding", ClippedPassFile().string(), "OUT/pass."}, 1,
       "no-line-sync", "no line sync was found", 3},
      {"too few lines", {"--specified-decoding", PassInSilenceFile().string(), "OUT/pass."}, 1,
       "too-few-lines", "only 52 lines were decoded, at least 60", 3},
  };
  for (const auto& k : cases) {
    TProgramRun p;
    const auto reportFile = p.dir / "run.json";
    std::vector<std::string> args{"--report=" + reportFile.string()};
    for (std::string a : k.args) {
      if (a.rfind("OUT/", 0) == 0) a = (p.out / a.substr(4)).string();
      args.push_back(a);
    }
    EXPECT_EQ(p.Run(args), k.exitCode) << k.what << ": " << p.stdErr;
    const json r = ReadReport(reportFile);
    ASSERT_FALSE(r.is_discarded()) << k.what;
    EXPECT_EQ(r["exit"]["code"], k.exitCode) << k.what;
    EXPECT_EQ(r["exit"]["status"], k.status) << k.what;
    const std::string reason = r["exit"]["reason"].is_string() ? r["exit"]["reason"] : "";
    EXPECT_NE(reason.find(k.reason), std::string::npos) << k.what << ": " << reason;
    EXPECT_NE(p.stdErr.find(k.reason), std::string::npos) << k.what << ": " << p.stdErr;
    if (k.recognised)
      EXPECT_EQ(r["recognised"]["code"], *k.recognised) << k.what;
    else
      EXPECT_TRUE(r["recognised"].is_null()) << k.what;
    EXPECT_EQ(r["files"], json::array()) << k.what;
    EXPECT_TRUE(FileNamesIn(p.out).empty()) << k.what;
  }
}

TEST(Report, AnIgnoredOptionLetterIsAWarning) {
  TProgramRun p;
  const auto reportFile = p.dir / "run.json";
  EXPECT_EQ(p.Run({"--report=" + reportFile.string(), testsupport::NoaaRecording().string(),
                   (p.out / "pass.").string(), "F20000", "Z"}),
            0)
      << p.stdErr;
  const json r = ReadReport(reportFile);
  ASSERT_FALSE(r.is_discarded());
  for (const std::string letter : {"F20000", "Z"}) {
    const std::string note = "option '" + letter + "' ignored";
    EXPECT_NE(p.stdErr.find(note), std::string::npos) << p.stdErr;
    bool warned = false;
    for (const json& warning : r["warnings"]) warned = warned || warning.get<std::string>().rfind(note, 0) == 0;
    EXPECT_TRUE(warned) << letter << ": " << r["warnings"].dump();
  }
  EXPECT_EQ(r["exit"]["status"], "written");
}

TEST(Report, AReportThatCannotBeWrittenIsAnExitCodeOfItsOwn) {
  TProgramRun p;
  // An earlier report is replaced as a whole.
  const auto reportFile = p.dir / "run.json";
  std::ofstream(reportFile) << "{\"stale\": true, \"padding\": \"" << std::string(4096, 'x') << "\"}";
  ASSERT_EQ(p.Run({"--report", reportFile.string(), testsupport::ShortRecording().string(),
                   (p.out / "pass.").string()}),
            1);
  const json r = ReadReport(reportFile);
  ASSERT_FALSE(r.is_discarded());
  EXPECT_FALSE(r.contains("stale"));
  EXPECT_EQ(r["exit"]["status"], "not-accepted");

  // A report in a missing folder: the run's own outcome no longer counts,
  // whether it succeeded or failed.
  const auto missing = p.dir / "missing" / "run.json";
  for (const auto& source : {testsupport::MeteorRecording(), testsupport::ShortRecording()}) {
    EXPECT_EQ(p.Run({"--report", missing.string(), source.string(), (p.out / "pass.").string()}), 5)
        << source;
    EXPECT_NE(p.stdErr.find("cannot write the report " + missing.string()), std::string::npos)
        << p.stdErr;
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
  }

  // A folder where the report would go cannot be replaced: it stays as it
  // was, and no temporary file is left beside it.
  const auto folder = p.dir / "reports";
  std::filesystem::create_directories(folder / "kept");
  const auto before = FileNamesIn(p.dir.path());
  EXPECT_EQ(p.Run({"--report", folder.string(), testsupport::MeteorRecording().string(),
                   (p.out / "again.").string()}),
            5);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "kept"));
  EXPECT_EQ(FileNamesIn(p.dir.path()), before);
}

}  // namespace
