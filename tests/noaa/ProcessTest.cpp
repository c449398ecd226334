#include <gtest/gtest.h>

#include <cmath>

#include "AptTestPicture.h"
#include "NoaaRun.h"
#include "noaa/NoaaImage.h"

using namespace noaa;
using namespace noaatest;

namespace {

// The thermal channel as a scene truth, independent of the code under test:
// Planck radiance at the NOAA 14 wave number, channel B level linear in
// radiance through space (100 K) at 248 and the black body at 100.
struct TThermalTruth {
  static constexpr double WaveNumber = 929.08035;
  static constexpr std::array<int, 4> PrtCounts = {298, 301, 297, 303};
  double BlackBodyKelvin = 0, Slope = 0, Offset = 0;

  static double Radiance(double kelvin) {
    const double nu = WaveNumber;
    return 1.191062e-5 * nu * nu * nu / std::expm1(1.4387863 * nu / kelvin);
  }
  TThermalTruth() {
    for (int c : PrtCounts) BlackBodyKelvin += 0.25 * (276.597 + 0.051275 * c + 1.363e-6 * c * c);
    Slope = (100.0 - 248.0) / (Radiance(BlackBodyKelvin) - Radiance(100.0));
    Offset = 248.0 - Slope * Radiance(100.0);
  }
  double Level(double kelvin) const { return Slope * Radiance(kelvin) + Offset; }
  // Scene temperature: a ramp across the image from 215 K to 310 K.
  static double Kelvin(int column) { return 215.0 + 95.0 * column / 908.0; }
};

TAptScene ThermalScene(int rows) {
  TAptScene scene;
  scene.Rows = rows;
  static const TThermalTruth truth;
  scene.ImageB = [](int, int c) { return truth.Level(TThermalTruth::Kelvin(c)); };
  scene.WedgesB = [](int) { return StandardWedges(TThermalTruth::PrtCounts, 100, 4); };
  return scene;
}

TEST(ProcessNoaaApt, RefusesTooFewRowsAndMissingPictures) {
  for (int rows : {191, 192}) {
    TNoaaRun run;
    run.ChannelA.SetSize(5, 5);
    const auto raw = BuildRawPicture(ThermalScene(rows));
    EXPECT_EQ(run.Run(raw.get()), rows == 192) << rows;
    EXPECT_EQ(run.ChannelA.Empty(), rows == 191);
    EXPECT_EQ(run.ChannelB.Empty(), rows == 191);
    EXPECT_EQ(run.RecordCount(), rows == 192 ? 192 : 0);
    if (rows == 191) {
      EXPECT_EQ(run.Records(), nullptr);
      EXPECT_TRUE(run.Progress.empty());
      EXPECT_TRUE(run.Logged("NOAA: 191 lines, at least 192 are needed for the channel pictures."));
    }
  }
  const auto raw = BuildRawPicture(ThermalScene(300));
  TNoaaRun run;
  EXPECT_FALSE(run.Run(nullptr));
  TNoaaResults results;
  results.Records.resize(7);
  results.MinuteMarkerLine = results.FirstCleanLine = 7;
  EXPECT_FALSE(ProcessNoaaApt(raw.get(), &run.ChannelA, nullptr, nullptr, run.Sensor, run.Options,
                              {}, nullptr, nullptr, nullptr, results, nullptr));
  EXPECT_TRUE(results.Records.empty());
  EXPECT_EQ(results.MinuteMarkerLine, 0);
  EXPECT_EQ(results.FirstCleanLine, 0);
  // An 8-bit picture is not a raw picture.
  IplImage* eight = iplCreateImageHeader(1, 0, IPL_DEPTH_8U, "GRAY", "GRAY", 0, 0, 8, 2080, 300,
                                         nullptr, nullptr, nullptr, nullptr);
  iplAllocateImage(eight, 1, 0);
  EXPECT_FALSE(run.Run(eight));
  iplDeallocate(eight, IPL_IMAGE_ALL);
}

TEST(ProcessNoaaApt, AlignsOnTheChannelBSync) {
  struct Case {
    int offset;        // words the line content is moved right
    const char* line;  // the shift logged, or none
  };
  // The layout puts P at 1041: offsets +3, +59 and -61 give 1044, 1100 and 980.
  const Case cases[] = {{3, nullptr},
                        {59, "NOAA: Moving internal image 60 pixels left."},
                        {-61, "NOAA: Moving internal image 60 pixels right."}};
  for (const Case& c : cases) {
    TAptScene scene = ThermalScene(400);
    scene.Offset = c.offset;
    const auto raw = BuildRawPicture(scene);
    TNoaaRun run;
    ASSERT_TRUE(run.Run(raw.get())) << c.offset;
    int moves = 0;
    for (const std::string& l : run.Log.Lines()) moves += l.find("Moving internal image") != std::string::npos;
    EXPECT_EQ(moves, c.line ? 1 : 0) << c.offset;
    if (c.line) {
      EXPECT_TRUE(run.Logged(c.line)) << c.offset;
    }
    // After the alignment the stretches measure what the scene sent: the
    // calibrated space B view 64 x 248, steady.
    EXPECT_NEAR(run.Records()[200].SpaceBMean, 64 * 248, 40) << c.offset;
    EXPECT_LT(run.Records()[200].SpaceBStdDev, 40) << c.offset;
    EXPECT_NEAR(run.Records()[200].SpaceAMean, 640, 40) << c.offset;
  }
}

TEST(ProcessNoaaApt, WithoutSyncOrSignalItStops) {
  // A flat picture has no sync: stop before any record is made.
  auto flat = CreateGrey16(2080, 300, true);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 2080; ++x) Row16(*flat, y)[x] = 9000;
  TNoaaRun run;
  EXPECT_FALSE(run.Run(flat.get()));
  EXPECT_EQ(run.RecordCount(), 0);
  EXPECT_TRUE(run.ChannelA.Empty());
  ASSERT_EQ(run.Percents(), std::vector<int>{1});
  EXPECT_TRUE(run.Logged("NOAA: channel B sync not found, no channel pictures (lines slanted by a "
                         "wrong sampling rate setting?)."));

