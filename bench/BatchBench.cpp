// Cost of a whole batch run as the program makes it: a synthesized
// 15-minute NOAA pass (30 dB SNR) read from its wave file, analysed,
// measured, decoded, post-processed into the NOAA products and saved, the
// main picture as JPEG or PNG and the channel pictures as JPEG, through
// RunCommandLine with a silent front end. "x_realtime" is pass seconds per
// second of run time (one core); "peak_MiB" the process's peak resident
// memory during one run (VmHWM, reset before each run) and "start_MiB" the
// resident memory it starts from (the program's code and libraries, the
// controller and its colour maps). The detector is the default (automatic:
// it measures the video SNR and detail first, and at 30 dB takes the wide
// band) unless the case names another bandwidth setting. Two cases take the
// pass as users have it: as a 48 kHz stereo FLAC file (converted first),
// and recorded by a clock at 11020 Hz (measured and resampled first).

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "SoundFilePass.h"
#include "Synth.h"
#include "controller/ProcessingController.h"

namespace {

constexpr double PassSeconds = 15 * 60;

class TSilentFrontEnd : public TFrontEnd {
public:
  void RunStarted(bool) override {}
  void RunEnded() override {}
  void StatisticsCleared() override {}
  void StatisticsLine(const std::string&) override {}
  void CaptionChanged(const std::string&) override {}
  void TitleChanged(const std::string&) override {}
  void ProgressShown(const std::string&, int) override {}
  void ProgressHidden() override {}
  void ResultsChanged() override {}
  void ShowMessage(const std::string& text, const std::string&) override { Messages += text; }
  TAskAnswer Ask(const std::string&, const std::string&, TAskButtons,
                 TAskAnswer defaultButton) override {
    return defaultButton;
  }
  void ProcessPendingEvents() override {}
  std::string Messages;
};

// A folder of its own holding the pass, the settings, the colour maps and
// the pictures; removed at exit.
struct TBenchFolder {
  std::filesystem::path Path = std::filesystem::temp_directory_path() /
                               ("orbitview-batch-bench-" + std::to_string(getpid()));
  std::filesystem::path Pass = Path / "pass.wav";
  TBenchFolder() {
    std::filesystem::create_directories(Path / "out");
    synth::Options options;
    options.Seconds = PassSeconds;
    options.Impair.SnrDb = 30.0;
    synth::WriteWave(Pass, synth::Synthesize(options));
    malloc_trim(0);  // the synthesizer's buffers are not the run's memory
  }
  ~TBenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

const TBenchFolder& Folder() {
  static const TBenchFolder folder;
  return folder;
}

// The pass as a 48 kHz stereo FLAC file in the folder, written once.
std::filesystem::path FlacPass() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = Folder().Path / "pass-48k.flac";
    synth::Options options;
    options.Seconds = PassSeconds;
    options.HeaderRate = 48000;
    options.Impair.SnrDb = 30.0;
    WriteStereoFlac(file, synth::Synthesize(options).Samples, 48000);
    malloc_trim(0);
    return file;
  }();
  return path;
}

// The pass recorded at 11020 Hz with the header saying 11025 Hz.
std::filesystem::path SlowClockPass() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = Folder().Path / "pass-11020.wav";
    synth::Options options;
    options.Seconds = PassSeconds;
    options.TrueRate = 11020;
    options.Impair.SnrDb = 30.0;
    synth::WriteWave(file, synth::Synthesize(options));
    malloc_trim(0);
    return file;
  }();
  return path;
}

// Lets VmHWM start again from the current resident size; false when the
// kernel does not offer it (the peak is then that of the whole process).
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return bool(clear.flush());
}

// A figure of /proc/self/status in KiB ("VmHWM:" the peak, "VmRSS:" the
// present resident size), or 0.
double StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size()));
  return 0;
}

void BM_BatchDecodeNoaaPass(benchmark::State& state, const std::string& extension,
                            std::optional<int32_t> detectorBandwidth = std::nullopt,
                            std::filesystem::path (*input)() = nullptr) {
  const TBenchFolder& folder = Folder();
  const std::filesystem::path pass = input ? input() : folder.Pass;
  const std::filesystem::path out = folder.Path / "out";
  const std::string output = (out / ("pass" + extension)).string();
  double peakKiB = 0;
  double startKiB = 0;
  bool peakReset = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    TSilentFrontEnd frontEnd;
    TSettingsStore store(folder.Path / "settings.json");
    auto controller = std::make_unique<TProcessingController>(
        frontEnd, store, TControllerPaths{"orbitview", folder.Path / "data", {}});
    malloc_trim(0);  // memory an earlier run freed is not this run's
    TRunOptionsEdits edits;
    if (detectorBandwidth)
      edits.push_back([bandwidth = TDetectorBandwidth(*detectorBandwidth)](TRunOptions& o) {
        o.DetectorBandwidth = bandwidth;
      });
    controller->SetProgramRun(ParseCommandLine({pass.string(), output}), edits);
    peakReset = ResetPeakMemory() && peakReset;
    startKiB = std::max(startKiB, StatusKiB("VmRSS:"));
    state.ResumeTiming();

    const int exitCode = controller->RunCommandLine();

    state.PauseTiming();
    peakKiB = std::max(peakKiB, StatusKiB("VmHWM:"));
    if (exitCode != 0 || !std::filesystem::exists(output))
      state.SkipWithError(("batch run failed: " + frontEnd.Messages).c_str());
    controller.reset();
    state.ResumeTiming();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(PassSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MiB"] = peakKiB / 1024;
  state.counters["start_MiB"] = startKiB / 1024;
  if (!peakReset) state.SetLabel("peak of the whole process");
}

BENCHMARK_CAPTURE(BM_BatchDecodeNoaaPass, jpeg, std::string(".jpg"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BatchDecodeNoaaPass, png, std::string(".png"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The whole video band (two 63-tap filters, matched sampling), and the
// specified narrow band (21 taps), the default before the automatic choice.
BENCHMARK_CAPTURE(BM_BatchDecodeNoaaPass, jpeg_full_band, std::string(".jpg"), int32_t(dbFull))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BatchDecodeNoaaPass, jpeg_narrow_band, std::string(".jpg"), int32_t(dbNarrow))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Recordings as users have them: the added cost of the conversion and of
// the clock correction is the difference from the jpeg case.
BENCHMARK_CAPTURE(BM_BatchDecodeNoaaPass, jpeg_flac_48k_stereo, std::string(".jpg"),
                  std::nullopt, FlacPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BatchDecodeNoaaPass, jpeg_clock_11020, std::string(".jpg"), std::nullopt,
                  SlowClockPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
