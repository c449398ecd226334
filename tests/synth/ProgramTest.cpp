// The orbitview-synth program: its options, its refusals, its files; and
// pictures given as PNG files.

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "SynthSignal.h"
#include "Synth.h"
#include "support/TestPaths.h"

using namespace synth;
using namespace synthtest;

namespace {

// Writes a PNG of the given format (PNG_FORMAT_GRAY or PNG_FORMAT_RGB).
void WritePng(const std::filesystem::path& path, int width, int height, uint32_t format,
              const std::vector<uint8_t>& pixels) {
  // libpng's simplified API expects a zeroed struct with the version set before any other use; the
  // fields left at zero are its defaults.
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = format;
  // A row stride of 0 means packed rows without padding, so the pixels must hold width x height
  // bytes for grey and three times that for RGB. ASSERT_TRUE returns from this helper only: after
  // a failed write the test is marked failed, but its body runs on.
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr)) << png.message;
}

}  // namespace

TEST(SynthProgram, WritesTheSameFileForTheSameArguments) {
  testsupport::TempDir dir;
  // Both spellings of an option are used on purpose, --seconds=12 in one word and --snr 20 in two.
  const std::vector<std::string> args = {"--format", "meteosat", "--seconds=12", "--snr", "20",
                                         "--seed", "7", "--wobble", "0.3"};
  // Works on a copy of the arguments, so the two runs differ in nothing but the output name.
  auto withOutput = [&](const std::string& name) {
    auto a = args;
    a.push_back((dir / name).string());
    return a;
  };
  std::string errors;
  ASSERT_EQ(RunSynth(withOutput("a.wav"), &errors), 0) << errors;
  ASSERT_EQ(RunSynth(withOutput("b.wav"), &errors), 0) << errors;
  const auto a = ReadFile((dir / "a.wav").string()), b = ReadFile((dir / "b.wav").string());
  // 44 bytes of header and 12 s of 16-bit mono at 11025 Hz: 44 + 264600 = 264644 bytes. The data
  // length is even, so no pad byte follows.
  EXPECT_EQ(a.size(), 44u + 2 * 12 * 11025);
  EXPECT_EQ(a, b);
  // The library gives the same bytes.
  Options o;
  // Only what the command line named is set here. Equal bytes therefore also hold the program's
  // defaults for everything else to those of Options.
  o.Format = Format::Meteosat;
  o.Seconds = 12;
  o.Impair.SnrDb = 20;
  o.Seed = 7;
  o.Impair.WobblePercent = 0.3;
  EXPECT_EQ(a, EncodeWave(Synthesize(o)));
  // Nothing but the file is left in the folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
  // The two recordings, a.wav and b.wav; a leftover temporary file would make it three.
  EXPECT_EQ(entries, 2);
}

TEST(SynthProgram, ExplainsTheGroundTruth) {
  std::string output, errors;
  ASSERT_EQ(RunSynth({"--format", "noaa", "--seconds", "30", "--explain"}, &errors, &output), 0) << errors;
  for (const char* expected : {"format: noaa", "sync A", "telemetry wedges", "black body: 292.089 K",
                               "grey step 1", "minute markers", "line 1 at 5512.500"})
    EXPECT_NE(output.find(expected), std::string::npos) << expected;
  ASSERT_EQ(RunSynth({"--format", "meteosat", "--seconds", "30", "--explain"}, &errors, &output), 0);
  EXPECT_NE(output.find("header on line 0"), std::string::npos);
}

TEST(SynthProgram, HelpAndVersion) {
  std::string output;
  EXPECT_EQ(RunSynth({"--help"}, nullptr, &output), 0);
  EXPECT_NE(output.find("Usage: orbitview-synth --format FORMAT"), std::string::npos);
  EXPECT_NE(output.find("--true-rate"), std::string::npos);
  EXPECT_EQ(RunSynth({"--version"}, nullptr, &output), 0);
  // rfind with position 0 can match only at the very start, so this asks for a prefix without
  // searching the rest of the text.
  EXPECT_EQ(output.rfind("orbitview-synth ", 0), 0u);
}