  // A sync but a dark space B view everywhere: the gain fit fails after the
  // records exist.
  TAptScene dark = ThermalScene(300);
  dark.SpaceB = [](int) { return 60.0; };
  dark.MinuteMarkers = false;
  const auto raw = BuildRawPicture(dark);
  TNoaaRun failed;
  EXPECT_FALSE(failed.Run(raw.get()));
  EXPECT_EQ(failed.RecordCount(), 300);
  EXPECT_NE(failed.Records(), nullptr);
  EXPECT_TRUE(failed.ChannelA.Empty());
  EXPECT_TRUE(failed.Logged("NOAA: Poor signal, cannot determine gain for NOAA processing!"));
  EXPECT_EQ(failed.Percents(), (std::vector<int>{1, 40}));
}

TEST(ProcessNoaaApt, ProductsOfACleanPass) {
  TAptScene scene = ThermalScene(600);
  scene.MarkerLine = 37;
  scene.FrameLine = 20;
  scene.Width = 5512;  // as the decoder's raw picture: one sample per 1/11025 s
  const auto raw = BuildRawPicture(scene);
  TNoaaRun run;
  ASSERT_TRUE(run.Run(raw.get()));
  EXPECT_EQ(run.Percents(), (std::vector<int>{1, 40, 70, 80, 100}));
  EXPECT_EQ(run.Progress.back().second, "NOAA complete");
  EXPECT_TRUE(run.Logged("NOAA: Chan A is all sensor 2"));
  EXPECT_TRUE(run.Logged("NOAA: Channel switch line: -1"));
  EXPECT_EQ(run.Results.MinuteMarkerLine, 39);  // the rise from 2 black rows to 2 white ones
  EXPECT_EQ(run.Results.FirstCleanLine, 0);
  EXPECT_EQ(run.RecordCount(), 600);
  EXPECT_EQ(run.ChannelA.Width(), 1040);
  EXPECT_EQ(run.ChannelA.Height(), 600);
  EXPECT_EQ(run.FalseColour.Width(), 1040);
  EXPECT_EQ(run.Temperature.Height(), 600);
  EXPECT_EQ(run.FalseColour.PixelFormat(), pf24bit);

  // Calibrated records: space views at 64 x level.
  EXPECT_NEAR(run.Records()[300].SpaceAMean, 640, 30);
  EXPECT_NEAR(run.Records()[300].SpaceBMean, 64 * 248, 30);

  // Channel A shows the scene's ramp, darker to brighter.
  const uint8_t* a = run.ChannelA.ScanLine(300);
  for (int c = 20; c < 880; c += 40) EXPECT_LT(a[86 + c], a[86 + c + 40]) << c;

  // Temperatures over the scene within 1.5 C of the truth, away from the
  // picture's ends where the resampling mixes in the neighbouring stretches.
  double worst = 0;
  for (int y = 50; y < 550; y += 25)
    for (int c = 10; c < 899; c += 7) {
      const int value = run.Temperature.ScanLine(y)[86 + c];
      const double shown = run.GreyTemperatures[value];
      const double truth = TThermalTruth::Kelvin(c) - 273.15;
      worst = std::max(worst, std::abs(shown - truth));
    }
  EXPECT_LT(worst, 1.5);
}

