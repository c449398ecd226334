// NOAA APT: 2 lines per second of 2080 words (4160 words per second).
//
//   words     channel A                 words      channel B
//   0 .. 38   sync A: 4 black, 7 x      1040..1078 sync B: 4 black, 7 x
//             (2 white, 2 black),                  (3 white, 2 black) =
//             7 black = 1040 Hz                    832 pulses per second
//   39 .. 85  space A + minute markers  1079..1125 space B + minute markers
//   86 .. 994 image A (909 words)       1126..2034 image B (909 words)
//   995..1039 telemetry A               2035..2079 telemetry B
//
// The telemetry repeats every 128 lines: 16 wedges of 8 lines each. The
// minute markers repeat every 120 lines: the space words of both channels are
// black for two lines, then white for two.

#include <algorithm>
#include <array>
#include <cmath>

#include "ChartScene.h"
#include "Layouts.h"
#include "PassScene.h"
#include "NoaaThermal.h"
#include "Pictures.h"
#include "TestScene.h"

namespace synth {
namespace {

constexpr int WordsPerLine = 2080;
constexpr double LineSeconds = 0.5;
constexpr int SyncAStart = 0, SpaceAStart = 39, ImageAStart = 86, TelemetryAStart = 995;
constexpr int SyncBStart = 1040, SpaceBStart = 1079, ImageBStart = 1126, TelemetryBStart = 2035;
constexpr int ImageWords = TelemetryAStart - ImageAStart;  // 909
constexpr int SyncLeadWords = 4;     // black words before the first sync pulse
constexpr int SyncPulses = 7;

constexpr int FrameLines = 128, WedgeLines = 8, WedgeCount = 16;
constexpr int MarkerPeriod = 120, MarkerBlackLines = 2, MarkerWhiteLines = 2;

// Video levels, 0 .. 255 (255 = full modulation).
constexpr double White = 255, Black = 0;
constexpr double VisibleSpace = 10;       // a visible channel sees dark space
constexpr double Infrared37Space = 244;   // an infrared channel shows cold space bright
constexpr double SpaceB = 248;
constexpr double BackScanB = 100;         // channel B's view of the warm black body
constexpr double VisibleBackScan = 8;
constexpr double Infrared37BackScan = 105;
// 10-bit counts of the black body's four thermometers (about 292 K) and of
// the patch temperature.
constexpr std::array<int, 4> PrtCounts = {298, 301, 297, 303};
constexpr double PatchCount = 110;

double CountToLevel(double count) { return count * 255.0 / 1023.0; }

// Wedges 1..8 step through n/8 of full modulation to the nearest count of
// the 8-bit scale (31, 63, ..., 255); 9 is zero modulation.
double GreyWedge(int n) { return 32.0 * n - 1.0; }

std::array<double, WedgeCount> Wedges(double backScan, int identificationWedge) {
  std::array<double, WedgeCount> w{};
  for (int n = 1; n <= 8; ++n) w[n - 1] = GreyWedge(n);
  w[8] = Black;
  for (int i = 0; i < 4; ++i) w[9 + i] = CountToLevel(PrtCounts[i]);
  w[13] = CountToLevel(PatchCount);
  w[14] = backScan;
  w[15] = GreyWedge(identificationWedge);
  return w;
}

int Modulo(int a, int m) { return ((a % m) + m) % m; }

class NoaaLayout : public LineLayout {
public:
  NoaaLayout(const Options& options, const Truth& truth) : FOptions(options), FTruth(truth) {}

