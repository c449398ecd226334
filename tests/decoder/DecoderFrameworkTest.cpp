/*
 * Checks how the decoder derives its buffer lengths, sync template and threshold from the format
 * and the sample rate, and how it takes in a finished picture as raw rows. No sound is decoded: at
 * most an empty stream is opened and closed. Each test builds its own decoder, so no state passes
 * between tests, but inside a test the order counts, because SetDecodeParameters and Prepare
 * reconfigure the same decoder and the checks after them read the latest setting. The free
 * functions for format codes, gamma and raw picture size are checked without a decoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "formats/DecodeFormats.h"
#include "decoder/SignalVideoDecode.h"
#include "picture/BMPExtImage.h"

namespace {

struct TFormatCase {
  // Lengths are in samples and cut to whole numbers: NOAA's two lines a second give 11025 / 2 =
  // 5512, and its seven sync cycles at 1040 Hz take 74.2 samples, so 74.
  TDecodeParameters format;
  int32_t samplesPerLine;
  int32_t templateLength;
  // Twice the template length in each row of the table, so the two columns must change together.
  int32_t keepBack;
  int32_t watch;
  int32_t watchTape;
  int32_t imageWidth;
  float threshold;
};

// The derived lengths at 11025 Hz, worked out by hand from the format table.
constexpr TFormatCase FormatCases[] = {
    {dpMeteor, 5512, 516, 1032, 14, 21, 1060, 0.6f},
    {dpResurs, 5512, 602, 1204, 14, 21, 960, 0.6f},
    {dpNOAAapt, 5512, 74, 148, 3, 5, 2080, 0.6f},
    {dpOkean, 2756, 459, 918, 3, 4, 900, 0.6f},
    {dpSich, 2756, 363, 726, 10, 10, 1500, 0.975f},
    {dpOkeanO, 2756, 110, 220, 3, 4, 1500, 0.6f},
    {dpMeteosat, 2756, 91, 182, 4, 6, 840, 0.55f},
    {dpWEFAX, 2756, 91, 182, 10, 10, 840, 0.6f},
};

// Reconfigures the decoder it is given and runs an empty stream through it, since the window is
// read as a stream's start and end leave it. Call it after the checks that depend on the earlier
// setting.
int32_t WatchWindowAfterStart(TSatelliteVideoDecoder& decoder, bool tape) {
  decoder.Prepare(NominalRate, {.TapeInput = tape});
  decoder.SetExpectedSamples(0);
  decoder.StreamStart();
  decoder.StreamEnd();
  return decoder.SyncWindow();
}

TEST(DecoderFormats, TableAndDerivedLengthsAt11025) {
  TSatelliteVideoDecoder decoder;
  for (const auto& c : FormatCases) {
    SCOPED_TRACE(int(c.format));
    decoder.SetDecodeParameters(c.format);
    EXPECT_EQ(decoder.SamplesPerLine(), c.samplesPerLine);
    EXPECT_EQ(decoder.TemplateLength(), c.templateLength);
    EXPECT_EQ(int32_t(decoder.SyncTemplate().size()), c.templateLength);
    EXPECT_EQ(decoder.KeepBack(), c.keepBack);
    // 1.2 seconds of samples, whatever the format: 11025 x 1.2 = 13230.
    EXPECT_EQ(decoder.StoreCapacity(), 13230);
    EXPECT_EQ(decoder.ImageWidth(), c.imageWidth);
    EXPECT_FLOAT_EQ(decoder.SyncThreshold(), c.threshold);
    EXPECT_EQ(WatchWindowAfterStart(decoder, false), c.watch);
    EXPECT_EQ(WatchWindowAfterStart(decoder, true), c.watchTape);
  }
}

TEST(DecoderFormats, TheSensorModelIsTheSensorsOwn) {
  TSatelliteVideoDecoder decoder;
  EXPECT_EQ(decoder.RawPicture(), nullptr);  // nothing decoded yet
  TDecoderOptions options;
  options.SensorModel = smNOAA15;
  // With no raw picture the call fails, yet it must still have taken over the sensor model from
  // the options.
  EXPECT_FALSE(decoder.BuildPictures(options, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr));
  EXPECT_EQ(decoder.GetSensorModel(), smNOAA15);
  EXPECT_EQ(decoder.Sensor().GetModel(), smNOAA15);
  EXPECT_DOUBLE_EQ(decoder.Sensor().WaveNumber(), 925.4075);
}

TEST(DecoderFormats, RateChangesEveryLength) {
  TSatelliteVideoDecoder decoder;
  decoder.SetDecodeParameters(dpNOAAapt);
  decoder.Prepare(11030, {});
  EXPECT_EQ(decoder.SamplesPerLine(), 5515);
  // Still 74, because seven cycles take 74.24 samples at this rate and the fraction is dropped.
  EXPECT_EQ(decoder.TemplateLength(), 74);
  EXPECT_EQ(decoder.StoreCapacity(), 13236);
  // The synchronous detector's rate for "Tape input" at 11025 Hz.
  decoder.Prepare(9600, {});
  EXPECT_EQ(decoder.SamplesPerLine(), 4800);
  EXPECT_EQ(decoder.TemplateLength(), 64);
  EXPECT_EQ(decoder.KeepBack(), 128);
  // A rate of 0 keeps the buffers of the last valid rate.
  decoder.Prepare(0, {});
  EXPECT_EQ(decoder.SamplesPerLine(), 4800);
}

TEST(DecoderFormats, SichStepTemplateAndThresholdComeAndGo) {
  TSatelliteVideoDecoder decoder;
  decoder.SetDecodeParameters(dpSich);
  const auto& sync = decoder.SyncTemplate();
  ASSERT_EQ(sync.size(), 363u);
  // The step lies at two thirds of the template, 363 x 2 / 3 = 242: 22 ms low, then 11 ms high.
  for (size_t i = 0; i < sync.size(); ++i) EXPECT_EQ(sync[i], i < 242 ? -1.0f : 1.0f) << i;
  EXPECT_FLOAT_EQ(decoder.SyncThreshold(), 0.975f);

  // The high threshold belongs to Sich alone and must not linger after a change of format.
  decoder.SetDecodeParameters(dpMeteosat);
  EXPECT_FLOAT_EQ(decoder.SyncThreshold(), 0.55f);
  EXPECT_EQ(decoder.TemplateLength(), 91);
  decoder.SetDecodeParameters(dpNOAAapt);
  EXPECT_FLOAT_EQ(decoder.SyncThreshold(), 0.6f);
}

TEST(DecoderFormats, ToneAndStepTemplateShapes) {
  TSatelliteVideoDecoder decoder;
  decoder.SetDecodeParameters(dpNOAAapt);
  const auto& burst = decoder.SyncTemplate();
  for (size_t i = 0; i < burst.size(); ++i)
    EXPECT_NEAR(burst[i], std::sin(2 * std::numbers::pi * 1040 * double(i) / 11025), 1e-6) << i;

  // WEFAX, one cycle: a negated first half then a positive second half of
  // one sine hump (a low-to-high step at the template's middle).
  decoder.SetDecodeParameters(dpWEFAX);
  const auto& step = decoder.SyncTemplate();
  ASSERT_EQ(step.size(), 91u);
  // The halves meet at 91 / 2 = 45, where the hump is near its peak, so the sign change there
  // makes the step.
  for (size_t i = 0; i < step.size(); ++i) {
    const double hump = std::sin(std::numbers::pi * 120 * double(i) / 11025);
    EXPECT_NEAR(step[i], i < 45 ? -hump : hump, 1e-6) << i;
  }
  EXPECT_LT(step[30], 0.0f);
  EXPECT_GT(step[60], 0.0f);
}

TEST(DecoderFormats, OutOfRangeFormatIsRefusedAndChangesNothing) {
  TSatelliteVideoDecoder decoder;
  decoder.SetDecodeParameters(dpOkean);
  // The value must be refused before anything is altered, so the previous format and its template
  // both survive the exception.
  EXPECT_THROW(decoder.SetDecodeParameters(TDecodeParameters(8)), std::invalid_argument);
  EXPECT_EQ(decoder.DecodeParameters(), dpOkean);
  EXPECT_EQ(decoder.TemplateLength(), 459);
}

// The stored and printed code of a format: 0 none, 1 .. 8 the formats in
// order; any other code is none.
TEST(DecoderFormats, EachFormatHasItsCodeAndBack) {
  EXPECT_EQ(CodeOfFormat(std::nullopt), 0);
  EXPECT_EQ(FormatOfCode(0), std::nullopt);
  EXPECT_EQ(CodeOfFormat(dpMeteor), 1);
  EXPECT_EQ(CodeOfFormat(dpNOAAapt), 3);
  EXPECT_EQ(CodeOfFormat(dpWEFAX), 8);
  for (int32_t code = 1; code <= DecodeFormatCount; ++code) {
    ASSERT_TRUE(FormatOfCode(code)) << code;
    EXPECT_EQ(CodeOfFormat(FormatOfCode(code)), code);
  }
  for (int32_t code : {-1, 9, 100}) EXPECT_EQ(FormatOfCode(code), std::nullopt) << code;
}

TEST(DecoderFormats, GammaIsKeptWithinItsRange) {
  const struct {
    // NaN compares false with both limits, so a plain clamp would let it through; the lower limit
    // is expected instead.
    float set, stored;
  } cases[] = {{0.1f, 0.2f}, {7.0f, 5.0f}, {1.5f, 1.5f}, {0.2f, 0.2f}, {5.0f, 5.0f}, {NAN, 0.2f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(FinishingGamma(c.set), c.stored) << c.set;
}

// Rows are frames x lines per second / rate, cut to a whole number and then to an even one: one
// frame short of 30 s at four lines a second gives 119.99, so 119, then 118. No frames or a zero
// rate give no rows.
TEST(DecoderFormats, RawPictureSizeForAStream) {
  EXPECT_EQ(RawPictureWidth(11025, 2), 6064);
  EXPECT_EQ(RawPictureWidth(11025, 4), 3032);
  EXPECT_EQ(RawPictureRows(11025, 2, 30 * 11025), 60);
  EXPECT_EQ(RawPictureRows(11025, 2, 30 * 11025 + 11025 / 2), 60);  // 61 lowered to even
  EXPECT_EQ(RawPictureRows(11025, 4, 30 * 11025 - 1), 118);         // 119 lowered
  EXPECT_EQ(RawPictureRows(11025, 4, 0), 0);
  EXPECT_EQ(RawPictureRows(0, 4, 1000), 0);
  // Long streams do not overflow the product.
  EXPECT_EQ(RawPictureRows(11025, 4, 2'000'000'000), 725622);  // 725623 lowered
}

// Each row is the one above shifted by three levels, wrapping at 256, so swapped rows or columns
// show up as wrong values.
TExtBitmap GreyPicture(int width, int height) {
  TExtBitmap picture;
  picture.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.ScanLine(y)[x] = uint8_t((x + 3 * y) & 255);
  return picture;
}

TEST(DecoderLoadRawPicture, RefusesUnsuitablePictures) {
  TSatelliteVideoDecoder decoder;
  decoder.SetDecodeParameters(dpMeteor);
  EXPECT_FALSE(decoder.LoadRawPicture(nullptr));
  const TExtBitmap short59 = GreyPicture(2080, 59);
  EXPECT_FALSE(decoder.LoadRawPicture(&short59));
  // Tall enough at 100 rows, so only the pixel format can be the reason for the refusal.
  TExtBitmap colour = GreyPicture(2080, 100);
  colour.SetPixelFormat(pf24bit);
  EXPECT_FALSE(decoder.LoadRawPicture(&colour));
  const TExtBitmap empty;
  EXPECT_FALSE(decoder.LoadRawPicture(&empty));
  // A successful load switches to NOAA, so the kept format shows that the refusals came before any
  // change.
  EXPECT_EQ(decoder.DecodeParameters(), dpMeteor);
  EXPECT_EQ(decoder.RawPicture(), nullptr);
}

TEST(DecoderLoadRawPicture, OddRowCountDropsTheLastRowAndSelectsNoaa) {
  TSatelliteVideoDecoder decoder;
  const TExtBitmap picture = GreyPicture(2080, 1001);
  ASSERT_TRUE(decoder.LoadRawPicture(&picture));
  EXPECT_EQ(decoder.DecodeParameters(), dpNOAAapt);
  EXPECT_EQ(decoder.LineCount(), 1000);
  EXPECT_EQ(decoder.MaxLineLength(), 2080);
  const IplImage* raw = decoder.RawPicture();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->width, 2080);
  EXPECT_EQ(raw->height, 1000);
  EXPECT_EQ(raw->depth, IPL_DEPTH_16U);
  // Eight-bit levels are scaled by 64: column 255 of row 1 holds (255 + 3) & 255 = 2, stored as
  // 128.
  for (int y : {0, 1, 500, 999})
    for (int x : {0, 1, 255, 2079}) EXPECT_EQ(Row16(*raw, y)[x], picture.ScanLine(y)[x] * 64);
  // The average line follows the loaded picture: column 0 holds (3 y) & 255.
  ASSERT_EQ(decoder.AverageLine().size(), 2080u);
  double sum = 0;
  // Only the 1000 kept rows count. The dropped row holds 184 x 64 = 11776 in this column and would
  // move the mean by more than 3, far beyond the tolerance.
  for (int y = 0; y < 1000; ++y) sum += ((3 * y) & 255) * 64;
  EXPECT_NEAR(decoder.AverageLine()[0], sum / 1000, 1e-2);
}

TEST(DecoderLoadRawPicture, SixtyRowsAreEnough) {
  TSatelliteVideoDecoder decoder;
  // The smallest height accepted, one row above the refused 59; a width of only 10 is no obstacle.
  const TExtBitmap picture = GreyPicture(10, 60);
  ASSERT_TRUE(decoder.LoadRawPicture(&picture));
  EXPECT_EQ(decoder.RawPicture()->height, 60);
}

}  // namespace
