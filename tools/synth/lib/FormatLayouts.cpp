// The layouts of the formats other than NOAA APT, as stretches of a line in
// milliseconds from the line start (the start of the sync burst). Where a
// decoder measures a reference level, searches a wedge or reads a header,
// the stretch lies where it looks, with margins of a few samples for the
// smearing of its detectors; docs/synth.md gives the reasoning per format.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Layouts.h"
#include "Pictures.h"
#include "ChartScene.h"
#include "SeaScene.h"
#include "TestScene.h"

namespace synth {
namespace {

enum class Kind {
  Black,
  White,
  Sync,      // square-wave burst of `Cycles` cycles at `Hz`, white half first
  Wedge,     // descending grey wedge 7/8 .. 0/8 of full modulation, steps of `StepMs`
  Picture,   // the line's picture row (black on a line without one)
  PianoKey,  // white on 64 lines, black on the next 64
};

struct Stretch {
  Kind What;
  double EndMs;      // the stretch runs from the previous stretch's end up to here
  int Cycles = 0;
  double Hz = 0;
  double StepMs = 0;
};

// The picture a format sends when none is given.
enum class FormatScene {
  Test,      // the test scene of grey steps, bars, clouds and checkers
  RadarSea,  // a side-looking radar picture of the sea: mostly dark, modest contrast
};

struct FormatSpec {
  double LinesPerSecond;
  int PictureWidth;       // pixels of the picture area
  bool Reversed;          // rows are sent right to left
  bool BottomUp;          // rows are sent last row first
  std::vector<Stretch> Stretches;
  FormatScene Scene = FormatScene::Test;
};

constexpr double White = 255, Black = 0, MidGrey = 128;
// The key changes every 64 lines (16 s): a change inside the 1.5 s a
// line-rate measurement looks at would upset it, so changes are kept rare.
constexpr int PianoKeyLines = 64;
constexpr int WedgeSteps = 8;

// The Meteosat header: 400 bits (50 characters, most significant bit first)
// at 1680 bits per second, bit j centred where a reader samples it: 2 samples
// (at 11025 Hz) after the burst start, where a decoder's row begins, plus
// 11.425737 ms plus j bit times.
constexpr int HeaderCharacters = 50;
constexpr double BitSeconds = 1.0 / 1680;
constexpr double HeaderFirstBitCentre = 2.0 / 11025 + 0.011425737;
constexpr const char* DefaultHeader = "ORBITVIEW TEST METEOSAT-7 D2 VIS 2024-06-01 12:00Z";

const FormatSpec& SpecOf(Format format) {
  // Meteor: the wedge starts 4.1 ms after the 12-cycle burst, where the
  // Meteor-against-Resurs test centres its eight 3.9 ms steps; the 4.1 ms
  // black gap is the dark run before the white reference.
  static const FormatSpec Meteor = {2, 872, false, false,
      {{Kind::Sync, 46.875, 12, 256}, {Kind::Black, 51.0}, {Kind::Wedge, 82.2, 0, 0, 3.9},
       {Kind::Black, 86.0}, {Kind::Picture, 498.0}, {Kind::Black, 500.0}}};
  // Resurs: a black gap (the dark run), the white reference, then the wedge
  // ending with the line, 414.7 ms after the 14-cycle burst.
  static const FormatSpec Resurs = {2, 720, false, false,
      {{Kind::Sync, 54.6875, 14, 256}, {Kind::Black, 56.0}, {Kind::Picture, 429.0},
       {Kind::Black, 440.1}, {Kind::White, 469.4}, {Kind::Wedge, 500.0, 0, 0, 3.9}}};
  // Okean: the dark stretch that ends the line precedes the piano key by
  // 46.5 ms (measured from the next line's burst start).
  static const FormatSpec Okean = {4, 384, false, false,
      {{Kind::Sync, 1000.0 * 50 / 1200, 50, 1200}, {Kind::Black, 45.6}, {Kind::PianoKey, 62.0},
       {Kind::Black, 64.0}, {Kind::Picture, 236.0}, {Kind::Black, 250.0}}};
  // SICH: 22 ms black, the 11 ms white pulse, black long enough for the
  // pulse test (to 49 ms after the line start and more).
  static const FormatSpec Sich = {4, 1056, false, false,
      {{Kind::Black, 22.0}, {Kind::White, 33.0}, {Kind::Black, 52.0}, {Kind::Picture, 228.0},
       {Kind::Black, 250.0}}};
  // Okean-O: picture sent right to left, then the white stretch (at 201 of
  // 250 parts of the line) and the black one (215 to 243 parts). The
  // satellite's pictures are radar pictures of the sea.
  static const FormatSpec OkeanO = {4, 1120, true, false,
      {{Kind::Sync, 10.0, 12, 1200}, {Kind::Black, 11.0}, {Kind::Picture, 198.0}, {Kind::Black, 199.0},
       {Kind::White, 214.0}, {Kind::Black, 250.0}},
      FormatScene::RadarSea};
  // Meteosat: the white reference right after the 7-cycle burst; the picture
  // is sent turned by 180 degrees.
  static const FormatSpec Meteosat = {4, 800, true, true,
      {{Kind::Sync, 1000.0 * 7 / 840, 7, 840}, {Kind::White, 11.9}, {Kind::Picture, 250.0}}};
  // WEFAX: the black-to-white step opens the line, the white reference
  // follows it.
  static const FormatSpec Wefax = {4, 800, false, false,
      {{Kind::Black, 1000.0 / 240}, {Kind::White, 8.3}, {Kind::Picture, 246.0}, {Kind::Black, 250.0}}};
  switch (format) {
    case Format::Meteor: return Meteor;
    case Format::Resurs: return Resurs;
    case Format::Okean: return Okean;
    case Format::Sich: return Sich;
    case Format::OkeanO: return OkeanO;
    case Format::Meteosat: return Meteosat;
    case Format::Wefax: return Wefax;
    case Format::Noaa: break;
  }
  throw SynthError("no stretch layout for NOAA");
}

std::string Describe(const Stretch& s, const FormatSpec& spec) {
  auto number = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return std::string(text);
  };
  switch (s.What) {
    case Kind::Black: return "black";
    case Kind::White: return "white";
    case Kind::Sync: return "sync: " + std::to_string(s.Cycles) + " cycles of " + number(s.Hz) + " Hz, white half first";
    case Kind::Wedge: return "wedge: 8 steps of " + number(s.StepMs) + " ms, 7/8 down to 0 of full modulation";
    case Kind::Picture:
      return "picture, " + std::to_string(spec.PictureWidth) + " px" +
             (spec.BottomUp ? ", turned by 180 degrees (last row first, right to left)"
                            : spec.Reversed ? ", right to left" : "");
    case Kind::PianoKey: return "piano key: white on lines 0..63 of every 128, black on 64..127";
  }
  return {};
}

class StretchLayout : public LineLayout {
public:
  StretchLayout(const FormatSpec& spec, const Truth& truth, std::vector<float> headerBits)
      : FSpec(spec), FTruth(truth), FHeaderBits(std::move(headerBits)) {}