  void BuildLine(int line, LineRuns& runs) const override {
    std::array<float, WordsPerLine> words;
    const int index = line - FTruth.Lines.front().Line;
    const bool visible = FTruth.Noaa.ChannelASensor[index] == 2;
    const int wedge = Modulo(line - FOptions.FrameLine, FrameLines) / WedgeLines;
    const int marker = Modulo(line - FOptions.MarkerLine, MarkerPeriod);

    auto fill = [&](int from, int to, double level) {
      for (int i = from; i < to; ++i) words[i] = static_cast<float>(level);
    };
    // Sync A: 4 black words, 7 cycles of 2 white and 2 black words, black to word 38.
    fill(SyncAStart, SpaceAStart, Black);
    for (int p = 0; p < SyncPulses; ++p) fill(SyncLeadWords + 4 * p, SyncLeadWords + 4 * p + 2, White);
    // Sync B: 4 black words, 7 pulses of 3 white and 2 black words.
    fill(SyncBStart, SpaceBStart, Black);
    for (int p = 0; p < SyncPulses; ++p)
      fill(SyncBStart + SyncLeadWords + 5 * p, SyncBStart + SyncLeadWords + 5 * p + 3, White);

    double spaceA = visible ? VisibleSpace : Infrared37Space, spaceB = SpaceB;
    if (marker < MarkerBlackLines) {
      spaceA = spaceB = Black;
    } else if (marker < MarkerBlackLines + MarkerWhiteLines) {
      spaceA = spaceB = White;
    }
    fill(SpaceAStart, ImageAStart, spaceA);
    fill(SpaceBStart, ImageBStart, spaceB);

    const uint8_t* rowA = FTruth.Picture.Row(index);
    const uint8_t* rowB = FTruth.PictureB.Row(index);
    for (int i = 0; i < ImageWords; ++i) {
      words[ImageAStart + i] = rowA[i];
      words[ImageBStart + i] = rowB[i];
    }
    const auto& wedgesA = visible ? FTruth.Noaa.WedgeA : FTruth.Noaa.WedgeA37;
    fill(TelemetryAStart, SyncBStart, wedgesA[wedge]);
    fill(TelemetryBStart, WordsPerLine, FTruth.Noaa.WedgeB[wedge]);

    runs.Cells(LineSeconds, words.data(), WordsPerLine);
  }

private:
  const Options& FOptions;
  const Truth& FTruth;
};

int SensorOfLine(const Options& options, int line) {
  switch (options.ChannelA) {
    case ChannelAContent::Visible: return 2;
    case ChannelAContent::Infrared37: return 3;
    case ChannelAContent::VisibleThenInfrared: return line < options.SwitchLine ? 2 : 3;
    case ChannelAContent::InfraredThenVisible: return line < options.SwitchLine ? 3 : 2;
  }
  return 2;
}

std::vector<Segment> NoaaSegments() {
  const double w = LineSeconds / WordsPerLine;
  auto seg = [&](int from, int to, std::string what) {
    return Segment{from * w, to * w, "words " + std::to_string(from) + ".." + std::to_string(to - 1) + ": " + what};
  };
  return {
      seg(0, 39, "sync A: 4 black words, 7 cycles of 1040 Hz (2 white + 2 black words), 7 black words"),
      seg(39, 86, "space A (visible 10, 3.7 um 244); minute markers: 2 lines black, 2 lines white every 120 lines"),
      seg(86, 995, "image A, 909 words"),
      seg(995, 1040, "telemetry A: wedge of the line (16 wedges x 8 lines)"),
      seg(1040, 1079, "sync B: 4 black words, 7 pulses at 832 per second (3 white + 2 black words)"),
      seg(1079, 1126, "space B (248); minute markers as space A"),
      seg(1126, 2035, "image B (thermal), 909 words"),
      seg(2035, 2080, "telemetry B"),
  };
}

}  // namespace

std::unique_ptr<LineLayout> MakeNoaaLayout(const Options& options, Truth& truth) {
  const int lines = static_cast<int>(truth.Lines.size());
  NoaaTruth& noaa = truth.Noaa;
  const ThermalModel model(options.Sensor);

  noaa.PrtCounts = PrtCounts;
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    noaa.PrtKelvin[i] = model.PrtKelvin(i, PrtCounts[i]);
    sum += noaa.PrtKelvin[i];
  }
  noaa.BlackBodyKelvin = sum / 4;
  noaa.PatchCount = PatchCount;
  noaa.SpaceLevelB = SpaceB;
  noaa.BackScanB = BackScanB;
  noaa.WaveNumber = model.WaveNumber();
  const ThermalResponse response = ThermalResponse::Through(model, SpaceB, noaa.BlackBodyKelvin, BackScanB);
  noaa.ResponseSlope = response.Slope;
  noaa.ResponseOffset = response.Offset;

