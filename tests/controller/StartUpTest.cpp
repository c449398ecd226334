// Start-up assembly: the chain, the options and the decoder seeded from the
// settings (defaults, stored values, values out of range, a corrupt store),
// and the colour-map list with the stored index.

#include <gtest/gtest.h>

#include <fstream>

#include "ControllerFixture.h"
#include "decoder/SignalVideoDecode.h"

namespace {

using testsupport::FileNamesIn;
using testsupport::NoaaRecording;
using testsupport::TControllerFixture;

// Builds a controller on a prepared settings store and compares its options, chain, pictures,
// colour maps and front-end messages with what the store and data folder should give. Most tests
// fill a table of cases and start afresh for each one. TStartAfterPreparing discards the fixture's
// first controller, so a test calls Store or changes the folder first and Restart afterwards. The
// corrupt-store test works without the fixture and makes its own store, front end and controller
// over one file. Store writes under the key below, which must be the one the controller reads.
const std::string KeyPath = "\\Software\\Quillmoor\\Orbitview";

// A fixture whose controller starts only after the test has prepared the
// store (empty, as at a first start) and the data folder (holding the
// generated maps).
struct TStartAfterPreparing : TControllerFixture {
  // The base class has already started a controller here, which is why the generated maps exist.
  // That controller is released before the store it was built on is replaced.
  TStartAfterPreparing() {
    controller.reset();
    store = TSettingsStore(store.File());
  }
  // Call it before Restart: the tests look for the value in the controller built there.
  void Store(const std::string& name, int32_t value) { store.WriteInteger(KeyPath, name, value); }
};

TEST(StartUp, ChainIsConnectedAndNamed) {
  TControllerFixture f;
  auto& c = *f.controller;
  EXPECT_EQ(c.DecodeRun().Source().Name(), "Signal_source");
  EXPECT_EQ(c.DecodeRun().AmDemod().Name(), "AM_demod2");
  EXPECT_EQ(c.DecodeRun().AmSyncDet().Name(), "AM_sync_det");
  EXPECT_EQ(c.DecodeRun().Decoder().Name(), "Video_decoder");
  // Both detectors feed the same decoder, so choosing between them only means re-pointing the
  // source. With tape input off it starts at the AM_demod2 stage.
  EXPECT_EQ(c.DecodeRun().Source().DataSink(), &c.DecodeRun().AmDemod());
  EXPECT_EQ(c.DecodeRun().AmDemod().DataSink(), static_cast<TSignalProcessor*>(&c.DecodeRun().Decoder()));
  EXPECT_EQ(c.DecodeRun().AmSyncDet().DataSink(), static_cast<TSignalProcessor*>(&c.DecodeRun().Decoder()));
  EXPECT_EQ(c.DecodeRun().AnalysisAverage().DataSink(), nullptr);
  EXPECT_FALSE(c.DecodeRun().Source().AGC());
  EXPECT_EQ(c.DecodeRun().Source().ChannelSelect(), chMonoToBoth);
  // Format and palette are set before there is any picture to hold. FalseColour stays out of this
  // loop because it is 24-bit.
  for (TExtBitmap* grey : {&c.Pictures().Main, &c.Pictures().MainOverlay, &c.Pictures().ChannelA,
                           &c.Pictures().ChannelB, &c.Pictures().ChannelBOverlay,
                           &c.Pictures().Temperature}) {
    EXPECT_TRUE(grey->Empty());
    EXPECT_EQ(grey->PixelFormat(), pf8bit);
    EXPECT_TRUE(grey->HasGreyPalette());
  }
  EXPECT_EQ(c.Pictures().FalseColour.PixelFormat(), pf24bit);
  // The path is looked up in the store, not asked of the controller, so the entry must be there
  // once the controller is built.
  EXPECT_EQ(LookUpAppPath(f.store, "Orbitview"), "/opt/orbitview/Orbitview");
  EXPECT_TRUE(f.frontEnd.calls.empty());  // nothing to say at a normal start
}

TEST(StartUp, SettingsSeedTheRunOptions) {
  struct TCase {
    const char* what;
    std::vector<std::pair<const char*, int32_t>> stored;
    TRunOptions options;
    int32_t rate;
    TSensorModel sensor;
    TSharpen sharpen;
    float gamma;
  };
  // Holds only the on/off options; rate, sensor, sharpening and gamma have their own columns in
  // the table. A case compares every flag, so settings it does not store must come out at their
  // defaults.
  TRunOptions flipped;
  flipped.Geostationary = flipped.InputFilter = flipped.TapeInput = flipped.LargeImage = true;
  flipped.LuminanceFromIR = true;
  flipped.AutoBlack = flipped.EqualiseHistogram = flipped.CropNoise = flipped.ChannelJpeg = false;
  // Some keys differ from the option they set: NoaaLumChanB gives LuminanceFromIR and
  // NoaaJpegOutput gives ChannelJpeg. Any non-zero flag counts as on, as TapeInput 7 shows. Zero
  // is a valid code for Sharpen (shNone) and GammaCorrect (1.0), but out of range for
  // SatelliteModel, which falls back to smNOAA14.
  const std::vector<TCase> cases = {
      {"first start", {}, TRunOptions{}, 11025, smNOAA14, shSharpen, 1.5f},
      {"stored",
       {{"SampleRate", 11012}, {"SatelliteModel", 3}, {"Sharpen", 2}, {"GammaCorrect", 3},
        {"Geostationary", 1}, {"InputFilter", 1}, {"TapeInput", 7}, {"LargeImage", 1},
        {"NoaaLumChanB", 1}, {"AutoBlack", 0}, {"EqualiseHistogram", 0}, {"CropNoise", 0},
        {"NoaaJpegOutput", 0}},
       flipped, 11012, smNOAA15, shSharpenMore, 3.5f},
      {"NOAA 12, no sharpening, no gamma",
       {{"SatelliteModel", 1}, {"Sharpen", 0}, {"GammaCorrect", 0}},
       TRunOptions{}, 11025, smNOAA12, shNone, 1.0f},
      // Codes out of range must not stop the program: each falls back.
      {"out of range",
       {{"SatelliteModel", 0}, {"Sharpen", 7}, {"GammaCorrect", -1}, {"SampleRate", 0}},
       TRunOptions{}, 11025, smNOAA14, shSharpen, 1.5f},
  };
  for (const auto& k : cases) {
    // A new fixture for each case keeps one case's stored values out of the next.
    TStartAfterPreparing f;
    for (const auto& [name, value] : k.stored) f.Store(name, value);
    f.Restart();
    auto& c = *f.controller;
    const TRunOptions& o = c.Options();
    EXPECT_EQ(o.Geostationary, k.options.Geostationary) << k.what;
    EXPECT_EQ(o.InputFilter, k.options.InputFilter) << k.what;
    EXPECT_EQ(o.TapeInput, k.options.TapeInput) << k.what;
    EXPECT_EQ(o.AutoBlack, k.options.AutoBlack) << k.what;
    EXPECT_EQ(o.EqualiseHistogram, k.options.EqualiseHistogram) << k.what;
    EXPECT_EQ(o.LargeImage, k.options.LargeImage) << k.what;
    EXPECT_EQ(o.CropNoise, k.options.CropNoise) << k.what;
    EXPECT_EQ(o.LuminanceFromIR, k.options.LuminanceFromIR) << k.what;
    EXPECT_EQ(o.ChannelJpeg, k.options.ChannelJpeg) << k.what;
    EXPECT_FALSE(o.Northbound) << k.what;  // the direction starts South, whatever is stored
    EXPECT_EQ(o.SampleRate, k.rate) << k.what;
    EXPECT_EQ(o.SensorModel, k.sensor) << k.what;
    EXPECT_EQ(o.Sharpen, k.sharpen) << k.what;
    // Exact comparison works because 1.0, 1.5 and 3.5 have exact float values.
    EXPECT_EQ(o.Gamma, k.gamma) << k.what;
  }
}

TEST(StartUp, CorruptStoreFileStartsWithTheDefaults) {
  testsupport::TempDir dir;
  const auto file = dir / "settings.json";
  {
    TSettingsStore written(file);
    written.WriteInteger(KeyPath, "SampleRate", 11040);
    ASSERT_TRUE(written.Flush());
  }
  std::ifstream in(file, std::ios::binary);
  // The braces matter: with parentheses this would declare a function instead of reading the
  // stream to its end.
  const std::string valid{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  struct TCase {
    const char* what;
    std::string content;
    int32_t rate;
  };
  // The valid content goes through the same rewriting as a control. The explicit length 3 is
  // needed because the bytes begin with a NUL, which would otherwise end the string at once.
  const std::vector<TCase> cases = {
      {"valid", valid, 11040},
      {"cut short", valid.substr(0, valid.size() / 2), 11025},
      {"not text", std::string("\x00\xff\x10", 3), 11025},
  };
  for (const auto& k : cases) {
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the store loads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << k.content;
    TSettingsStore store(file);
    // The rate doubles as the marker for a loadable file: 11040 expects true, 11025 false. A
    // loadable case that stores 11025 would need a column of its own.
    EXPECT_EQ(store.Load(), k.rate != 11025) << k.what;
    // Declared before the controller so that it is destroyed after it.
    testsupport::TRecordingFrontEnd frontEnd;
    TProcessingController c(frontEnd, store, {"/opt/orbitview/Orbitview", dir / "data", {}});
    EXPECT_EQ(c.Settings().SampleRate.Value(), k.rate) << k.what;
    EXPECT_EQ(c.Options().SampleRate, k.rate) << k.what;
    EXPECT_TRUE(frontEnd.messages.empty()) << k.what;
  }
}

TEST(StartUp, ColourMapsAreGeneratedAndTheStoredIndexIsLowered) {
  struct TCase {
    int32_t stored;
    bool userMap;
    int selected;
  };
  // The index is held within the list: 7 becomes 1 with two maps and 2 with three, and -3 becomes
  // 0. An index that already fits is kept.
  const std::vector<TCase> cases = {{7, false, 1}, {7, true, 2}, {1, false, 1}, {1, true, 1},
                                    {0, true, 0},  {-3, false, 0}};
  for (const auto& k : cases) {
    TStartAfterPreparing f;
    const std::string what = std::to_string(k.stored) + (k.userMap ? " with User" : "");
    const auto data = f.dir / "data";
    if (k.userMap) {
      // The user's own map: a copy of a generated one.
      ASSERT_TRUE(std::filesystem::exists(data / "TempToColourHSV.bmp"));
      // The copy has to be in place before Restart, as the list is expected to include it straight
      // after the start.
      std::filesystem::copy_file(data / "TempToColourHSV.bmp", data / "TempToColourUser.bmp");
    }
    f.Store("NoaaColourMapIndex", k.stored);
    f.Restart();
    auto& c = *f.controller;
    std::vector<std::string> names;
    for (const auto& map : c.ColourMaps()) names.push_back(map.Name);
    // The controller's order, which the stored index counts in, puts HSV before HLS; the file
    // names below are in alphabetical order instead.
    std::vector<std::string> expected{"HSV", "HLS"};
    std::vector<std::string> files{"TempToColourHLS.bmp", "TempToColourHSV.bmp"};
    if (k.userMap) {
      expected.push_back("User");
      files.push_back("TempToColourUser.bmp");
    }
    EXPECT_EQ(names, expected) << what;
    EXPECT_EQ(c.CurrentColourMapIndex(), k.selected) << what;
    EXPECT_EQ(FileNamesIn(data), files) << what;
    EXPECT_TRUE(f.frontEnd.messages.empty()) << what;  // a missing User map is silent
  }
}

TEST(StartUp, WithoutAnyColourMapTheProgramStillDecodes) {
  TStartAfterPreparing f;
  // A file where the data folder should be: no map can be written or read.
  std::filesystem::remove_all(f.dir / "data");
  // With a plain file under this name, the folder cannot be created again at the restart.
  std::ofstream(f.dir / "data") << "not a folder";
  f.Restart();
  auto& c = *f.controller;
  EXPECT_TRUE(c.ColourMaps().empty());
  EXPECT_EQ(c.CurrentColourMapIndex(), -1);
  // For HSV and HLS: why it cannot be made, then that it is not found.
  ASSERT_EQ(f.frontEnd.messages.size(), 4u);
  // Messages come in pairs, one pair per map, so the creation failures are at 0 and 2 and the
  // missing files at 1 and 3.
  for (size_t i : {0, 2})
    EXPECT_NE(f.frontEnd.messages[i].find("Cannot create the temperature lookup bitmap "),
              std::string::npos)
        << f.frontEnd.messages[i];
  for (size_t i : {1, 3})
    EXPECT_NE(f.frontEnd.messages[i].find(", file not found."), std::string::npos)
        << f.frontEnd.messages[i];
  EXPECT_TRUE(c.OpenSource(NoaaRecording().string()));
  EXPECT_FALSE(c.Pictures().ChannelA.Empty());
}

}  // namespace
