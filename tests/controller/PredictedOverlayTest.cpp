// The program's own overlay for a NOAA pass without the tracker's files:
// predicted from the satellite's elements, its coastlines lie on the land
// and sea edges of the synthesized scene, the tracker's files still win when
// present, and a wrong element set file, a satellite not in it or a time far
// from its epoch leave the pictures without an overlay and say why.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "ControllerFixture.h"
#include "OverlayPass.h"
#include "Synth.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/AptGeometry.h"
#include "orbit/RecordingTime.h"
#include "overlay/MapLines.h"
#include "overlay/Overlay.h"

using namespace testsupport;

namespace {

const std::string ElementsFile = std::string(ORBITVIEW_SOURCE_DIR) + "/tests/data/noaa-2016-08-10.tle";

// Five minutes of NOAA 19 over Europe and the Mediterranean: a southbound
// pass before dawn and a northbound one in the afternoon, each named as a
// receiving program names its recordings.
struct TPassCase {
  const char* name;
  const char* fileName;
  int64_t start;  // Unix seconds, UTC
  bool northbound;
};
constexpr TPassCase Passes[] = {
    {"Southbound", "noaa19_20160811_035330.wav", 1470887610, false},
    {"Northbound", "noaa19_20160810_135230.wav", 1470837150, true},
};

struct TSynthesizedPass {
  std::filesystem::path wave;
  synth::Recording recording;
};

const TSynthesizedPass& SynthesizedPass(const TPassCase& c) {
  static TempDir folder;
  static std::map<std::string, TSynthesizedPass> made;
  auto found = made.find(c.name);
  if (found != made.end()) return found->second;
  synth::Options options;
  options.Format = synth::Format::Noaa;
  options.Seconds = 300;
  options.ElementsFile = ElementsFile;
  options.Satellite = "NOAA 19";
  options.StartTime = c.start;
  TSynthesizedPass pass{folder / c.fileName, synth::Synthesize(options)};
  synth::WriteWave(pass.wave, pass.recording);
  return made.emplace(c.name, std::move(pass)).first->second;
}

// Whether the scene's land mask changes within reach words and lines of
// (line, word); cells off the scene count as neither.
bool NearEdge(const synth::Image& land, int line, int word, int reach) {
  bool seenLand = false, seenSea = false;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const int y = line + dy, x = word + dx;
      if (y < 0 || y >= land.Height || x < 0 || x >= land.Width) continue;
      (land.At(x, y) ? seenLand : seenSea) = true;
    }
  return seenLand && seenSea;
}

// A program installed in folder/bin whose map, in folder/share/orbitview,
// holds the shipped map's coastlines alone: what it draws with index 15 is
// then coastline only (the borders run inland and through estuaries).
std::filesystem::path CoastlineProgram(const std::filesystem::path& folder) {
  std::vector<TMapLine> coast = ReadMapLines(FindMapFile("/nowhere/bin/orbitview"));
  std::erase_if(coast, [](const TMapLine& line) { return line.Kind != mkCoastline; });
  const auto share = folder / "share" / "orbitview";
  std::filesystem::create_directories(share);
  WriteMapLines(share / MapFileName, coast);
  return folder / "bin" / "orbitview";
}

}  // namespace

class PredictedOverlayTest : public testing::TestWithParam<TPassCase> {};