TEST(SynthProgram, RefusesBadArgumentsWithAClearMessage) {
  testsupport::TempDir dir;
  const std::string out = (dir / "out.wav").string();
  // Serves two refusals: as a picture that exists but does not decode, and as a plain file
  // standing where a parent of the overlay folder would have to be.
  const std::string notPng = (dir / "not.png").string();
  { std::FILE* f = std::fopen(notPng.c_str(), "w"); std::fputs("not a picture", f); std::fclose(f); }
  // The message is a fragment looked for anywhere in the error text. A new row should be wrong in
  // one way only, otherwise another refusal may be reported before the one it names.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--format", "goes", out}, "unknown format 'goes'"},
      {{out}, "no format given"},
      {{"--format", "noaa"}, "no output file given"},
      {{"--format", "noaa", out, "other.wav"}, "more than one output"},
      {{"--format", "noaa", "--colour", out}, "unknown option '--colour'"},
      {{"--format", "noaa", "-s", "5", out}, "unknown option '-s'"},
      {{"--format", "noaa", "--seconds"}, "--seconds needs a value"},
      {{"--format", "noaa", "--seconds", "ten", out}, "--seconds needs a number"},
      {{"--format", "noaa", "--seconds", "0", out}, "duration (seconds) 0 is outside 1 .. 3600"},
      {{"--format", "noaa", "--seconds", "1e9", out}, "outside 1 .. 3600"},
      {{"--format", "noaa", "--bits", "12", out}, "bits per sample 12"},
      {{"--format", "noaa", "--channels", "3", out}, "channel count 3"},
      {{"--format", "noaa", "--rate", "500", out}, "header sampling rate 500"},
      {{"--format", "noaa", "--true-rate", "20000", out}, "true sampling rate 20000"},
      {{"--format", "noaa", "--snr", "nan", out}, "--snr needs a number"},
      {{"--format", "noaa", "--wobble", "50", out}, "wobble 50"},
      {{"--format", "noaa", "--fm-cnr", "80", out}, "FM carrier to noise ratio 80 is outside -10 .. 60 dB"},
      {{"--format", "noaa", "--start-phase", "1", out}, "start phase 1"},
      {{"--format", "noaa", "--depth", "0", out}, "modulation depth 0"},
      {{"--format", "noaa", "--doppler", "500", out}, "Doppler shift 500"},
      {{"--format", "noaa", "--frame-line", "128", out}, "telemetry frame line 128"},
      {{"--format", "noaa", "--channel-a", "ultraviolet", out}, "unknown channel-A content 'ultraviolet'"},
      {{"--format", "noaa", "--sensor", "noaa19", out}, "unknown sensor 'noaa19'"},
      {{"--format", "noaa", "--seed", "-1", out}, "--seed needs a whole number"},
      {{"--format", "noaa", "--pass=yes", out}, "--pass takes no value"},
      {{"--format", "noaa", "--seconds", "60", "--ramp", "31", out}, "ramp length (seconds) 31 is outside"},
      {{"--format", "noaa", "--ramp", "20", "--pass", out}, "--pass and --ramp are two level profiles"},
      {{"--format", "noaa", "--ramp", "20", "--snr", "6", "--ramp-from", "8", out},
       "ramp start level 8 is outside -30 dB .. the plateau (6 dB)"},
      {{"--format", "noaa", "--ramp", "20", "--fm-cnr", "7", "--ramp-from", "9", out},
       "ramp start level 9 is outside -30 dB .. the plateau (7 dB)"},
      {{"--format", "wefax", "--picture", (dir / "missing.png").string(), out}, "cannot read picture"},
      {{"--format", "wefax", "--picture", notPng, out}, "cannot read picture"},
      {{"--format", "wefax", "--seconds", "2", "/nonexistent-folder/x.wav"}, "cannot write /nonexistent-folder/x.wav"},
      {{"--format", "wefax", "--seconds", "2", dir.path().string()}, "cannot write"},
      {{"--format", "meteor", "--overlay", dir.path().string(), out}, "--overlay needs --format noaa"},
      {{"--format", "noaa", "--overlay", dir.path().string(), "--explain"},
       "--overlay names its files after the output file"},
      // A file where the overlay folder would go: the recording is not
      // written either.
      {{"--format", "noaa", "--seconds", "2", "--overlay", notPng + "/results", out},
       "cannot create the overlay folder "},
      {{"--format", "meteor", "--tle", "x.tle", "--start", "2016-08-10T12:00:00Z", out}, "--tle is for --format noaa"},
      {{"--format", "noaa", "--tle", "x.tle", out}, "--tle needs the recording's start: --start TIME"},
      {{"--format", "noaa", "--start", "yesterday", out}, "--start needs an ISO 8601 time"},
      {{"--format", "noaa", "--tle", (dir / "missing.tle").string(), "--start", "2016-08-10T12:00:00Z", out},
       "Cannot read the orbital elements file"},
      {{"--format", "noaa", "--tle", std::string(ORBITVIEW_SOURCE_DIR) + "/tests/data/noaa-2016-08-10.tle",
        "--satellite", "NOAA 17", "--start", "2016-08-10T12:00:00Z", out},
       "no satellite 'NOAA 17' in"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message from an earlier row cannot satisfy a later one.
    std::string errors;
    EXPECT_NE(RunSynth(c.args, &errors), 0) << c.message;
    EXPECT_NE(errors.find(c.message), std::string::npos) << "wanted \"" << c.message << "\", got: " << errors;
  }
  // Most rows name this same path, so one look after the loop covers them all: no refused run may
  // have created the recording.
  EXPECT_FALSE(std::filesystem::exists(out));
  // A failed write leaves no temporary file behind.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(SynthPictures, PngIsReadAsGreyAndResampledToTheArea) {
  testsupport::TempDir dir;
  // 2 x 2 grey: dark top-left, bright top-right; the corners stay corners.
  WritePng(dir / "grey.png", 2, 2, PNG_FORMAT_GRAY, {0, 200, 100, 50});
  // RGB pure green: grey from its luminance, between black and white.
  WritePng(dir / "rgb.png", 1, 1, PNG_FORMAT_RGB, {0, 255, 0});
  Options o;
  o.Format = Format::Wefax;
  o.Seconds = 5;
  o.PictureFiles = {dir / "grey.png"};
  const Recording r = Synthesize(o);
  const Image& p = r.Truth.Picture;
  ASSERT_EQ(p.Width, 800);
  // The picture is resampled to one row per line sent, whatever the height of the file.
  ASSERT_EQ(p.Height, static_cast<int>(r.Truth.Lines.size()));
  EXPECT_EQ(p.At(0, 0), 0);
  EXPECT_EQ(p.At(p.Width - 1, 0), 200);
  EXPECT_EQ(p.At(0, p.Height - 1), 100);
  EXPECT_EQ(p.At(p.Width - 1, p.Height - 1), 50);
  // The top row runs from 0 to 200 over 799 steps, so column 400 is about 200 x 400 / 799 = 100.1.
  // Repeating the nearest pixel would give 0 or 200 here.
  EXPECT_NEAR(p.At(p.Width / 2, 0), 100, 1);

  o.PictureFiles = {dir / "rgb.png"};
  const Recording g = Synthesize(o);
  // The bounds are loose so that the test does not depend on the exact luminance weights.
  EXPECT_GT(g.Truth.Picture.At(0, 0), 100);
  EXPECT_LT(g.Truth.Picture.At(0, 0), 255);

  // NOAA takes channel A, then B; one picture serves both.
  Options n;
  n.Seconds = 5;
  n.PictureFiles = {dir / "grey.png", dir / "rgb.png"};
  const Recording two = Synthesize(n);
  // Column 908 is the last of the 909 image words, so it shows the top right corner of the grey
  // file.
  EXPECT_EQ(two.Truth.Picture.At(908, 0), 200);
  // The one-pixel file gives a flat picture, so a pixel of the WEFAX recording can stand for the
  // expected value here.
  EXPECT_EQ(two.Truth.PictureB.At(908, 0), g.Truth.Picture.At(0, 0));
  // The temperature patches describe the built-in channel B picture; with a picture from a file
  // there are none to list.
  EXPECT_TRUE(two.Truth.Noaa.Patches.empty());
  n.PictureFiles = {dir / "grey.png"};
  const Recording one = Synthesize(n);
  EXPECT_EQ(one.Truth.PictureB.Pixels, one.Truth.Picture.Pixels);
}