  // Channel identification wedges: sensor 2 -> wedge 2, sensor 4 -> wedge 4;
  // the 3.7 um sensor is 3 on the older radiometers and 3B (wedge 6) on NOAA 15.
  const int wedge37 = options.Sensor == SensorModel::Noaa15 ? 6 : 3;
  noaa.WedgeA = Wedges(VisibleBackScan, 2);
  noaa.WedgeA37 = Wedges(Infrared37BackScan, wedge37);
  noaa.WedgeB = Wedges(BackScanB, 4);
  noaa.FrameLine = options.FrameLine;
  noaa.MarkerLine = options.MarkerLine;
  noaa.ChannelA = options.ChannelA;
  const bool switching = options.ChannelA == ChannelAContent::VisibleThenInfrared ||
                         options.ChannelA == ChannelAContent::InfraredThenVisible;
  noaa.SwitchLine = switching ? options.SwitchLine : -1;

  noaa.ChannelASensor.resize(lines);
  for (int i = 0; i < lines; ++i) noaa.ChannelASensor[i] = SensorOfLine(options, truth.Lines[i].Line);

  auto levelOf = [&](double k) { return response.Level(model, k); };
  auto kelvinOf = [&](double level) { return response.Kelvin(model, level); };
  std::optional<Image> givenA, givenB;
  if (!options.ElementsFile.empty()) {
    noaa.Pass = MakePassTruth(options, truth.Lines, truth.TrueRate);
    givenA = VisiblePassScene(noaa.Pass->Land);
    givenB = ThermalPassScene(noaa.Pass->Land);
  } else {
    givenA = GivenPicture(options, 0, ImageWords, lines);
    givenB = GivenPicture(options, 1, ImageWords, lines);
  }
  // The chart in channel A; channel B keeps the thermal scene (a chart in
  // both would make the two halves of every line alike).
  if (options.Scene == BuiltInScene::Chart && !givenA) givenA = ChartScene(ImageWords, lines);
  std::optional<SceneMap> scene;
  if (!givenA || !givenB) scene.emplace(ImageWords, lines);
  if (givenB) {
    truth.PictureB = std::move(*givenB);
    noaa.Patches.clear();
  } else {
    truth.PictureB = ThermalScene(*scene, levelOf, kelvinOf, noaa.Patches);
  }
  if (givenA) {
    truth.Picture = std::move(*givenA);
  } else {
    // The 3.7 um lines show the thermal scene, turned half-way round the
    // line: a channel A that repeated channel B word for word would make the
    // two halves of every line alike, and the line rate would pass for four
    // lines per second. The visible lines show the visible scene.
    truth.Picture = VisibleScene(*scene);
    for (int i = 0; i < lines; ++i)
      if (noaa.ChannelASensor[i] == 3) {
        const uint8_t* row = truth.PictureB.Row(i);
        uint8_t* out = truth.Picture.Pixels.data() + static_cast<size_t>(i) * ImageWords;
        std::rotate_copy(row, row + ImageWords / 2, row + ImageWords, out);
      }
  }

  const double word = LineSeconds / WordsPerLine;
  truth.PictureBegin = ImageAStart * word;
  truth.PictureEnd = TelemetryAStart * word;
  truth.PictureBBegin = ImageBStart * word;
  truth.PictureBEnd = TelemetryBStart * word;
  truth.Layout = NoaaSegments();
  truth.RowOrigin = SyncLeadWords * word;
  for (int i = 0; i < lines; ++i) {
    truth.Lines[i].PictureRow = i;
    truth.Lines[i].Reversed = false;
  }
  return std::make_unique<NoaaLayout>(options, truth);
}

}  // namespace synth