TEST_P(PredictedOverlayTest, CoastlinesLieOnTheScenesLandAndSeaEdges) {
  const TPassCase& pass = GetParam();
  const TSynthesizedPass& synthesized = SynthesizedPass(pass);
  ASSERT_TRUE(synthesized.recording.Truth.Noaa.Pass);
  const synth::PassTruth& truth = *synthesized.recording.Truth.Noaa.Pass;
  EXPECT_EQ(truth.Northbound, pass.northbound);

  TControllerFixture f;
  f.controller = std::make_unique<TProcessingController>(
      f.frontEnd, f.store, TControllerPaths{CoastlineProgram(f.dir.path()).string(), f.dir / "data", {}});
  auto& c = *f.controller;
  TRunOptions options = c.Options();
  options.OrbitElementsFile = ElementsFile;
  options.Northbound = pass.northbound;
  c.SetRunOptions(options);
  ASSERT_TRUE(c.OpenSource(synthesized.wave.string()));
  EXPECT_TRUE(HasLine(c.Statistics(), "Overlay: predicted from NOAA 19 elements of 2016-08-10"));
  EXPECT_TRUE(HasLine(c.Statistics(), "Recording start: " + FormatUtcTime(pass.start) + " (from the file name)"));

  // Overlay pixel (c, r) is drawn on channel row r - vertical offset, which
  // shows transmitted line FirstCleanLine + that, and on channel column
  // c - horizontal offset, which shows image word that - the image's start.
  const TExtBitmap& overlay = c.Overlay().Bitmap;
  const TOverlayOffsets offsets = c.Overlay().Offsets;
  const int height = c.Pictures().ChannelB.Height();
  const int imageStart = noaa::AptGeometryAt(2080, 1039).ImageBStart - 1040;
  const int firstLine = c.DecodeRun().Decoder().FirstCleanLine();
  // Two words' reach: an edge of the scene lies between two words, and a
  // drawn line's pixel is its nearest word.
  constexpr int Reach = 2;
  int drawn = 0, inside = 0, offEdge = 0;
  std::vector<std::vector<bool>> coastNear(size_t(truth.Land.Height), std::vector<bool>(size_t(truth.Land.Width)));
  for (int r = 0; r < overlay.Height(); ++r)
    for (int col = 0; col < overlay.Width(); ++col) {
      if (overlay.ScanLine(r)[col] != OverlayBoundaryIndex) continue;
      const int y = r - offsets.Vertical, word = col - offsets.Horizontal - imageStart;
      const int line = firstLine + y;
      if (y < 0 || y >= height || word < 0 || word >= truth.Land.Width || line >= truth.Land.Height) continue;
      ++drawn;
      for (int dy = -Reach; dy <= Reach; ++dy)
        for (int dx = -Reach; dx <= Reach; ++dx) {
          const int ly = line + dy, wx = word + dx;
          if (ly >= 0 && ly < truth.Land.Height && wx >= 0 && wx < truth.Land.Width)
            coastNear[size_t(ly)][size_t(wx)] = true;
        }
      // An edge beyond the scene's first or last line or word cannot show.
      if (line < Reach || line >= truth.Land.Height - Reach || word < Reach || word >= truth.Land.Width - Reach)
        continue;
      ++inside;
      offEdge += !NearEdge(truth.Land, line, word, Reach);
    }
  // Every edge of the scene has a drawn line within reach.
  int edges = 0, undrawn = 0;
  for (int line = firstLine + Reach; line < std::min(firstLine + height, truth.Land.Height) - Reach; ++line)
    for (int word = Reach; word < truth.Land.Width - Reach; ++word) {
      if (truth.Land.At(word, line) == truth.Land.At(word + 1, line) &&
          truth.Land.At(word, line) == truth.Land.At(word, line + 1))
        continue;
      ++edges;
      undrawn += !coastNear[size_t(line)][size_t(word)];
    }
  std::printf("%s: %d coastline pixels drawn, %d of %d inside the scene off its edges; "
              "%d edge words, %d without a coastline near\n",
              pass.name, drawn, offEdge, inside, edges, undrawn);
  EXPECT_GT(inside, 5000);
  EXPECT_GT(edges, 5000);
  // The scene's land mask has cells of 2.2 km: an estuary or a lagoon
  // narrower than that (the Dollart in the Ems estuary, small islands) is drawn
  // as a coastline but has no edge in the scene. At most 1 pixel in 300.
  EXPECT_LE(offEdge * 300, inside);
  EXPECT_EQ(undrawn, 0);
}

INSTANTIATE_TEST_SUITE_P(Direction, PredictedOverlayTest, testing::ValuesIn(Passes),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Pixels of a 24-bit picture in a colour (red in the low byte, as stored).
int PixelsOfColour(const TExtBitmap& picture, TColour colour) {
  int count = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint8_t* p = picture.ScanLine(y) + 3 * x;
      count += p[2] == (colour & 255) && p[1] == (colour >> 8 & 255) && p[0] == (colour >> 16 & 255);
    }
  return count;
}

}  // namespace

