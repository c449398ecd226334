/*
 * Checks the two texts that follow the mouse over a picture: a temperature, or the signal-to-noise
 * ratio of one picture row. The first tests take the number formatting alone. The middle ones feed
 * hand-made sources to a TPictureReadouts, where the size of the shown picture selects the readout
 * and a click switches the temperature unit. The last two take the sources from a controller that
 * has decoded a NOAA recording, once opened interactively and once run as a batch.
 */
#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "controller/Readouts.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/SignalNOAAapt.h"
#include "picture/BMPExtImage.h"

using testsupport::TControllerFixture;

// The expected texts fit 20 * log10(16384 / deviation), rounded to whole decibels: 164 gives
// 39.99, shown as 40, and 32767 gives -6.02. A deviation below 20 counts as 20, so zero and
// negative input give 58 dB instead of reaching the logarithm.
TEST(Readouts, SnrFromTheSpaceDeviationWithItsFloor) {
  const struct {
    int32_t deviation;
    const char* text;
  } cases[] = {
      {0, "SNR = 58 dB"},      // raised to 20
      {-3, "SNR = 58 dB"},
      {20, "SNR = 58 dB"},
      {21, "SNR = 58 dB"},     // 57.8
      {164, "SNR = 40 dB"},
      {1638, "SNR = 20 dB"},
      {16384, "SNR = 0 dB"},
      {32767, "SNR = -6 dB"},
  };
  for (const auto& c : cases) EXPECT_EQ(SnrText(c.deviation), c.text) << c.deviation;
}

