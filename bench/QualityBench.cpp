// Picture quality of whole runs against the synthesizer's ground truth:
// NOAA recordings at falling SNR, with fading, Doppler and a pass profile,
// and through the FM receiver channel (synth --fm-cnr) at falling CNR and
// over a pass, and WEFAX and SICH passes (single-step syncs), each decoded as the
// program decodes a wave file (analysis, chain, decoder, post-processing)
// with the main picture at gamma 1.0, no sharpening, no equalisation, no
// crop and full height. It prints one table:
//
//   psnr      main picture against the scene after a linear level fit, dB
//   psnr_raw  the raw picture (one column per sample) likewise, dB
//   gain      main picture levels per scene level (1 follows the scene;
//             much less is a washed-out picture), as 1 / the slope of the
//             scene on the picture: noise in the picture dilutes that slope,
//             so a noisy picture reads above 1 even where its levels follow
//             the scene (about 1.3 at 10 dB)
//   follow    main picture levels per scene level as the slope of the
//             picture on the scene (r^2 / slope), which noise in the picture
//             does not dilute
//   in_place  % of the transmitted lines whose row carries them at their start
//   jitter    RMS line-start error of those rows, APT words (1/4160 s)
//   chan      NOAA channel pictures made (1) or not (0)
//   vsnr      the video SNR the automatic detector choice measured, dB
//   detail    the picture's detail near the band edge it measured, dB
//   sent      main picture against the words as sent, over the whole line,
//             column c against word c from the first word of the row's
//             sync burst (CompareWithSent), after a linear level fit, dB;
//             lim: the limit, the transmitted signal sampled at the words'
//             centres
//   woff      whole-word offset of the columns against the words (0: in place)
//   r500 .. r1900  response at 500, 1000, 1500, 1900 Hz against the words
//             (the limit's after the slash; "-" above the format's Nyquist)
//   first     the first four columns (NOAA: sync A's first cycle, sent 255,
//             255, 0, 0) in word levels, and the centre samples there
//   patch C   NOAA: the temperature picture's mean error on each of the
//             thermal scene's patches (the levels with 100 uniform pixels
//             or more, by scene level), against the temperatures sent, C;
//             on a pass over the telemetry frame at its peak only
//
// Each case is decoded as specified (column det "spec": the specified line
// assembly and detector, setting SpecifiedDecoding), and with the line
// tracking and every detector bandwidth setting: narrow (the specified
// detector), full (the whole video band with matched sampling) and auto
// (chosen by the measured video SNR, the default).
//
// A measurement, not a test. Usage: orbitview_quality_bench [FILTER]
// (only cases whose name, with the detector after it, contains FILTER).

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Measure.h"
#include "RecordingTruth.h"
#include "Synth.h"
#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"

