/*
 * Checks the temperature-to-colour lookup maps from the colour arithmetic up to the files on disk.
 * The first tests pin hue and saturation per temperature and the HSV and HLS conversions; the
 * generated bitmap is then checked pixel by pixel against the same figures. The file tests call
 * EnsureColourModelFile first, which writes a map where one is needed, and then LoadColourMap,
 * which appends an accepted map to a list. Each file test works in temporary folders, and those
 * that expect messages, or none, record them through a replacement message box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "NoaaTestSupport.h"
#include "noaa/ColourMaps.h"
#include "noaa/ColourModels.h"
#include "picture/BMPExtImage.h"
#include "support/TestPaths.h"

using namespace noaatest;

namespace {

// Binary mode keeps the bytes exactly as stored, so two results can be compared for equality. A
// file that cannot be opened gives an empty string.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// HSV uses flat bands with no blending: 14.9 and 15.0 give the same pair, so the band edge does
// not lie between them.
TEST(TemperatureHueSat, HsvBands) {
  struct Case {
    float celsius, hue, saturation;
  };
  const Case cases[] = {
      {4.99f, 105.0f, 0.13f}, {15.0f, 55.0f, 0.21f}, {14.9f, 55.0f, 0.21f}, {-0.1f, 150.0f, 0.0f},
      {-61.0f, 280.0f, 0.07f}, {45.0f, 15.0f, 0.29f}, {-25.0f, 210.0f, 0.17f}, {25.0f, 35.0f, 0.25f},
  };
  for (const Case& c : cases) {
    const THueSat hs = TemperatureHueSat(cmHSV, c.celsius);
    EXPECT_FLOAT_EQ(hs.Hue, c.hue) << c.celsius;
    EXPECT_FLOAT_EQ(hs.Saturation, c.saturation) << c.celsius;
  }
}

// HLS blends between bands, so a small step in temperature shifts the result. The exception is
// just below zero, where -0.4 still gives hue 110 but -0.6 already gives 166.2. Both ends are
// flat: 39.4 and 50 share one result, as do -60 and -100.
TEST(TemperatureHueSat, HlsBandsInterpolate) {
  struct Case {
    float celsius, hue, saturation;
  };
  const Case cases[] = {
      {0.0f, 110.0f, 0.0f},  {-0.4f, 110.0f, 0.0f},    // n = 0, f clamped to 0
      {-0.6f, 166.2f, 0.0042f},                          // n = -1: f = 0.94
      {-60.0f, 330.0f, 0.05f}, {-100.0f, 330.0f, 0.05f},  // clamped to -60
      {2.5f, 102.5f, 0.05f},   {39.4f, 16.0f, 0.345f},    // the top clamp: f = 0.95
      {50.0f, 16.0f, 0.345f},  {13.5f, 70.0f, 0.155f},
  };
  for (const Case& c : cases) {
    const THueSat hs = TemperatureHueSat(cmHLS, c.celsius);
    EXPECT_NEAR(hs.Hue, c.hue, 1e-3) << c.celsius;
    // The tolerance is tighter than for hue because the smallest non-zero saturation expected is
    // only 0.0042.
    EXPECT_NEAR(hs.Saturation, c.saturation, 1e-4) << c.celsius;
  }
}

TEST(ColourConversions, PrimariesAndGreys) {
  const auto expectRgb = [](TRgb c, float r, float g, float b) {
    EXPECT_NEAR(c.R, r, 1e-6);
    EXPECT_NEAR(c.G, g, 1e-6);
    EXPECT_NEAR(c.B, b, 1e-6);
  };
  expectRgb(HSVToRGB(0, 1, 1), 1, 0, 0);
  expectRgb(HSVToRGB(360, 1, 1), 1, 0, 0);
  expectRgb(HSVToRGB(120, 1, 1), 0, 1, 0);
  expectRgb(HSVToRGB(240, 1, 0.5f), 0, 0, 0.5f);
  // Half saturation lifts the weakest channel to half the value, so magenta keeps red and blue at
  // 1 and has green at 0.5.
  expectRgb(HSVToRGB(300, 0.5f, 1), 1, 0.5f, 1);
  // With saturation 0 the hue has no effect and all three channels equal the value.
  expectRgb(HSVToRGB(77, 0, 0.3f), 0.3f, 0.3f, 0.3f);
  // Hue 35 lies between red and yellow, so green is the blended channel: 1 - 0.25 x (1 - 0.5833) =
  // 0.8958. Times 255 this is the 228 expected in the generated map at +20 C.
  expectRgb(HSVToRGB(35, 0.25f, 1), 1, 1 - 0.25f * (1 - 35.0f / 60), 0.75f);

  expectRgb(HLSToRGB(0, 0.5f, 1), 1, 0, 0);
  expectRgb(HLSToRGB(120, 0.5f, 1), 0, 1, 0);
  expectRgb(HLSToRGB(240, 0.5f, 1), 0, 0, 1);
  // With saturation held at 1, the upper level is 0.75 + 1 - 0.75 = 1 and the lower is 2 x 0.75 -
  // 1 = 0.5. An unlimited 2 would push channels outside 0 to 1.
  expectRgb(HLSToRGB(60, 0.75f, 2), 1, 1, 0.5f);  // saturation limited to 1
  expectRgb(HLSToRGB(200, 0.2f, 0), 0.2f, 0.2f, 0.2f);
  EXPECT_FLOAT_EQ(HLSValue(0.2f, 0.8f, 390), 0.2f + 0.6f * 30 / 60);  // wraps once
  EXPECT_FLOAT_EQ(HLSValue(0.2f, 0.8f, -30), 0.2f);  // 330: past 240, m1
  // Between 180 and 240 the value falls back towards the lower level: 0.2 + 0.6 x (240 - 210) / 60
  // = 0.5.
  EXPECT_FLOAT_EQ(HLSValue(0.2f, 0.8f, 210), 0.5f);
}

// Column x stands for x - 60 degrees C and row y for brightness 255 - y, with three bytes per
// pixel. Column 59 is therefore -1 C, column 80 is +20 C, and row 127 holds brightness 128.
TEST(GenerateColourModel, RowsAreBrightnessAndColumnsTemperature) {
  const TExtBitmap hsv = MakeColourModel(cmHSV);
  // Stops the test here if the size or format is wrong, since the fixed offsets below rely on
  // both.
  ASSERT_TRUE(IsColourMap(hsv));
  // Row 0 is brightness 255: -1 C lies in the grey band 150 / 0.
  const uint8_t* top = hsv.ScanLine(0);
  EXPECT_EQ(top[3 * 59], 255);
  EXPECT_EQ(top[3 * 59 + 1], 255);
  EXPECT_EQ(top[3 * 59 + 2], 255);
  // +20 C: band 2 (hue 35, saturation 0.25), as blue, green, red.
  EXPECT_EQ(top[3 * 80], 191);
  EXPECT_EQ(top[3 * 80 + 1], 228);
  EXPECT_EQ(top[3 * 80 + 2], 255);
  // Row 255 uses brightness 0.001: black once rounded.
  for (int x = 0; x < 300; ++x) EXPECT_EQ(hsv.ScanLine(255)[x], 0);
  // Half brightness at +20 C.
  EXPECT_EQ(hsv.ScanLine(255 - 128)[3 * 80 + 2], std::lround(255 * 128 / 255.0));

  const TExtBitmap hls = MakeColourModel(cmHLS);
  // HLS at +0 C, full brightness: saturation 0, white.
  EXPECT_EQ(hls.ScanLine(0)[3 * 60 + 1], 255);
  // A mid-grey row keeps the hue's tint: -50 C is a cool purple-blue
  // (hue 280, saturation 0.1 x (L^2 + 0.75)), blue above red above green.
  const uint8_t* mid = hls.ScanLine(255 - 128) + 3 * 10;
  // At L near 0.5 the factor L^2 + 0.75 is about 1, so saturation is about 0.1. Hue 280 puts blue
  // at the upper level, green at the lower and red two thirds of the way between them.
  EXPECT_GT(mid[0], mid[2]);
  EXPECT_GT(mid[2], mid[1]);
}

TEST(ColourMapFiles, GeneratedWhenMissingAndLoadedInOrder) {
  testsupport::TempDir dir;
  const auto folder = dir.path() / "Orbitview";
  // The folder does not exist yet, so this call has to create it as well as the map.
  EXPECT_TRUE(EnsureColourModelFile(folder, "HSV"));
  EXPECT_TRUE(std::filesystem::exists(ColourMapPath(folder, "HSV")));
  // A map that is not generated still counts as success: the call returns true and leaves no file
  // behind.
  EXPECT_TRUE(EnsureColourModelFile(folder, "User"));
  EXPECT_FALSE(std::filesystem::exists(ColourMapPath(folder, "User")));
  // An existing map that reads as one is kept as it is (an unreadable one
  // is rebuilt: see below).
  const auto other = dir.path() / "other";
  std::filesystem::create_directories(other);
  // HLS colours are stored under the HSV name on purpose, so regenerating the file would change
  // its bytes and show up in the comparison.
  MakeColourModel(cmHLS).SaveToFile(ColourMapPath(other, "HSV").string());
  const std::string before = FileBytes(ColourMapPath(other, "HSV"));
  EXPECT_TRUE(EnsureColourModelFile(other, "HSV"));
  EXPECT_EQ(FileBytes(ColourMapPath(other, "HSV")), before);

  TRecordedMessages messages;
  TScopedMessageBoxService scoped(messages);
  TColourMapList list;
  const TExtBitmap* hsv = LoadColourMap(folder, "HSV", list);
  ASSERT_NE(hsv, nullptr);
  EXPECT_TRUE(IsColourMap(*hsv));
  // A generated map reads back as generated.
  const TExtBitmap reference = MakeColourModel(cmHSV);
  // A row of 100 pixels takes 300 bytes, already a multiple of four, so the rows follow each other
  // without padding and one range covers the whole picture.
  EXPECT_TRUE(std::equal(hsv->Bits(), hsv->Bits() + 300 * 256, reference.Bits()));
  EXPECT_EQ(LoadColourMap(folder, "User", list), nullptr);  // silent
  EnsureColourModelFile(folder, "HLS");
  ASSERT_NE(LoadColourMap(folder, "HLS", list), nullptr);
  // The failed User load leaves no entry, so HLS comes directly after HSV.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "HSV");
  EXPECT_EQ(list[1].Name, "HLS");
  EXPECT_TRUE(messages.Texts.empty());
}

TEST(ColourMapFiles, RefusalsAndTheirMessages) {
  testsupport::TempDir dir;
  TRecordedMessages messages;
  TScopedMessageBoxService scoped(messages);
  TColourMapList list;

  // An 8-bit picture of the right size.
  TExtBitmap grey;
  // No pixel format is set, so the bitmap stays 8-bit and only its depth is wrong.
  grey.SetSize(100, 256);
  grey.SaveToFile(ColourMapPath(dir.path(), "User").string());
  // A User map that is present but has the wrong format is reported, although a missing one is
  // passed over silently.
  EXPECT_EQ(LoadColourMap(dir.path(), "User", list), nullptr);
  // A 24-bit picture of the wrong size.
  TExtBitmap wide;
  wide.SetPixelFormat(pf24bit);
  wide.SetSize(101, 256);
  wide.SaveToFile(ColourMapPath(dir.path(), "HLS").string());
  EXPECT_EQ(LoadColourMap(dir.path(), "HLS", list), nullptr);
  // Missing, and a file that is no bitmap at all.
  EXPECT_EQ(LoadColourMap(dir.path(), "HSV", list), nullptr);
  std::ofstream(ColourMapPath(dir.path(), "Odd")) << "not a bitmap";
  EXPECT_EQ(LoadColourMap(dir.path(), "Odd", list), nullptr);  // silent: not HSV or HLS

  const std::string user = ColourMapPath(dir.path(), "User").string();
  const std::string hls = ColourMapPath(dir.path(), "HLS").string();
  const std::string hsv = ColourMapPath(dir.path(), "HSV").string();
  // Four loads fail but only three speak. The count is asserted first because the checks below
  // index into the list.
  ASSERT_EQ(messages.Texts.size(), 3u);
  EXPECT_EQ(messages.Texts[0], "Error loading temperature lookup bitmap:\r  " + user +
                                   "\r\rThis file is not a 100 x 256 x 24-bit bitmap");
  EXPECT_EQ(messages.Texts[1], "Error loading temperature lookup bitmap:\r  " + hls +
                                   "\r\rThis file is not a 100 x 256 x 24-bit bitmap");
  EXPECT_EQ(messages.Texts[2], "Error loading temperature lookup bitmap " + hsv + ", file not found.");
  EXPECT_TRUE(list.empty());
}

TEST(ColourMapFiles, AGeneratedMapThatCannotBeReadIsRebuilt) {
  const struct {
    // The corrupt case starts with the BM signature of a real bitmap, so looking at the first two
    // bytes is not enough to reject it.
    const char* what;
    std::string contents;
  } cases[] = {{"empty", ""}, {"corrupt", "BM not a bitmap"}};
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const auto path = ColourMapPath(dir.path(), "HSV");
    // The temporary stream is closed at the end of this statement, so the contents are on disk
    // before the map is checked.
    std::ofstream(path, std::ios::binary) << c.contents;
    TRecordedMessages messages;
    TScopedMessageBoxService scoped(messages);
    EXPECT_TRUE(EnsureColourModelFile(dir.path(), "HSV")) << c.what;
    TColourMapList list;
    EXPECT_NE(LoadColourMap(dir.path(), "HSV", list), nullptr) << c.what;
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // entry to show.
    EXPECT_TRUE(messages.Texts.empty()) << c.what << ": " << messages.Texts.front();
  }
}

TEST(ColourMapFiles, AMapThatCannotBeWrittenIsReportedWithWhyNotThrown) {
  testsupport::TempDir dir;
  // A regular file stands where a folder is needed, so creating anything beneath it fails,
  // whatever the user's permissions.
  std::ofstream(dir / "file") << "a file where the data folder goes";
  TRecordedMessages messages;
  TScopedMessageBoxService scoped(messages);
  EXPECT_FALSE(EnsureColourModelFile(dir / "file", "HLS"));
  TColourMapList list;
  EXPECT_EQ(LoadColourMap(dir / "file", "HLS", list), nullptr);
  const std::string path = ColourMapPath(dir / "file", "HLS").string();
  ASSERT_EQ(messages.Texts.size(), 2u);
  // The reason after the colon is the system's own error text, so this wording depends on the
  // platform.
  EXPECT_EQ(messages.Texts[0], "Cannot create the temperature lookup bitmap " + path + ": Not a directory");
  EXPECT_EQ(messages.Texts[1], "Error loading temperature lookup bitmap " + path + ", file not found.");
}

TEST(ColourMapFiles, InstalledMapsServeWhenTheUserHasNone) {
  testsupport::TempDir user, installed;
  ASSERT_TRUE(EnsureColourModelFile(installed.path(), "HLS"));
  // Present in the installed folder: nothing is generated for the user.
  EXPECT_TRUE(EnsureColourModelFile(user.path(), "HLS", installed.path()));
  EXPECT_FALSE(std::filesystem::exists(ColourMapPath(user.path(), "HLS")));
  TColourMapList list;
  // The user's folder holds no map, so the load has to fall back to the installed folder given as
  // the last argument.
  EXPECT_NE(LoadColourMap(user.path(), "HLS", list, installed.path()), nullptr);
  EXPECT_EQ(list.size(), 1u);
}

TEST(ColourMapIndex, StoredIndexWithinTheList) {
  // An index past the end becomes the last map, a negative one the first, and an empty list gives
  // -1.
  EXPECT_EQ(ColourMapIndex(7, 3), 2);
  EXPECT_EQ(ColourMapIndex(1, 3), 1);
  EXPECT_EQ(ColourMapIndex(-4, 3), 0);
  EXPECT_EQ(ColourMapIndex(0, 0), -1);
  EXPECT_EQ(SecondColourMapIndex(0, 2), 1);
  // With a single map there is no second to choose, so the first serves for both.
  EXPECT_EQ(SecondColourMapIndex(0, 1), 0);
}

}  // namespace