// Fahrenheit is converted from the unrounded Celsius value: 36.6 gives 97.88, shown as 98, while
// the rounded 37 would give 99. Values that round to zero from below must read "0", without a
// minus sign.
TEST(Readouts, TemperatureInEitherUnit) {
  const struct {
    double celsius;
    const char* c;
    const char* f;
  } cases[] = {
      {20.0, "20\u00b0C", "68\u00b0F"},
      {-40.0, "-40\u00b0C", "-40\u00b0F"},
      {-17.8, "-18\u00b0C", "0\u00b0F"},  // -0.04
      {-0.4, "0\u00b0C", "31\u00b0F"},
      {36.6, "37\u00b0C", "98\u00b0F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TemperatureText(c.celsius, true), c.c);
    EXPECT_EQ(TemperatureText(c.celsius, false), c.f);
  }
}

namespace {

// A 4 x 3 temperature picture whose pixel (x, y) is 10 y + x, temperatures
// of 2 degrees per value, and five line records.
struct TReadoutData {
  TExtBitmap temperatures;
  std::array<double, 256> table{};
  std::array<TNoaaLineStats, 5> records{};
  // Points into the members above, so a copy of this struct would still refer to the original's
  // picture, table and records.
  TReadoutSources sources;

  TReadoutData() {
    temperatures.SetSize(4, 3);
    // With four columns the values do not repeat, so a temperature text identifies its pixel:
    // value 12 is column 2 of row 1.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) temperatures.ScanLine(y)[x] = uint8_t(10 * y + x);
    for (int v = 0; v < 256; ++v) table[size_t(v)] = 2.0 * v;
    // Only the last record differs, so a readout taken from the wrong row shows 58 dB where 0 dB
    // is due, or the reverse.
    for (int y = 0; y < 5; ++y) records[size_t(y)].SpaceBStdDev = y == 4 ? 16384 : 0;
    // Five records against three picture rows keep the two size rules apart: no height can match
    // both.
    sources = {&temperatures, &table, records.data(), int32_t(records.size()), false};
  }
};

}  // namespace

TEST(Readouts, TheShownPictureSizeDecidesWhichReadoutAppears) {
  TReadoutData data;
  const struct {
    int width, height, x, y;
    const char* temperature;
    const char* snr;
  } cases[] = {
      {4, 3, 2, 1, "24\u00b0C", ""},        // the temperature picture's size: value 12
      {4, 3, 0, 0, "0\u00b0C", ""},
      {9, 5, 8, 4, "", "SNR = 0 dB"},        // one row per record
      {9, 5, 3, 0, "", "SNR = 58 dB"},
      {4, 5, 1, 1, "", "SNR = 58 dB"},       // width alone does not make a temperature picture
      {4, 4, 1, 1, "", ""},                  // neither
      {4, 3, 4, 0, "", ""},                  // outside the picture
      {9, 5, 0, -1, "", ""},
  };
  for (const auto& c : cases) {
    // A new object for each case, so an expected empty text cannot be hidden or caused by what an
    // earlier case left behind.
    TPictureReadouts readouts;
    readouts.MouseMoved(data.sources, c.width, c.height, c.x, c.y, true);
    EXPECT_EQ(readouts.Temperature(), c.temperature) << c.width << "x" << c.height << " " << c.x << "," << c.y;
    EXPECT_EQ(readouts.Snr(), c.snr) << c.width << "x" << c.height << " " << c.x << "," << c.y;
  }
}

TEST(Readouts, AnEmptyTemperaturePictureOffersOnlyTheSnr) {
  TReadoutData data;
  TExtBitmap empty;
  data.sources.TemperaturePicture = &empty;
  TPictureReadouts readouts;
  // The width of 0 equals the empty picture's, the height does not; no pixel may be looked up.
  readouts.MouseMoved(data.sources, 0, 5, 0, 0, true);
  EXPECT_EQ(readouts.Temperature(), "");
  readouts.MouseMoved(data.sources, 3, 5, 0, 4, true);
  EXPECT_EQ(readouts.Snr(), "SNR = 0 dB");
}

TEST(Readouts, ClickFlipsTheUnitAndRewritesAShownTemperature) {
  TReadoutData data;
  // The sources point to this table, so the change is seen without rebuilding them. Pixel (2, 1)
  // holds value 12 and now reads 20 degrees, which is 68 in Fahrenheit.
  data.table[12] = 20.0;
  testsupport::TempDir dir;
  TSettingsStore store(dir / "s.json");
  TRegistryBoolean celsius(store, "\\Software\\Quillmoor\\Test", "TemperatureInCelsius", true);

  TPictureReadouts readouts;
  readouts.TemperatureClicked(celsius);  // nothing shown: only the setting flips
  EXPECT_FALSE(celsius.Value());
  EXPECT_EQ(readouts.Temperature(), "");
  readouts.TemperatureClicked(celsius);
  EXPECT_TRUE(celsius.Value());

  readouts.MouseMoved(data.sources, 4, 3, 2, 1, celsius.Value());
  EXPECT_EQ(readouts.Temperature(), "20\u00b0C");
  // The click is given the setting but no sources, so the new text has to come from what the
  // readouts kept at the last mouse move.
  readouts.TemperatureClicked(celsius);
  EXPECT_FALSE(celsius.Value());
  EXPECT_EQ(readouts.Temperature(), "68\u00b0F");
  readouts.TemperatureClicked(celsius);
  EXPECT_EQ(readouts.Temperature(), "20\u00b0C");

  // An SNR readout leaves the temperature readout empty; a click keeps it so.
  readouts.MouseMoved(data.sources, 9, 5, 0, 0, celsius.Value());
  readouts.TemperatureClicked(celsius);
  EXPECT_EQ(readouts.Temperature(), "");
  EXPECT_EQ(readouts.Snr(), "SNR = 58 dB");
}

TEST(Readouts, BatchModeLeavesTheReadoutsAlone) {
  TReadoutData data;
  TPictureReadouts readouts;
  readouts.MouseMoved(data.sources, 9, 5, 0, 0, true);
  data.sources.BatchMode = true;
  // Outside batch mode this move would show 22 degrees (value 11) and clear the SNR. The text from
  // the move before must stay instead.
  readouts.MouseMoved(data.sources, 4, 3, 1, 1, true);
  EXPECT_EQ(readouts.Temperature(), "");
  EXPECT_EQ(readouts.Snr(), "SNR = 58 dB");
}

// Over each picture of a decoded NOAA pass: the channel and false-colour
// pictures share the temperature picture's size, the main picture has one
// row per line record.
TEST(Readouts, OverEachPictureOfANoaaResult) {
  TControllerFixture f;
  ASSERT_TRUE(f.controller->OpenSource(testsupport::NoaaRecording().string()));
  TProcessingController& c = *f.controller;
  const TReadoutSources sources = ReadoutSourcesOf(c);
  ASSERT_FALSE(c.Pictures().Temperature.Empty());
  ASSERT_GT(sources.RecordCount, 0);

  const TExtBitmap* temperaturePictures[] = {&c.Pictures().FalseColour, &c.Pictures().ChannelA,
                                             &c.Pictures().ChannelB};
  for (const TExtBitmap* shown : temperaturePictures) {
    TPictureReadouts readouts;
    const int x = shown->Width() / 2, y = shown->Height() / 3;
    readouts.MouseMoved(sources, shown->Width(), shown->Height(), x, y, true);
    // The expected value comes from the temperature picture at the same position, not from the
    // shown picture's own pixel, which holds a colour or a channel grey.
    const double expected = c.Pictures().GreyTemperatures[c.Pictures().Temperature.ScanLine(y)[x]];
    EXPECT_EQ(readouts.Temperature(), TemperatureText(expected, true));
    EXPECT_EQ(readouts.Snr(), "");
    // The comparison above uses the same table on both sides and would pass with a wrong one;
    // these limits catch temperatures that no scene should have.
    EXPECT_GT(expected, -60.0);
    EXPECT_LT(expected, 50.0);
  }

  const TExtBitmap& main = c.Pictures().Main;
  // The SNR readout needs one row per record; with another height the checks below would fail for
  // a reason unrelated to the readout.
  ASSERT_EQ(main.Height(), sources.RecordCount);
  TPictureReadouts readouts;
  const int row = main.Height() / 2;
  readouts.MouseMoved(sources, main.Width(), main.Height(), 10, row, true);
  EXPECT_EQ(readouts.Temperature(), "");
  EXPECT_EQ(readouts.Snr(), SnrText(sources.Records[row].SpaceBStdDev));
  // A clean synthesized pass: the space stretch is quiet.
  EXPECT_GE(SnrDecibels(sources.Records[row].SpaceBStdDev), 30.0);
}

TEST(Readouts, NothingAfterABatchRunKeptOpen) {
  TControllerFixture f;
  const auto out = f.UseOutputFolder();
  TProcessingController& c = *f.controller;
  ASSERT_EQ(RunArguments(c, {testsupport::NoaaRecording().string(), (out / "pass.").string(), "K"}), 0);
  const TReadoutSources sources = ReadoutSourcesOf(c);
  // Shows that the run did produce pictures, so the empty texts below are not due to a failed
  // decode.
  ASSERT_FALSE(c.Pictures().FalseColour.Empty());
  TPictureReadouts readouts;
  readouts.MouseMoved(sources, c.Pictures().FalseColour.Width(), c.Pictures().FalseColour.Height(), 5, 5, true);
  readouts.MouseMoved(sources, c.Pictures().Main.Width(), c.Pictures().Main.Height(), 5, 5, true);
  EXPECT_EQ(readouts.Temperature(), "");
  EXPECT_EQ(readouts.Snr(), "");
}
