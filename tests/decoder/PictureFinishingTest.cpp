/*
 * Checks how a raw 16-bit picture becomes the finished 8-bit one, first in pieces and then through
 * a whole decoder. The early tests take the gamma table and the target size alone, then run
 * synthetic pictures through FinishGeometryAndOutput, collecting pixels and progress reports. The
 * BuildPictures tests put a synthetic raw picture into a decoder, after its format is set, and
 * watch the return value, the log and the progress callback. Pixel values are computed from their
 * coordinates, so a turned, shifted or altered pixel shows up in a comparison with the source or
 * with an untreated run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decoder/MeteosatHeader.h"
#include "decoder/PictureGeometry.h"
#include "decoder/SignalVideoDecode.h"
#include "picture/BMPExtImage.h"
#include "RawPictureDecoder.h"
#include "TestFinishing.h"

namespace {

// The table is indexed by the 16-bit pixel value. Without equalisation full scale is 16383, and
// every entry checked above it stays at 255 instead of wrapping.
TEST(GammaTable, QuotedValues) {
  const auto linear = GammaTable(dpMeteor, false, 1.0f);
  EXPECT_EQ(linear[0], 0);
  EXPECT_EQ(linear[1], 0);
  EXPECT_EQ(linear[64], 1);
  EXPECT_EQ(linear[4096], 64);
  EXPECT_EQ(linear[8192], 128);
  EXPECT_EQ(linear[16383], 255);
  EXPECT_EQ(linear[16384], 255);
  EXPECT_EQ(linear[65535], 255);
  // The curve is 255 * (v / 16383) ^ (1 / gamma), rounded. For v = 4096 that is 0.25 ^ 0.4545 =
  // 0.5325, times 255 = 135.8, hence 136.
  const auto curved = GammaTable(dpWEFAX, false, 2.2f);
  EXPECT_EQ(curved[1], 3);
  EXPECT_EQ(curved[64], 21);
  EXPECT_EQ(curved[4096], 136);
  EXPECT_EQ(curved[8192], 186);
  EXPECT_EQ(curved[16383], 255);
  // An equalised picture fills the whole 16-bit range, so the same curve is spread over 65535:
  // 32768 is now half scale and gives the 186 that 8192 gave before, while 16383 no longer reaches
  // white.
  const auto equalised = GammaTable(dpMeteor, true, 2.2f);
  EXPECT_EQ(equalised[32768], 186);
  EXPECT_EQ(equalised[65535], 255);
  EXPECT_LT(equalised[16383], 255);
  // NOAA: v div 64 whatever the gamma.
  const auto noaa = GammaTable(dpNOAAapt, true, 2.2f);
  // The division truncates: 63 gives 0, 64 gives 1, and 1000 gives 15 although 1000 / 64 is 15.6,
  // so a rounding table would fail here.
  for (int v : {0, 63, 64, 1000, 16383}) EXPECT_EQ(noaa[size_t(v)], v / 64) << v;
  // The equalisation flag is set, yet the scale still ends at 16383 for this format.
  EXPECT_EQ(noaa[16384], 255);
  EXPECT_EQ(noaa[40000], 255);
}

// Large pictures grow by half in both directions. The odd height shows the rounding: 101 * 1.5 =
// 151.5 is cut to 151. NOAA keeps its size even when a large picture is asked for.
TEST(PictureGeometry, SizesForLargeImage) {
  const struct {
    TDecodeParameters format;
    int32_t imageWidth, width;
  } cases[] = {{dpMeteor, 1060, 1590}, {dpResurs, 960, 1440},  {dpOkean, 554, 831},
               {dpSich, 1500, 2250},   {dpOkeanO, 1500, 2250}, {dpMeteosat, 840, 1260},
               {dpWEFAX, 840, 1260}};
  for (const auto& c : cases) {
    EXPECT_EQ(TargetSize(c.format, c.imageWidth, 101, true).Width, c.width) << int(c.format);
    EXPECT_EQ(TargetSize(c.format, c.imageWidth, 101, true).Height, 151);
    EXPECT_EQ(TargetSize(c.format, c.imageWidth, 101, false).Width, c.imageWidth);
    EXPECT_EQ(TargetSize(c.format, c.imageWidth, 101, false).Height, 101);
  }
  EXPECT_EQ(TargetSize(dpNOAAapt, 2080, 101, true).Width, 2080);
  EXPECT_EQ(TargetSize(dpNOAAapt, 2080, 101, true).Height, 101);
}

// A 16-bit picture with a distinct, position-coded value at every pixel
// (within the 14-bit scale).
TIplImagePtr CodedPicture(int width, int height) {
  // Multiples of 64 up to 16320 map one to one onto the grey levels 0 to 255 at gamma 1: x = 5, y
  // = 2 gives 64 * 31 = 1984 and comes out as 31. The 13 per row makes rows differ, so a
  // top-bottom turn is visible too.
  TIplImagePtr picture = CreateGrey16(width, height, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Row16(*picture, y)[x] = uint16_t(64 * ((x + 13 * y) % 256));
  return picture;
}

struct TReport {
  int percent;
  std::string message;
};

// Finishing is handed a clone, so a test can run the same source several times with different
// settings and compare the results.
TExtBitmap Finish(const IplImage& source, const TFinishSettings& settings,
                  std::vector<TReport>* reports = nullptr) {
  TExtBitmap out;
  FinishGeometryAndOutput(CloneImage(source), false, settings, out, [&](int p, const std::string& m) {
    if (reports) reports->push_back({p, m});
  });
  return out;
}

// The neutral baseline: gamma 1 and no correction that depends on the picture's content.
// LargeImage and Northbound are left at the defaults of TFinishSettings, and each test switches on
// just what it examines.
TFinishSettings Plain(TDecodeParameters format, int width) {
  TFinishSettings s;
  s.Format = format;
  s.ImageWidth = width;
  s.Gamma = 1.0f;
  s.Sharpen = shNone;
  s.AutoBlack = s.CropNoise = s.EqualiseHistogram = false;
  return s;
}

enum class TTurn { None, LeftRight, TopBottom, Both };

// A fatal assertion needs a void function and leaves only this helper, so a mismatch ends the
// comparison but the calling test goes on.
void ExpectTurned(const TExtBitmap& turned, const TExtBitmap& plain, TTurn turn) {
  ASSERT_EQ(turned.Width(), plain.Width());
  ASSERT_EQ(turned.Height(), plain.Height());
  const int w = plain.Width(), h = plain.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A turn reads the plain picture from the opposite end: with w = 40, output column 0 must
      // equal plain column 39.
      const int sx = (turn == TTurn::LeftRight || turn == TTurn::Both) ? w - 1 - x : x;
      const int sy = (turn == TTurn::TopBottom || turn == TTurn::Both) ? h - 1 - y : y;
      ASSERT_EQ(turned.ScanLine(y)[x], plain.ScanLine(sy)[sx]) << x << "," << y;
    }
}

TEST(PictureGeometry, FormatTurnsAndTheNorthboundTurn) {
  const TIplImagePtr source = CodedPicture(40, 30);
  // Okean without the northbound flag serves as the unturned reference for all the formats below.
  // That works because each case keeps the width of 40 and uses gamma 1, leaving the turn as the
  // only difference.
  const TExtBitmap plain = Finish(*source, Plain(dpOkean, 40));
  // The unchanged width is a plain copy: the coded values come through.
  EXPECT_EQ(plain.ScanLine(2)[5], GammaTable(dpOkean, false, 1.0f)[Row16(*source, 2)[5]]);

  // The northbound turn is a half turn added to the format's own. For OkeanO, left-right plus both
  // directions leaves top-bottom. Meteosat is turned both ways with or without the flag, and WEFAX
  // ignores it.
  const struct {
    TDecodeParameters format;
    bool northbound;
    TTurn turn;
  } cases[] = {
      {dpOkeanO, false, TTurn::LeftRight}, {dpOkeanO, true, TTurn::TopBottom},
      {dpMeteosat, false, TTurn::Both},    {dpMeteosat, true, TTurn::Both},
      {dpMeteor, true, TTurn::Both},       {dpSich, true, TTurn::Both},
      {dpWEFAX, true, TTurn::None},        {dpResurs, false, TTurn::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.format) << " north " << c.northbound);
    TFinishSettings s = Plain(c.format, 40);
    s.Northbound = c.northbound;
    ExpectTurned(Finish(*source, s), plain, c.turn);
  }
}

// Every option that could alter the picture is switched on at once, so the plain v / 64 result
// shows that none of them takes effect.
TEST(PictureGeometry, NoaaIsNeverEqualisedTurnedOrSharpened) {
  const TIplImagePtr source = CodedPicture(2080, 12);
  TFinishSettings s = Plain(dpNOAAapt, 2080);
  s.LargeImage = true;
  s.EqualiseHistogram = true;
  s.Northbound = true;
  s.Sharpen = shSharpenMore;
  s.Gamma = 2.2f;
  std::vector<TReport> reports;
  const TExtBitmap out = Finish(*source, s, &reports);
  ASSERT_EQ(out.Width(), 2080);
  ASSERT_EQ(out.Height(), 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 2080; ++x) ASSERT_EQ(out.ScanLine(y)[x], Row16(*source, y)[x] / 64);
  // Exactly three reports also means that no sharpening stage is announced, although sharpening
  // was requested.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].message, "Changing width");
  EXPECT_EQ(reports[0].percent, 30);
  EXPECT_EQ(reports[1].message, "Changing height");
  EXPECT_EQ(reports[1].percent, 60);
  EXPECT_EQ(reports[2].message, "Copying to bitmap");
  EXPECT_EQ(reports[2].percent, 90);
  EXPECT_TRUE(out.HasGreyPalette());
  EXPECT_TRUE(out.Modified());
}

// The result follows ImageWidth and not the source width: 2756 samples are brought to 554 * 3 / 2
// = 831 columns, and 100 rows become 150.
TEST(PictureGeometry, LargeImageStretchesBothWays) {
  const TIplImagePtr source = CodedPicture(2756, 100);
  TFinishSettings s = Plain(dpOkean, 554);
  s.LargeImage = true;
  const TExtBitmap out = Finish(*source, s);
  EXPECT_EQ(out.Width(), 831);
  EXPECT_EQ(out.Height(), 150);
}

TEST(PictureGeometry, SharpeningOnlyChangesMeteorAndResurs) {
  // A vertical edge: 4000 left, 12000 right.
  TIplImagePtr source = CreateGrey16(60, 20, false);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) Row16(*source, y)[x] = x < 30 ? 4000 : 12000;

  // For these formats the stage is still reported at 80 percent while the pixels stay the same, so
  // the progress message does not prove that sharpening was applied.
  for (TDecodeParameters format : {dpWEFAX, dpSich, dpMeteosat}) {
    TFinishSettings s = Plain(format, 60);
    const TExtBitmap unsharpened = Finish(*source, s);
    s.Sharpen = shSharpenMore;
    std::vector<TReport> reports;
    const TExtBitmap sharpened = Finish(*source, s, &reports);
    ExpectTurned(sharpened, unsharpened, TTurn::None);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].message, "Sharpening image");
    EXPECT_EQ(reports[1].percent, 80);
  }

  // The two sides come out near grey 62 and 187, which leaves room for the undershoot and
  // overshoot without clipping at 0 or 255.
  TFinishSettings s = Plain(dpMeteor, 60);
  const TExtBitmap soft = Finish(*source, s);
  s.Sharpen = shSharpen;
  const TExtBitmap sharp = Finish(*source, s);
  const int y = 10;
  // Flat areas keep their value (the kernel sums to 32), the edge gets an
  // undershoot on its dark side and an overshoot on its bright side.
  EXPECT_EQ(sharp.ScanLine(y)[10], soft.ScanLine(y)[10]);
  EXPECT_EQ(sharp.ScanLine(y)[50], soft.ScanLine(y)[50]);
  // Columns 29 and 30 are the last dark and the first bright one; columns 10 and 50 above lie far
  // enough from the edge to be flat.
  EXPECT_LT(sharp.ScanLine(y)[29], soft.ScanLine(y)[29]);
  EXPECT_GT(sharp.ScanLine(y)[30], soft.ScanLine(y)[30]);
}

TEST(PictureGeometry, EqualisationSpreadsANarrowPicture) {
  TIplImagePtr source = CreateGrey16(500, 50, false);
  // As 7 and 500 share no factor, each row holds every value from 6000 to 6499 once, giving an
  // even histogram. Unequalised, these would cover only about grey 94 to 101.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 500; ++x) Row16(*source, y)[x] = uint16_t(6000 + (x * 7 + y * 3) % 500);
  TFinishSettings s = Plain(dpOkean, 500);
  s.EqualiseHistogram = true;
  const TExtBitmap out = Finish(*source, s);
  int lowest = 255, highest = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 100; x < 400; ++x) {  // the equalisation columns of Okean
      lowest = std::min<int>(lowest, out.ScanLine(y)[x]);
      highest = std::max<int>(highest, out.ScanLine(y)[x]);
    }
  // 500 levels in the middle of the scale now reach from black to white.
  EXPECT_LE(lowest, 40);  // the gamma of 1 over 0 .. 65535: the first bins' share
  EXPECT_EQ(highest, 255);
}

// ---------------------------------------------------------------------------
// BuildPictures

const TDecoderOptions Finishing = TestFinishing();

// Rows of a Meteosat-like raw picture whose first row carries the header
// bits: a bit's samples lie around R t for t = 0.011425737 + k / 1680 s.
TIplImagePtr MeteosatRaw(int rows, const std::string& header) {
  const int width = 2756;
  TIplImagePtr raw = CreateGrey16(width, rows, false);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) Row16(*raw, y)[x] = uint16_t(5000 + (x * 31 + y * 7) % 3000);
  uint16_t* first = Row16(*raw, 0);
  // 400 bits are 50 characters, so the header passed in must hold at least 50.
  for (int k = 0; k < 400; ++k) {
    // Bits go out most significant first: 'M' is 01001101, so k = 0 is low and k = 1 is high.
    const bool one = (static_cast<unsigned char>(header[size_t(k / 8)]) >> (7 - k % 8)) & 1;
    // One bit lasts 11025 / 1680 = 6.56 samples. Bit 0 is centred at 125.97 and fills samples 123
    // to 127, leaving a small gap before the next. The last bit ends at sample 2746, inside the
    // 2756 of a row.
    const double centre = 11025 * (0.011425737 + k / 1680.0);
    for (int x = int(centre - 2); x <= int(centre + 2); ++x) first[x] = one ? 12000 : 1000;
  }
  return raw;
}

TEST(BuildPictures, MeteosatHeaderFromEightHundredRows) {
  std::string header = "MET7 0000 VIS 2006-03-21 1200Z";
  // The text has 30 characters; padding brings it to the 50 that MeteosatRaw reads.
  header.resize(50, ' ');
  header[49] = '\x01';  // unprintable codes are shown escaped
  for (int rows : {799, 800}) {
    TRawPictureDecoder decoder;
    decoder.SetDecodeParameters(dpMeteosat);
    decoder.SetRawPicture(MeteosatRaw(rows, header));
    // The header can be read from both pictures, so the limit of 800 rows belongs to BuildPictures
    // and not to DecodeMeteosatHeader.
    EXPECT_EQ(DecodeMeteosatHeader(*decoder.RawPicture(), 11025), header);
    TStatisticsLines log;
    TExtBitmap main;
    EXPECT_TRUE(decoder.BuildPictures(Finishing, &main, nullptr, &log, nullptr, nullptr, nullptr,
                                      nullptr));
    bool found = false;
    for (const auto& line : log.Lines())
      if (line.rfind("Meteosat header: ", 0) == 0) {
        found = true;
        EXPECT_EQ(line, "Meteosat header: " + header.substr(0, 49) + "\\x01");
      }
    EXPECT_EQ(found, rows >= 800) << rows;
  }
}

// The first twentieth of each row is a constant 1500 and the rest varies between 4000 and 12999,
// all within the 14-bit scale.
TIplImagePtr StructuredRaw(int width, int rows) {
  TIplImagePtr raw = CreateGrey16(width, rows, false);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x)
      Row16(*raw, y)[x] = uint16_t(x < width / 20 ? 1500 : 4000 + (x * 17 + y * 29) % 9000);
  return raw;
}

TEST(BuildPictures, RepeatedCallsGiveIdenticalPicturesAndKeepTheRawPicture) {
  for (TDecodeParameters format : {dpMeteor, dpResurs, dpOkean, dpSich, dpOkeanO, dpMeteosat,
                                   dpWEFAX, dpNOAAapt}) {
    SCOPED_TRACE(int(format));
    TRawPictureDecoder decoder;
    decoder.SetDecodeParameters(format);
    // SamplesPerLine is asked after the format is set, so the picture gets the width this decoder
    // works with.
    decoder.SetRawPicture(StructuredRaw(decoder.SamplesPerLine(), 120));
    TDecoderOptions finishing = TestFinishing();
    // The corrections that depend on the picture's content are on, so a first call that altered
    // the raw picture would change what the second one computes.
    finishing.AutoBlack = finishing.EqualiseHistogram = finishing.CropNoise = true;
    const TIplImagePtr before = CloneImage(*decoder.RawPicture());
    TExtBitmap first, second;
    ASSERT_TRUE(decoder.BuildPictures(finishing, &first, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr));
    ASSERT_TRUE(decoder.BuildPictures(finishing, &second, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr));
    ASSERT_FALSE(first.Empty());
    ASSERT_EQ(first.Width(), second.Width());
    ASSERT_EQ(first.Height(), second.Height());
    EXPECT_EQ(std::memcmp(first.Bits(), second.Bits(), size_t(first.RowBytes()) * first.Height()), 0);
    const IplImage& raw = *decoder.RawPicture();
    // Rows are compared one at a time over their pixels only, leaving out the padding bytes at the
    // end of a row.
    for (int y = 0; y < raw.height; ++y)
      ASSERT_EQ(std::memcmp(Row16(raw, y), Row16(*before, y), size_t(raw.width) * 2), 0);
  }
}

// With 900 rows the picture is long enough, so the false result comes from the null main picture.
// The log stays empty, and the single callback carries psEnding, 0 percent and no text.
TEST(BuildPictures, NothingButTimingAndTheEndingReportWithoutAMainPicture) {
  TRawPictureDecoder decoder;
  decoder.SetDecodeParameters(dpWEFAX);
  decoder.SetRawPicture(StructuredRaw(2756, 900));
  std::vector<TProgressStage> stages;
  std::vector<std::string> messages;
  decoder.SetOnProgress([&](const void*, TProgressStage stage, int percent, bool,
                            const TProgressRect&, const std::string& message) {
    stages.push_back(stage);
    messages.push_back(message);
    EXPECT_EQ(percent, 0);
  });
  TStatisticsLines log;
  EXPECT_FALSE(decoder.BuildPictures(Finishing, nullptr, nullptr, &log, nullptr, nullptr,
                                     nullptr, nullptr));
  EXPECT_TRUE(log.Lines().empty());
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_EQ(stages[0], psEnding);
  EXPECT_EQ(messages[0], "");
}

TEST(BuildPictures, TooFewRowsOrNoRawPictureLeaveTheMainPicture) {
  TExtBitmap main;
  // An odd size marks the bitmap: if it is still 7 by 3 afterwards, the failed calls did not touch
  // it.
  main.SetSize(7, 3);
  TSatelliteVideoDecoder empty;
  EXPECT_FALSE(empty.BuildPictures(Finishing, &main, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr));
  EXPECT_EQ(main.Width(), 7);
  TRawPictureDecoder few;
  few.SetDecodeParameters(dpMeteor);
  // 58 rows are too few for Meteor, while the 120 rows used in the repeated-calls test are enough.
  few.SetRawPicture(StructuredRaw(5512, 58));
  EXPECT_FALSE(few.BuildPictures(Finishing, &main, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr));
  EXPECT_EQ(main.Height(), 3);
}

TEST(BuildPictures, NoaaMainPictureKeepsItsRowsAndReports) {
  TRawPictureDecoder decoder;
  decoder.SetDecodeParameters(dpNOAAapt);
  decoder.SetRawPicture(StructuredRaw(5512, 400));
  std::vector<std::pair<int, std::string>> reports;
  decoder.SetOnProgress([&](const void*, TProgressStage stage, int percent, bool,
                            const TProgressRect&, const std::string& message) {
    // Only running reports are kept; the ending report would otherwise add an entry to the list.
    if (stage == psRunning) reports.push_back({percent, message});
  });
  TExtBitmap main;
  ASSERT_TRUE(decoder.BuildPictures(Finishing, &main, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr));
  EXPECT_EQ(main.Width(), 2080);
  EXPECT_EQ(main.Height(), 400);
  // Gain correction comes first, at 0 and 15 percent, followed by the same 30, 60 and 90 that the
  // finishing step reports when called alone. The comparison fixes order, text and count together.
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "Gain correction"},  {15, "Gain correction"},   {30, "Changing width"},
      {60, "Changing height"}, {90, "Copying to bitmap"}};
  EXPECT_EQ(reports, expected);
}

}  // namespace
