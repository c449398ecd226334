#pragma once

// A controller with its own settings store and data folder in a temporary
// folder, so tests never touch the user's settings or colour maps.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "Synth.h"
#include "controller/ProcessingController.h"
#include "support/TestPaths.h"

namespace testsupport {

// Records every notification; questions get the answer set in `answer`
// (or their default when it is unset).
class TRecordingFrontEnd : public TFrontEnd {
public:
  std::vector<std::string> calls;
  std::vector<std::string> statistics;
  std::vector<std::string> messages;
  std::vector<std::string> questions;      // titles
  std::vector<std::string> questionTexts;
  std::vector<TAskAnswer> questionDefaults;
  std::vector<TAskButtons> questionButtons;
  int answerOverride = -1;  // a TAskAnswer, or -1 for the default button
  // Called with every notification as it is recorded, so a test can act at
  // a given point of a run.
  std::function<void(const std::string&)> onCall;

  void Record(const std::string& call) {
    calls.push_back(call);
    if (onCall) onCall(call);
  }

  void RunStarted(bool picturePath) override {
    Record(picturePath ? "RunStarted(picture)" : "RunStarted(wave)");
  }
  void RunEnded() override { Record("RunEnded"); }
  void StatisticsCleared() override {
    Record("StatisticsCleared");
    statistics.clear();
  }
  void StatisticsLine(const std::string& text) override { statistics.push_back(text); }
  void CaptionChanged(const std::string& text) override { Record("Caption " + text); }
  void TitleChanged(const std::string& text) override { Record("Title " + text); }
  void ProgressShown(const std::string& text, int percent) override {
    Record("Progress " + text + " " + std::to_string(percent));
  }
  void ProgressHidden() override { Record("ProgressHidden"); }
  void ResultsChanged() override { Record("ResultsChanged"); }
  void OverlayChanged() override { Record("OverlayChanged"); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    Record("ShowMessage");
    messages.push_back(caption + ": " + text);
  }
  TAskAnswer Ask(const std::string& title, const std::string& text, TAskButtons buttons,
                 TAskAnswer defaultButton) override {
    Record("Ask");
    questions.push_back(title);
    questionTexts.push_back(text);
    questionDefaults.push_back(defaultButton);
    questionButtons.push_back(buttons);
    return answerOverride >= 0 ? TAskAnswer(answerOverride) : defaultButton;
  }
  // Called on every ProcessPendingEvents, as a window's event loop would run
  // the user's input in the middle of a run.
  std::function<void()> onPendingEvents;

  void ProcessPendingEvents() override {
    Record("ProcessPendingEvents");
    if (onPendingEvents) onPendingEvents();
  }
};

struct TControllerFixture {
  TempDir dir;
  TSettingsStore store{dir / "settings.json"};
  TRecordingFrontEnd frontEnd;
  std::unique_ptr<TProcessingController> controller;

  TControllerFixture() { Restart(); }
  // A new controller over the same store (as at the next program start).
  void Restart() {
    controller.reset();
    controller = std::make_unique<TProcessingController>(
        frontEnd, store, TControllerPaths{"/opt/orbitview/Orbitview", dir / "data", {}});
  }
  // Saving through OutputBaseName writes here rather than beside the shared
  // recordings.
  std::filesystem::path UseOutputFolder() {
    const auto out = dir / "out";
    std::filesystem::create_directories(out);
    controller->Settings().ImageFolder.SetValue(out.string() + "/");
    return out;
  }
};

// The names of the regular files in a folder, sorted.
inline std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Index of the first line from `from` on that starts with prefix, or lines.size().
inline size_t FindLine(const std::vector<std::string>& lines, const std::string& prefix,
                       size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return i;
  return lines.size();
}

// Recordings shared by every test of the binary: each is written once, on
// first use, into one folder that lives as long as the program. Tests must
// not write beside them (see UseOutputFolder).
inline std::filesystem::path SharedRecording(const std::string& fileName,
                                             const std::function<synth::Recording()>& make) {
  static TempDir folder;
  static std::map<std::string, std::filesystem::path> made;
  auto found = made.find(fileName);
  if (found != made.end()) return found->second;
  const auto path = folder / fileName;
  synth::WriteWave(path, make());
  return made[fileName] = path;
}

inline synth::Recording Synthesized(synth::Format format, double seconds, int headerRate = 11025) {
  synth::Options options;
  options.Format = format;
  options.Seconds = seconds;
  options.HeaderRate = headerRate;
  return synth::Synthesize(options);
}

// Gaussian noise in which no format's tones can be found; seeded.
inline void FillWithNoise(std::vector<int16_t>& samples, size_t from, size_t to, uint32_t seed,
                          double rms = 4000.0) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, rms);
  for (size_t i = from; i < to && i < samples.size(); ++i)
    samples[i] = int16_t(std::clamp(noise(random), -32767.0, 32767.0));
}

// A clean NOAA 14 pass of 120 s: 240 lines, enough for the NOAA products
// (which need 192 rows). The stem of its name is "noaa".
inline std::filesystem::path NoaaRecording() {
  return SharedRecording("noaa.120s.wav", [] { return Synthesized(synth::Format::Noaa, 120); });
}

inline std::filesystem::path MeteorRecording() {
  return SharedRecording("meteor.wav", [] { return Synthesized(synth::Format::Meteor, 60); });
}

// 29.9 s of a NOAA pass at 11025 Hz: 0.1 s too short to be accepted.
inline std::filesystem::path ShortRecording() {
  return SharedRecording("short.wav", [] { return Synthesized(synth::Format::Noaa, 29.9); });
}

// 40 s of noise: no type is recognised at any of the three positions.
inline std::filesystem::path NoiseRecording() {
  return SharedRecording("noise.wav", [] {
    synth::Recording recording = Synthesized(synth::Format::Noaa, 40);
    FillWithNoise(recording.Samples, 0, recording.Samples.size(), 7);
    return recording;
  });
}

// 60 s of a steady, unmodulated 2400 Hz carrier (peak 32000, as a full-scale
// tone generator gives it), with Gaussian noise of the given RMS added;
// amplitude 0 without noise is silence.
inline std::filesystem::path CarrierRecording(const std::string& fileName, double amplitude,
                                              double noiseRms) {
  return SharedRecording(fileName, [amplitude, noiseRms] {
    synth::Recording recording = Synthesized(synth::Format::Noaa, 60);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, noiseRms > 0 ? noiseRms : 1.0);
    for (size_t i = 0; i < recording.Samples.size(); ++i) {
      double v = amplitude * std::sin(2 * std::numbers::pi * 2400.0 * double(i) / 11025.0);
      if (noiseRms > 0) v += noise(random);
      recording.Samples[i] = int16_t(std::clamp(std::lround(v), -32767L, 32767L));
    }
    return recording;
  });
}

// Whether the statistics (or any list of log lines) hold this line exactly.
inline bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace testsupport

// Runs a command line (the program's arguments after its options) as the
// program does: the run's options from it, then the run.
// A small file's whole text, and writing one.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
inline std::string Text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline int RunArguments(TProcessingController& controller, const std::vector<std::string>& args,
                        int showResultsMs = 0) {
  controller.SetProgramRun(ParseCommandLine(args));
  return controller.RunCommandLine(showResultsMs);
}

// Changes the options of the controller's next run.
template <class TEdit>
void EditRunOptions(TProcessingController& controller, TEdit edit) {
  TRunOptions options = controller.Options();
  edit(options);
  controller.SetRunOptions(options);
}