TEST(ProcessNoaaApt, NorthboundTurnsEveryProduct) {
  const auto raw = BuildRawPicture(ThermalScene(300));
  TNoaaRun south, north;
  north.Options.Northbound = true;
  ASSERT_TRUE(south.Run(raw.get()));
  ASSERT_TRUE(north.Run(raw.get()));
  const int w = south.ChannelA.Width(), h = south.ChannelA.Height();
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 3) {
      ASSERT_EQ(north.ChannelA.ScanLine(h - 1 - y)[w - 1 - x], south.ChannelA.ScanLine(y)[x]);
      ASSERT_EQ(north.ChannelB.ScanLine(h - 1 - y)[w - 1 - x], south.ChannelB.ScanLine(y)[x]);
      ASSERT_EQ(north.Temperature.ScanLine(h - 1 - y)[w - 1 - x], south.Temperature.ScanLine(y)[x]);
    }
}

TEST(ProcessNoaaApt, LargeImageInterpolatesRowsButKeepsOneRecordPerLine) {
  TAptScene scene = ThermalScene(400);
  scene.MarkerLine = 50;  // a minute marker on the first rows would look like noise
  const auto raw = BuildRawPicture(scene);
  TNoaaRun run;
  run.Options.LargeImage = true;
  run.Options.Sharpen = shSharpenMore;
  run.Options.CropNoise = true;
  ASSERT_TRUE(run.Run(raw.get()));
  EXPECT_EQ(run.Percents(), (std::vector<int>{1, 40, 50, 70, 80, 100}));

  EXPECT_EQ(run.RecordCount(), 400);
  EXPECT_EQ(run.ChannelA.Width(), 1560);
  EXPECT_EQ(run.ChannelA.Height(), 600);  // clean throughout: rows 0 .. 599
  EXPECT_TRUE(run.Logged("NOAA: Noise crop:  first clean = 0  last = 599  (height=399)"));
  EXPECT_EQ(run.FalseColour.Height(), 600);
}

TEST(ProcessNoaaApt, NoisyStartIsCroppedAndMarked) {
  TAptScene scene = ThermalScene(1000);
  // The first 100 lines are noise only (the satellite not yet above the
  // horizon): no modulation, the envelope of noise.
  scene.MarkerLine = 50;
  scene.Noise = [](int row, int) { return row < 100 ? 3000.0 : 0.0; };
  scene.Zero = [](int) { return 2500.0; };
  scene.Gain = [](int row) { return row < 100 ? 0.0 : 1.3; };
  const auto raw = BuildRawPicture(scene);
  TNoaaRun run;
  run.Options.CropNoise = true;
  ASSERT_TRUE(run.Run(raw.get()));
  EXPECT_GE(run.Results.FirstCleanLine, 99);
  EXPECT_LE(run.Results.FirstCleanLine, 102);
  EXPECT_EQ(run.ChannelA.Height(), 1000 - run.Results.FirstCleanLine);
  EXPECT_EQ(run.FalseColour.Height(), run.ChannelA.Height());
}

TEST(ProcessNoaaApt, ChannelASwitchIsFoundAndStretchedApart) {
  TAptScene scene = ThermalScene(1000);
  const int switchRow = 640;  // a frame boundary: wedge 1 starts on rows 0, 128, ...
  scene.SpaceA = [switchRow](int y) { return y < switchRow ? 10.0 : 244.0; };
  scene.WedgesA = [switchRow](int y) {
    return y < switchRow ? StandardWedges(TThermalTruth::PrtCounts, 8, 2)
                         : StandardWedges(TThermalTruth::PrtCounts, 105, 3);
  };
  const auto raw = BuildRawPicture(scene);
  TNoaaRun run;
  ASSERT_TRUE(run.Run(raw.get()));
  EXPECT_TRUE(run.Logged("NOAA: Chan A is sensor 2 then sensor 3"));
  EXPECT_TRUE(run.Logged("NOAA: Channel switch line: 640"));

  // Bright throughout: sensor 3, the luminance then comes from channel B.
  TAptScene infrared = ThermalScene(400);
  infrared.SpaceA = [](int) { return 244.0; };
  const auto raw3 = BuildRawPicture(infrared);
  TNoaaRun ir;
  ASSERT_TRUE(ir.Run(raw3.get()));
  EXPECT_TRUE(ir.Logged("NOAA: Chan A is all sensor 3"));
  TNoaaRun fromB;
  fromB.Options.LuminanceFromIR = true;
  TAptScene visible = ThermalScene(400);
  const auto rawV = BuildRawPicture(visible);
  ASSERT_TRUE(fromB.Run(rawV.get()));
  // The false colour's brightness follows channel B in both.
  for (TNoaaRun* r : {&ir, &fromB}) {
    const uint8_t* b = r->ChannelB.ScanLine(200);
    const uint8_t* fc = r->FalseColour.ScanLine(200);
    // Brighter channel B pixels (colder) give brighter false colour.
    const int cold = 86 + 20, warm = 86 + 880;
    ASSERT_GT(b[cold], b[warm]);
    EXPECT_GT(fc[3 * cold] + fc[3 * cold + 1] + fc[3 * cold + 2],
              fc[3 * warm] + fc[3 * warm + 1] + fc[3 * warm + 2]);
  }
}