TEST(PredictedOverlay, ABatchRunWithTheElementsSettingWritesOverlayPicturesWithCoastsAndGrid) {
  const TSynthesizedPass& pass = SynthesizedPass(Passes[0]);
  TControllerFixture f;
  f.controller->Settings().OrbitElementsFile.SetValue(ElementsFile);
  f.controller->Settings().StationLocation.SetValue("48.15,11.58,520");
  f.controller->Settings().OutputFormat.SetValue(ofPNG);
  f.Restart();  // the settings are read when the program starts
  auto& c = *f.controller;
  const auto out = f.dir / "out";
  std::filesystem::create_directories(out);
  ASSERT_EQ(RunArguments(c, {pass.wave.string(), (out / "pass.").string(), "2B", "S"}), 0);
  EXPECT_EQ(FileNamesIn(out), (std::vector<std::string>{"pass-a.bmp", "pass-b.bmp", "pass-c.bmp",
                                                        "pass-ovl.png", "pass.png"}));
  EXPECT_TRUE(HasLine(c.Statistics(), "Overlay: predicted from NOAA 19 elements of 2016-08-10"));
  // The caption names the satellite, the time of the highest elevation and
  // the elevation (over Munich the pass culminates high in the west).
  EXPECT_EQ(c.Overlay().Caption.rfind("NOAA 19  2016-08-11 03:5", 0), 0u) << c.Overlay().Caption;
  EXPECT_NE(c.Overlay().Caption.find("Maximum elevation "), std::string::npos) << c.Overlay().Caption;

  // The saved channel B and false-colour files are the composites, with the
  // overlay's colours in the false colour.
  TExtBitmap savedB, savedC;
  savedB.LoadFromFile((out / "pass-b.bmp").string());
  savedC.LoadFromFile((out / "pass-c.bmp").string());
  ASSERT_FALSE(c.Pictures().ChannelBOverlay.Empty());
  EXPECT_TRUE(std::equal(savedB.Bits(), savedB.Bits() + savedB.RowBytes() * savedB.Height(),
                         c.Pictures().ChannelBOverlay.Bits()));
  EXPECT_GT(PixelsOfColour(savedC, c.Settings().OvlBoundaryColour.Value()), 3000);
  EXPECT_GT(PixelsOfColour(savedC, c.Settings().OvlGridColour.Value()), 1000);
  EXPECT_EQ(PixelsOfColour(c.Pictures().FalseColour, c.Settings().OvlGridColour.Value()), 0);

  // The main picture (both channels, uncropped) carries the lines over each
  // channel where the channel B picture has them (the crop's rows above).
  const TExtBitmap& main = c.Pictures().Main;
  const TExtBitmap& mainOverlay = c.Pictures().MainOverlay;
  const TExtBitmap& channelB = c.Pictures().ChannelB;
  const TExtBitmap& channelBOverlay = c.Pictures().ChannelBOverlay;
  const int cropped = c.DecodeRun().Decoder().FirstCleanLine(), half = channelB.Width();
  ASSERT_EQ(main.Width(), 2 * half);
  int marked = 0, matched = 0, matchedA = 0;
  for (int y = 0; y < channelB.Height(); ++y)
    for (int x = 0; x < half; ++x) {
      if (channelB.ScanLine(y)[x] == channelBOverlay.ScanLine(y)[x]) continue;
      ++marked;
      const int row = y + cropped;
      matched += main.ScanLine(row)[half + x] != mainOverlay.ScanLine(row)[half + x];
      matchedA += main.ScanLine(row)[x] != mainOverlay.ScanLine(row)[x];
    }
  EXPECT_GT(marked, 3000);
  EXPECT_EQ(matched, marked);
  EXPECT_EQ(matchedA, marked);
}

TEST(PredictedOverlay, TheTrackersFilesComeFirst) {
  const TOverlayPass& tracked = OverlayPass();
  TControllerFixture f;
  f.store.WriteString("\\Software\\Quillmoor\\Passmap", "ResultsPath", tracked.trackerFolder.string());
  auto& c = *f.controller;
  TRunOptions options = c.Options();
  options.OrbitElementsFile = ElementsFile;
  options.StartTime = 1470887610;
  c.SetRunOptions(options);
  ASSERT_TRUE(c.OpenSource(tracked.wave.string()));
  EXPECT_TRUE(HasLine(c.Statistics(), "Overlay: from the pass tracker's files"));
  TExtBitmap trackers;
  trackers.LoadFromFile((tracked.trackerFolder / "passovl.bmp").string());
  ASSERT_EQ(c.Overlay().Bitmap.Width(), trackers.Width());
  EXPECT_TRUE(std::equal(trackers.Bits(), trackers.Bits() + trackers.RowBytes() * trackers.Height(),
                         c.Overlay().Bitmap.Bits()));
  for (const std::string& line : c.Statistics()) EXPECT_EQ(line.find("Overlay: predicted"), std::string::npos);
}