  void BuildLine(int line, LineRuns& runs) const override {
    const int index = line - FTruth.Lines.front().Line;
    if (line == FTruth.MeteosatHeaderLine) {
      BuildHeaderLine(runs);
      return;
    }
    for (const Stretch& s : FSpec.Stretches) {
      const double end = s.EndMs / 1000;
      switch (s.What) {
        case Kind::Black: runs.LevelUntil(end, Black); break;
        case Kind::White: runs.LevelUntil(end, White); break;
        case Kind::Sync: runs.Tone(s.Cycles, s.Hz, White, Black); break;
        case Kind::Wedge: {
          const double start = runs.Time();
          for (int n = WedgeSteps - 1; n >= 0; --n) {
            const double stepEnd = std::min(end, start + (WedgeSteps - n) * s.StepMs / 1000);
            runs.LevelUntil(stepEnd, White * n / WedgeSteps);
          }
          break;
        }
        case Kind::PianoKey:
          runs.LevelUntil(end, (line / PianoKeyLines) % 2 == 0 ? White : Black);
          break;
        case Kind::Picture: {
          const LineTruth& lt = FTruth.Lines[index];
          if (lt.PictureRow < 0) {
            runs.LevelUntil(end, Black);
          } else {
            runs.Cells(end, FTruth.Picture.Row(lt.PictureRow), FTruth.Picture.Width, lt.Reversed);
          }
          break;
        }
      }
    }
  }

private:
  void BuildHeaderLine(LineRuns& runs) const {
    const Stretch& sync = FSpec.Stretches.front();
    runs.Tone(sync.Cycles, sync.Hz, White, Black);
    const double firstBit = HeaderFirstBitCentre - BitSeconds / 2;
    runs.LevelUntil(firstBit, White);
    runs.Cells(firstBit + FHeaderBits.size() * BitSeconds, FHeaderBits.data(),
               static_cast<int>(FHeaderBits.size()));
    runs.LevelUntil(1.0 / FSpec.LinesPerSecond, Black);
  }