TEST(SynthPictures, ContrastPullsThePictureTowardsMidGrey) {
  Options o;
  o.Format = Format::Okean;
  o.Seconds = 5;
  const Recording full = Synthesize(o);
  // A quarter of the distance from 128 remains: 0 becomes 96 and 200 becomes 146. The tolerance of
  // 0.5 below is the rounding to whole levels.
  o.Contrast = 0.25;
  const Recording low = Synthesize(o);
  ASSERT_EQ(full.Truth.Picture.Pixels.size(), low.Truth.Picture.Pixels.size());
  for (size_t i = 0; i < full.Truth.Picture.Pixels.size(); i += 13)
    EXPECT_NEAR(low.Truth.Picture.Pixels[i], 128 + (full.Truth.Picture.Pixels[i] - 128) * 0.25, 0.5);
}

TEST(SynthProgram, OverlayFilesTraceTheMinuteRowsAndTheGridOfThePass) {
  testsupport::TempDir dir;
  std::string errors;
  // The tracker's results folder is made, parents and all.
  const std::filesystem::path results = dir / "tracker" / "results";
  // 70 s are 140 lines. The output name has two dots, and the overlay files are named after the
  // part before the first: pass.0612.wav gives passovl.bmp and passovl.txt.
  ASSERT_EQ(RunSynth({"--format", "noaa", "--seconds", "70", "--marker-line", "30", "--overlay",
                      results.string(), (dir / "pass.0612.wav").string()},
                     &errors),
            0)
      << errors;
  const auto bmp = ReadFile((results / "passovl.bmp").string());
  const auto caption = ReadFile((results / "passovl.txt").string());
  // 1078 = 14 + 40 + 256 x 4, the two BMP headers and a full palette. It is an ASSERT because the
  // reads below index into the buffer unchecked.
  ASSERT_GT(bmp.size(), 1078u);
  // BMP fields are little-endian. Each byte is widened before its shift, so the top one cannot run
  // into a sign bit.
  auto u32 = [&](size_t at) {
    return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 |
           uint32_t(bmp[at + 3]) << 24;
  };
  const int width = int(u32(18)), height = int(u32(22));
  EXPECT_EQ(bmp[28], 8);  // bits per pixel
  // One channel's half of the 2080-word line, one pixel per word.
  EXPECT_EQ(width, 1040);
  // Lead 120 - 30 = 90 rows, 140 lines, 60 rows beyond.
  EXPECT_EQ(height, 90 + 140 + 60);
  const uint32_t offset = u32(10);
  // BMP stores the bottom row first, hence height - 1 - y. The width of 1040 is a multiple of 4,
  // so rows carry no padding and the width is also the stride.
  auto at = [&](int x, int y) { return bmp[offset + size_t(height - 1 - y) * 1040 + size_t(x)]; };
  // Row 120 is the minute marker's first line (line 30): grid across both
  // image areas, words 86 .. 994 of each half-line.
  for (int row : {0, 120, 240}) {
    // Tests both sides of each edge of the image area. Rows 0 and 240 would be lines -90 and 150,
    // outside the recording's 0 .. 139, yet the minute rows are drawn there too.
    EXPECT_EQ(at(85, row), 0) << row;
    EXPECT_EQ(at(86, row), 13) << row;
    EXPECT_EQ(at(994, row), 13) << row;
    EXPECT_EQ(at(995, row), 0) << row;
  }
  // A minute row is one pixel high. Column 500 lies between the grid columns 490 and 591, so
  // nothing else marks it.
  EXPECT_EQ(at(500, 121), 0);
  // Grid columns every 101 image words on the lines of the recording only.
  EXPECT_EQ(at(86 + 101, 90), 13);
  EXPECT_EQ(at(86 + 101, 89), 0);
  EXPECT_EQ(at(86 + 100, 100), 0);
  // Coastline pixels have the value 15, grid pixels 13, so the count is not raised by the grid.
  int coast = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) coast += at(x, y) == 15;
  EXPECT_GT(coast, 300);
  // Compared whole, so the CR LF line ends and the absence of further text are checked as well.
  EXPECT_EQ(std::string(caption.begin(), caption.end()),
            "Orbitview synthesized NOAA pass\r\nminute marker on line 30\r\n");
}