namespace {

// ORBITVIEW_QUALITY_SECONDS shortens the recordings for a quick look.
double Seconds() {
  const char* seconds = std::getenv("ORBITVIEW_QUALITY_SECONDS");
  return seconds ? std::atof(seconds) : 300;
}

class TBenchFrontEnd : public TFrontEnd {
public:
  void RunStarted(bool) override {}
  void RunEnded() override {}
  void StatisticsCleared() override {}
  // The video SNR the automatic detector choice measured, if it did.
  void StatisticsLine(const std::string& line) override {
    if (line.rfind("Video SNR: ", 0) != 0) return;
    VideoSnr = std::atof(line.c_str() + 11);
    const size_t detail = line.find("detail ");
    if (detail != std::string::npos) Detail = std::atof(line.c_str() + detail + 7);
  }
  double VideoSnr = 0, Detail = 0;
  void CaptionChanged(const std::string&) override {}
  void TitleChanged(const std::string&) override {}
  void ProgressShown(const std::string&, int) override {}
  void ProgressHidden() override {}
  void ResultsChanged() override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  // An undetermined type is decoded as NOAA, as the window offers.
  TAskAnswer Ask(const std::string&, const std::string&, TAskButtons, TAskAnswer) override {
    return aaYes;
  }
  void ProcessPendingEvents() override {}
};

struct TCase {
  const char* Name;
  std::function<void(synth::Options&)> Set;
};

std::vector<TCase> Cases() {
  auto snr = [](double db) { return [db](synth::Options& o) { o.Impair.SnrDb = db; }; };
  auto cnr = [](double db) { return [db](synth::Options& o) { o.Impair.FmCnrDb = db; }; };
  auto ramp = [](double from, double plateau) {
    return [from, plateau](synth::Options& o) {
      o.Impair.RampSeconds = 60;
      o.Impair.RampFromDb = from;
      o.Impair.SnrDb = plateau;
    };
  };
  auto step = [](synth::Format format, double peak) {
    return [format, peak](synth::Options& o) {
      o.Format = format;
      o.Impair.Pass = true;
      o.Impair.SnrDb = peak;
    };
  };
  auto clean = [](synth::Format format) { return [format](synth::Options& o) { o.Format = format; }; };
  auto chart = [](synth::Format format) {
    return [format](synth::Options& o) {
      o.Format = format;
      o.Scene = synth::BuiltInScene::Chart;
    };
  };
  return {
      {"noaa clean", [](synth::Options&) {}},
      {"noaa chart clean", chart(synth::Format::Noaa)},
      {"noaa chart 30 dB", [](synth::Options& o) { o.Scene = synth::BuiltInScene::Chart; o.Impair.SnrDb = 30; }},
      {"noaa chart 20 dB", [](synth::Options& o) { o.Scene = synth::BuiltInScene::Chart; o.Impair.SnrDb = 20; }},
      {"noaa chart 15 dB", [](synth::Options& o) { o.Scene = synth::BuiltInScene::Chart; o.Impair.SnrDb = 15; }},
      {"noaa chart 10 dB", [](synth::Options& o) { o.Scene = synth::BuiltInScene::Chart; o.Impair.SnrDb = 10; }},
      {"noaa chart fm cnr 30 dB", [](synth::Options& o) { o.Scene = synth::BuiltInScene::Chart; o.Impair.FmCnrDb = 30; }},
      {"noaa chart fm cnr 14 dB", [](synth::Options& o) { o.Scene = synth::BuiltInScene::Chart; o.Impair.FmCnrDb = 14; }},
      {"noaa chart fm cnr 7 dB", [](synth::Options& o) { o.Scene = synth::BuiltInScene::Chart; o.Impair.FmCnrDb = 7; }},
      {"meteor clean", clean(synth::Format::Meteor)},
      {"resurs clean", clean(synth::Format::Resurs)},
      {"okean clean", clean(synth::Format::Okean)},
      {"sich clean", clean(synth::Format::Sich)},
      {"okeano clean", clean(synth::Format::OkeanO)},
      {"meteosat clean", clean(synth::Format::Meteosat)},
      {"wefax clean", clean(synth::Format::Wefax)},
      {"meteor chart clean", chart(synth::Format::Meteor)},
      {"wefax chart clean", chart(synth::Format::Wefax)},
      // A recorder at 11024 Hz: lines of a whole 5512 samples, so that rows
      // starting on whole samples carry no jitter and the detector is
      // measured alone (not clock-corrected).
      {"noaa whole-sample lines clean", [](synth::Options& o) { o.TrueRate = 11024; }},
      {"noaa whole-sample lines 40 dB", [](synth::Options& o) { o.TrueRate = 11024; o.Impair.SnrDb = 40; }},
      {"noaa whole-sample lines 35 dB", [](synth::Options& o) { o.TrueRate = 11024; o.Impair.SnrDb = 35; }},
      {"noaa whole-sample lines 30 dB", [](synth::Options& o) { o.TrueRate = 11024; o.Impair.SnrDb = 30; }},
      {"noaa 40 dB", snr(40)},
      {"noaa 35 dB", snr(35)},
      {"noaa 30 dB", snr(30)},
      {"noaa 25 dB", snr(25)},
      {"noaa 20 dB", snr(20)},
      {"noaa 15 dB", snr(15)},
      {"noaa 10 dB", snr(10)},
      {"noaa 8 dB", snr(8)},
      {"noaa 6 dB", snr(6)},
      {"noaa 20 dB fading 10", [](synth::Options& o) { o.Impair.SnrDb = 20; o.Impair.FadingDb = 10; }},
      {"noaa 20 dB doppler 50", [](synth::Options& o) { o.Impair.SnrDb = 20; o.Impair.DopplerHz = 50; }},
      {"noaa pass 30 dB", [](synth::Options& o) { o.Impair.Pass = true; }},
      {"noaa pass 20 dB", [](synth::Options& o) { o.Impair.Pass = true; o.Impair.SnrDb = 20; }},
      {"noaa pass 10 dB", [](synth::Options& o) { o.Impair.Pass = true; o.Impair.SnrDb = 10; }},
      {"noaa pass 6 dB", [](synth::Options& o) { o.Impair.Pass = true; o.Impair.SnrDb = 6; }},
      // A recorder 127 ppm fast on a pass: the weak early lines need the
      // period the locked lines show.
      {"noaa pass 30 dB 127 ppm", [](synth::Options& o) { o.Impair.Pass = true; o.TrueRate = 11026.4; }},
      {"noaa pass 10 dB 127 ppm", [](synth::Options& o) { o.Impair.Pass = true; o.Impair.SnrDb = 10; o.TrueRate = 11026.4; }},
      // One-minute horizon ramps from -6 dB up to the plateau and back.
      {"noaa ramp -6..10 dB", ramp(-6, 10)},
      {"noaa ramp -6..6 dB", ramp(-6, 6)},
      {"fm cnr 30 dB", cnr(30)},
      {"fm cnr 20 dB", cnr(20)},
      {"fm cnr 14 dB", cnr(14)},
      {"fm cnr 11 dB", cnr(11)},
      {"fm cnr 9 dB", cnr(9)},
      {"fm cnr 7 dB", cnr(7)},
      {"fm cnr 5 dB", cnr(5)},
      {"fm pass cnr 7 dB", [](synth::Options& o) { o.Impair.Pass = true; o.Impair.FmCnrDb = 7; }},
      {"fm ramp cnr -6..11 dB", [](synth::Options& o) { o.Impair.RampSeconds = 60; o.Impair.RampFromDb = -6; o.Impair.FmCnrDb = 11; }},
      // Single-step syncs; WEFAX decoded as geostationary, so that it is recognised.
      {"wefax pass 20 dB", step(synth::Format::Wefax, 20)},
      {"wefax pass 10 dB", step(synth::Format::Wefax, 10)},
      {"sich pass 20 dB", step(synth::Format::Sich, 20)},
      {"sich pass 10 dB", step(synth::Format::Sich, 10)},
      {"fm ramp cnr -6..7 dB", [](synth::Options& o) { o.Impair.RampSeconds = 60; o.Impair.RampFromDb = -6; o.Impair.FmCnrDb = 7; }},
  };
}

struct TFolder {
  std::filesystem::path Path = std::filesystem::temp_directory_path() /
                               ("orbitview-quality-bench-" + std::to_string(getpid()));
  TFolder() { std::filesystem::create_directories(Path); }
  ~TFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

struct TResult {
  synth::SceneFit Main, Raw;
  synth::SentFit Sent;
  synth::LinePlacement Placement;
  bool Channels = false;
  double RunSeconds = 0;
  double VideoSnr = 0, Detail = 0;
  testsupport::TTemperatureMatch Temperatures;
};

struct TDetector {
  const char* Name;
  int32_t Code;  // DetectorBandwidth
  bool Specified = false;  // SpecifiedDecoding: the specified line assembly and detector
};
const TDetector Detectors[] = {
    {"spec", dbNarrow, true}, {"narrow", dbNarrow}, {"full", dbFull}, {"auto", dbAuto}};

TResult Measure(const TFolder& folder, const TCase& c, const TDetector& detector) {
  synth::Options options;
  options.Seconds = Seconds();
  c.Set(options);
  const synth::Recording recording = synth::Synthesize(options);
  const std::filesystem::path wave = folder.Path / "case.wav";
  synth::WriteWave(wave, recording);

  TBenchFrontEnd frontEnd;
  TSettingsStore store(folder.Path / "settings.json");
  TProcessingController controller(frontEnd, store, TControllerPaths{"orbitview", folder.Path / "data", {}});
  controller.Commands().SetGammaCorrect(0);
  controller.Commands().SetSharpen(0);
  controller.Commands().SetEqualiseHistogram(false);
  controller.Commands().SetCropNoise(false);
  controller.Commands().SetLargeImage(false);
  controller.Commands().SetDetectorBandwidth(detector.Code);
  controller.Commands().SetSpecifiedDecoding(detector.Specified);
  if (options.TrueRate) controller.Commands().SetCorrectSampleRate(false);
  controller.Commands().SetGeostationary(options.Format == synth::Format::Wefax);

  TResult result;
  const auto start = std::chrono::steady_clock::now();
  controller.ProcessWaveFile(wave.string());
  result.RunSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.VideoSnr = frontEnd.VideoSnr;
  result.Detail = frontEnd.Detail;

  const TSatelliteVideoDecoder& decoder = controller.DecodeRun().Decoder();
  const IplImage* raw = decoder.RawPicture();
  if (!raw) return result;
  const int64_t frames = int64_t(recording.Samples.size());
  synth::PlacementOptions placement;
  // The tracking gives every line that ends in the recording a row; the
  // specified assembly reads whole blocks and keeps its look-ahead back.
  if (detector.Specified) {
    placement.UsableSamples = frames / 8192 * 8192 - decoder.KeepBack();
    placement.MaxRows = int(decoder.LinesPerSecond() * frames / 11025) - 2;
  } else {
    placement.UsableSamples = frames;
    placement.MaxRows = int(decoder.LinesPerSecond() * frames / 11025);
  }
  result.Placement = synth::MeasurePlacement(recording.Truth, decoder.RowStarts(), placement);

  synth::DecodedPicture rawView;
  rawView.Width = raw->width;
  rawView.Height = raw->height;
  rawView.SamplesAcross = decoder.RowSpan();
  rawView.FirstLine = result.Placement.FirstLine;
  rawView.Pixel = [raw](int x, int y) { return double(Row16(*raw, y)[x]); };
  // The row starts are detector output positions; the content lags them by
  // the detector's delay (up to 63 samples), found as the best-matching offset.
  const double offset = result.Placement.Offset;
  result.Raw = synth::CompareWithSceneBestOffset(recording.Truth, rawView, offset - 70, offset + 5);

  const TExtBitmap& main = controller.Pictures().Main;
  if (!main.Empty()) {
    synth::DecodedPicture mainView = rawView;
    mainView.Width = main.Width();
    mainView.Height = main.Height();
    mainView.Pixel = [&main](int x, int y) { return double(main.ScanLine(y)[x]); };
    result.Main = synth::CompareWithSceneBestOffset(recording.Truth, mainView, rawView.Offset - 3,
                                                    rawView.Offset + 3);
  }
  if (!main.Empty()) {
    synth::DecodedPicture sentView;
    sentView.Width = main.Width();
    sentView.Height = main.Height();
    sentView.FirstLine = result.Placement.FirstLine;
    sentView.MirroredLeftRight = options.Format == synth::Format::OkeanO;
    sentView.Turned180 = options.Format == synth::Format::Meteosat;
    sentView.Pixel = [&main](int x, int y) { return double(main.ScanLine(y)[x]); };
    result.Sent = synth::CompareWithSent(recording.Truth, sentView);
  }
  result.Channels = !controller.Pictures().ChannelA.Empty() && !controller.Pictures().ChannelB.Empty();
  if (options.Format == synth::Format::Noaa) {
    // A pass: the rows of the telemetry frame that holds its peak, the one
    // whose calibration follows the signal's level (the rest is far weaker).
    const int middle = int(decoder.LinesPerSecond() * options.Seconds / 2);
    const int first = options.Impair.Pass ? middle / 128 * 128 : 0;
    const int end = options.Impair.Pass ? first + 128 : 1 << 30;
    result.Temperatures = testsupport::TemperatureMatch(controller, recording.Truth, first, end);
  }
  return result;
}

// The columns of the measure against the sent words.
std::string SentColumns(const synth::SentFit& f) {
  char text[256];
  int n = std::snprintf(text, sizeof text, "%6.2f/%6.2f %4d", f.Psnr, f.LimitPsnr, f.WordOffset);
  for (size_t i = 0; i < f.Response.size(); ++i)
    n += std::isnan(f.Response[i])
             ? std::snprintf(text + n, sizeof text - size_t(n), " %11s", "-")
             : std::snprintf(text + n, sizeof text - size_t(n), "  %4.2f/%4.2f", f.Response[i], f.LimitResponse[i]);
  n += std::snprintf(text + n, sizeof text - size_t(n), " ");
  for (size_t i = 0; i < 4; ++i) n += std::snprintf(text + n, sizeof text - size_t(n), " %.0f", f.FirstWords[i]);
  n += std::snprintf(text + n, sizeof text - size_t(n), " /");
  for (size_t i = 0; i < 4; ++i) n += std::snprintf(text + n, sizeof text - size_t(n), " %.0f", f.LimitFirstWords[i]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const TFolder folder;
  std::printf("%-30s %-6s %7s %8s %6s %6s %8s %8s %5s %6s %6s %6s %13s %4s %11s %11s %11s %11s %s\n",
              "case", "det", "psnr", "psnr_raw", "gain", "follow", "in_place", "jitter", "chan",
              "run_s", "vsnr", "detail", "sent/lim", "woff", "r500", "r1000", "r1500", "r1900", "first / lim  patch C");
  for (const TCase& c : Cases()) {
    for (const TDetector& detector : Detectors) {
      if ((std::string(c.Name) + " " + detector.Name).find(filter) == std::string::npos) continue;
      const TResult r = Measure(folder, c, detector);
      const double gain = r.Main.Slope != 0 ? 1 / r.Main.Slope : 0;
      const double follow = r.Main.Correlation * r.Main.Correlation * gain;
      std::printf("%-30s %-6s %7.2f %8.2f %6.3f %6.3f %7.1f%% %8.3f %5d %6.2f %6.2f %6.1f ", c.Name,
                  detector.Name, r.Main.Psnr, r.Raw.Psnr, gain, follow,
                  r.Placement.InPlacePercent, r.Placement.JitterWords, int(r.Channels),
                  r.RunSeconds, r.VideoSnr, r.Detail);
      std::printf("%s ", SentColumns(r.Sent).c_str());
      for (const auto& [level, error] : r.Temperatures.MeanError) std::printf(" %+.2f", error);
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