  const FormatSpec& FSpec;
  const Truth& FTruth;
  std::vector<float> FHeaderBits;  // 0 or 255 per bit
};

std::string HeaderText(const Options& options) {
  std::string text = options.MeteosatHeader.empty() ? DefaultHeader : options.MeteosatHeader;
  text.resize(HeaderCharacters, ' ');
  return text;
}

}  // namespace

double LinesPerSecondOf(Format format) { return format == Format::Noaa ? 2 : SpecOf(format).LinesPerSecond; }

std::unique_ptr<LineLayout> MakeLayout(const Options& options, Truth& truth) {
  if (options.Format == Format::Noaa) return MakeNoaaLayout(options, truth);
  const FormatSpec& spec = SpecOf(options.Format);

  std::vector<float> headerBits;
  truth.MeteosatHeaderLine = -1;
  if (options.Format == Format::Meteosat) {
    // The first line that starts inside the recording: a decoder's first row.
    for (const LineTruth& line : truth.Lines)
      if (line.Start >= 0) {
        truth.MeteosatHeaderLine = line.Line;
        break;
      }
    truth.MeteosatHeader = HeaderText(options);
    for (unsigned char c : truth.MeteosatHeader)
      for (int bit = 7; bit >= 0; --bit) headerBits.push_back(((c >> bit) & 1) ? White : Black);
  }

  int pictureLines = 0;
  for (const LineTruth& line : truth.Lines)
    if (line.Line != truth.MeteosatHeaderLine) ++pictureLines;
  std::optional<Image> given = GivenPicture(options, 0, spec.PictureWidth, pictureLines);
  if (given)
    truth.Picture = std::move(*given);
  else if (options.Scene == BuiltInScene::Chart)
    truth.Picture = ChartScene(spec.PictureWidth, pictureLines);
  else if (spec.Scene == FormatScene::RadarSea)
    truth.Picture = RadarSeaScene(spec.PictureWidth, pictureLines);
  else
    truth.Picture = VisibleScene(SceneMap(spec.PictureWidth, pictureLines));
  if (options.Contrast != 1)
    for (uint8_t& p : truth.Picture.Pixels)
      p = static_cast<uint8_t>(std::lround(MidGrey + (p - MidGrey) * options.Contrast));

  int row = 0;
  for (LineTruth& line : truth.Lines) {
    if (line.Line == truth.MeteosatHeaderLine) {
      line.PictureRow = -1;
      continue;
    }
    line.PictureRow = spec.BottomUp ? pictureLines - 1 - row : row;
    line.Reversed = spec.Reversed;
    ++row;
  }

  double begin = 0;
  truth.Layout.clear();
  for (const Stretch& s : spec.Stretches) {
    truth.Layout.push_back({begin / 1000, s.EndMs / 1000, Describe(s, spec)});
    if (s.What == Kind::Picture) {
      truth.PictureBegin = begin / 1000;
      truth.PictureEnd = s.EndMs / 1000;
    }
    begin = s.EndMs;
  }
  return std::make_unique<StretchLayout>(spec, truth, std::move(headerBits));
}

}  // namespace synth