TEST(PredictedOverlay, WrongElementsGiveAClearLineAndPicturesWithoutOverlay) {
  const TSynthesizedPass& pass = SynthesizedPass(Passes[0]);
  TempDir folder;
  const auto damaged = folder / "damaged.tle";
  {
    std::ifstream in(ElementsFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text[text.find("\n1 25338U") + 20] = '9';  // the first element line's checksum no longer holds
    std::ofstream(damaged) << text;
  }
  struct TCase {
    const char* what;
    std::string file;
    std::string satellite;
    std::optional<int64_t> start;
    std::string message;  // the start of the statistics line
  };
  const TCase cases[] = {
      {"damaged file", damaged.string(), "", std::nullopt, "Overlay: not predicted: " + damaged.string() + ", line 2"},
      {"missing file", (folder / "none.tle").string(), "", std::nullopt,
       "Overlay: not predicted: Cannot read the orbital elements file " + (folder / "none.tle").string()},
      {"satellite not in the file", ElementsFile, "NOAA 17", std::nullopt,
       "Overlay: not predicted: no satellite 'NOAA 17' in " + ElementsFile},
      {"41 days from the elements' epoch", ElementsFile, "", 1470887610 + 40 * 86400,
       "Overlay: not predicted: the recording (2016-09-20) is 41 days from the NOAA 19 elements of 2016-08-10, "
       "more than 30"},
  };
  for (const TCase& t : cases) {
    TControllerFixture f;
    auto& c = *f.controller;
    TRunOptions options = c.Options();
    options.OrbitElementsFile = t.file;
    options.Satellite = t.satellite;
    options.StartTime = t.start;
    c.SetRunOptions(options);
    ASSERT_TRUE(c.OpenSource(pass.wave.string())) << t.what;
    bool said = false;
    for (const std::string& line : c.Statistics()) said = said || line.rfind(t.message, 0) == 0;
    EXPECT_TRUE(said) << t.what << ": no line starting \"" << t.message << "\"";
    bool warned = false;
    for (const std::string& warning : c.Report().Warnings) warned = warned || warning.rfind(t.message, 0) == 0;
    EXPECT_TRUE(warned) << t.what << ": not among the report's warnings";
    if (!said)
      for (const std::string& line : c.Statistics()) std::printf("%s\n", line.c_str());
    EXPECT_FALSE(c.Pictures().ChannelB.Empty()) << t.what;
    EXPECT_TRUE(c.Pictures().ChannelBOverlay.Empty()) << t.what;
    EXPECT_TRUE(c.Overlay().Bitmap.Empty()) << t.what;
  }
}

TEST(PredictedOverlay, TheWindowsCommandsStoreTheFileAndTheStationAndRedrawTheOverlay) {
  const TSynthesizedPass& pass = SynthesizedPass(Passes[0]);
  TControllerFixture f;
  auto& c = *f.controller;
  ASSERT_TRUE(c.OpenSource(pass.wave.string()));
  EXPECT_TRUE(c.Overlay().Bitmap.Empty());  // no element set file yet

  EXPECT_EQ(c.Commands().SetOrbitElementsFile(ElementsFile), TOptionEffect::Rerun);
  EXPECT_EQ(c.Settings().OrbitElementsFile.Value(), ElementsFile);
  EXPECT_FALSE(c.Overlay().Bitmap.Empty());
  EXPECT_FALSE(c.Pictures().ChannelBOverlay.Empty());
  EXPECT_EQ(c.Overlay().Caption.find("Maximum elevation"), std::string::npos);

  EXPECT_EQ(c.Commands().SetStationLocation("48.15,11.58,520"), TOptionEffect::Rerun);
  EXPECT_EQ(c.Settings().StationLocation.Value(), "48.15,11.58,520");
  EXPECT_NE(c.Overlay().Caption.find("Maximum elevation"), std::string::npos);

  // A station that is not a place is refused with a message; the stored one stays.
  const size_t messages = f.frontEnd.messages.size();
  EXPECT_EQ(c.Commands().SetStationLocation("Munich"), TOptionEffect::Refused);
  ASSERT_EQ(f.frontEnd.messages.size(), messages + 1);
  EXPECT_EQ(f.frontEnd.messages.back().rfind("Orbitview - station: The station is not changed: the station 'Munich'", 0),
            0u)
      << f.frontEnd.messages.back();
  EXPECT_EQ(c.Settings().StationLocation.Value(), "48.15,11.58,520");

  // No file: no prediction.
  EXPECT_EQ(c.Commands().SetOrbitElementsFile(""), TOptionEffect::Rerun);
  EXPECT_TRUE(c.Overlay().Bitmap.Empty());
  EXPECT_TRUE(c.Pictures().ChannelBOverlay.Empty());
}