// A decode too short for the channel pictures is said at once; a loaded
// picture is first looked at for the channel B sync, so that a short
// picture of another kind is not taken for a short NOAA one.
TEST(ProcessNoaaApt, AShortPictureIsLookedAtForTheSyncBeforeItsRowsAreCounted) {
  const struct {
    const char* what;
    TIplImagePtr raw;
    bool fromPicture, tooFewRows, syncMissing;
  } cases[] = {
      {"short NOAA decode", BuildRawPicture(ThermalScene(191)), false, true, false},
      {"short NOAA picture", BuildRawPicture(ThermalScene(191)), true, true, false},
      {"one-row NOAA picture", BuildRawPicture(ThermalScene(1)), true, true, false},
      {"short flat decode", PictureWithProfile(std::vector<int32_t>(2080, 8000), 100), false, true,
       false},
      {"short flat picture", PictureWithProfile(std::vector<int32_t>(2080, 8000), 100), true, false,
       true},
      {"flat picture", PictureWithProfile(std::vector<int32_t>(2080, 8000), 300), true, false, true},
  };
  for (const auto& c : cases) {
    TNoaaRun run;
    run.RowsFromPicture = c.fromPicture;
    EXPECT_FALSE(run.Run(c.raw.get())) << c.what;
    EXPECT_EQ(run.Results.TooFewRows, c.tooFewRows) << c.what;
    EXPECT_EQ(run.Results.ChannelBSyncMissing, c.syncMissing) << c.what;
    EXPECT_TRUE(run.ChannelB.Empty()) << c.what;
    EXPECT_EQ(run.Records(), nullptr) << c.what;
  }
}

TEST(ProcessNoaaApt, WithoutFalseColourNoIdentification) {
  const auto raw = BuildRawPicture(ThermalScene(300));
  TNoaaRun run;
  run.WithFalseColour = false;
  const auto before = run.Sensor.Temperatures();
  ASSERT_TRUE(run.Run(raw.get()));
  EXPECT_FALSE(run.Logged("NOAA: Chan A is all sensor 2"));
  EXPECT_EQ(run.Percents(), (std::vector<int>{1, 40, 80, 100}));
  EXPECT_EQ(run.Sensor.Temperatures(), before);
  EXPECT_TRUE(run.Temperature.Empty());
  EXPECT_FALSE(run.ChannelA.Empty());
}

constexpr const char* ChannelsNotIdentified =
    "NOAA: Channels not identified (a telemetry wedge or the channel B space view has no row "
    "clear of noise): no false colour, no temperatures.";

TEST(ProcessNoaaApt, ChannelsNotIdentifiedAreSaidInTheStatistics) {
  // Wedge 4 (rows 24 .. 31 of each 128-row frame) drowned in noise in both
  // channels' telemetry, far above three times its limit of 350: the
  // channel pictures are made, the false colour is not, and the statistics
  // say why.
  TAptScene scene = ThermalScene(300);
  scene.Noise = [](int row, int word) {
    const bool telemetry = (word >= 995 && word < 1040) || word >= 2035;
    return telemetry && row % 128 >= 24 && row % 128 < 32 ? 4000.0 : 0.0;
  };
  TNoaaRun run;
  ASSERT_TRUE(run.Run(BuildRawPicture(scene).get()));
  EXPECT_FALSE(run.Results.Identification.Complete);
  EXPECT_FALSE(run.ChannelB.Empty());
  EXPECT_TRUE(run.FalseColour.Empty());
  EXPECT_TRUE(run.Logged(ChannelsNotIdentified));
  EXPECT_FALSE(run.Logged("NOAA: Chan A is all sensor 2"));

  TNoaaRun identified;
  ASSERT_TRUE(identified.Run(BuildRawPicture(ThermalScene(300)).get()));
  EXPECT_TRUE(identified.Results.Identification.Complete);
  EXPECT_FALSE(identified.Logged(ChannelsNotIdentified));
}

TEST(ProcessNoaaApt, ResultsAreReplacedByTheNextCall) {
  const auto raw = BuildRawPicture(ThermalScene(300));
  TNoaaRun run;
  ASSERT_TRUE(run.Run(raw.get()));
  EXPECT_EQ(run.RecordCount(), 300);
  EXPECT_TRUE(run.Results.Identification.Complete);
  run.Run(nullptr);
  EXPECT_EQ(run.RecordCount(), 0);
  EXPECT_EQ(run.Records(), nullptr);
  EXPECT_EQ(run.Results.MinuteMarkerLine, 0);
  EXPECT_FALSE(run.Results.Identification.Complete);
}

}  // namespace
