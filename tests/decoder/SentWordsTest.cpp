// The finished main picture against the words (other formats: picture
// elements) as they were sent: each column reads its own word, at its
// centre, so that the sync bursts that open the rows read as sent.

#include <gtest/gtest.h>

#include "ChartScene.h"
#include "Measure.h"
#include "SynthCases.h"
#include "TestFinishing.h"
#include "picture/BMPExtImage.h"

namespace {

using namespace decodertest;

// The main picture at full height and linear levels, against the sent words.
synth::SentFit DecodeAgainstSent(const TFormatCase& format, const synth::Recording& recording,
                                 int32_t taps, int32_t bandwidth) {
  TDecodeChain chain(format.Format, 11025, taps, bandwidth);
  chain.Decoder.SetImageWidth(format.ImageWidth);
  DecodeRecording(chain, recording);
  if (!chain.Decoder.RawPicture()) return {};
  TDecoderOptions finishing = TestFinishing();
  finishing.LargeImage = false;
  finishing.Gamma = 1.0f;
  finishing.AutoBlack = true;
  finishing.Sharpen = shNone;
  TExtBitmap main;
  if (!chain.Decoder.BuildPictures(finishing, &main, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr))
    return {};
  const synth::LinePlacement placement = synth::MeasurePlacement(
      recording.Truth, chain.Decoder.RowStarts(),
      UsablePlacement(chain.Decoder, int64_t(recording.Samples.size())));
  synth::DecodedPicture view;
  view.Width = main.Width();
  view.Height = main.Height();
  view.FirstLine = placement.FirstLine;
  view.MirroredLeftRight = format.MirroredLeftRight;
  view.Turned180 = format.Turned180;
  view.Pixel = [&main](int x, int y) { return double(main.ScanLine(y)[x]); };
  return synth::CompareWithSent(recording.Truth, view);
}

// Measured with the whole video band (2300 Hz, 127 taps), against the
// limit of sampling the transmitted signal at the words' centres (dB):
// Meteor 26.3 / 28.3, Resurs 25.6 / 25.6, NOAA 37.1 / 38.7, Okean 21.1 /
// 20.6, SICH 29.5 / 29.8 (25.4 with the template's start taken for the
// pulse's), Okean-O 26.0 / 25.7, Meteosat 35.4 / 37.4; NOAA's sync A opens
// 245, 236, 14, 16 against 242, 242, 13, 12. With the rows opened two
// samples after the sync, as the specified assembly has it, every word
// read the mean of two (NOAA 22.2 dB, sync A 254, 111, 2, 143). WEFAX
// 26.4 / 26.8: its rows open on the line's start, 1.4 samples before its
// step template's start (20.8 dB and a word late when they opened there).
TEST(SentWords, EveryCleanFormatReadsEachWordInItsColumnAndItsSyncAsSent) {
  for (const TFormatCase& format : FormatCases()) {
    SCOPED_TRACE(format.Name);
    const synth::Recording recording = Synthesize(format.SynthFormat, 60);
    const synth::SentFit fit = DecodeAgainstSent(format, recording, 127, 2300);
    ASSERT_GT(fit.Pairs, 0);
    EXPECT_EQ(fit.WordOffset, 0);
    EXPECT_GT(fit.Psnr, fit.LimitPsnr - 2.5);
    if (format.Format == dpNOAAapt) {
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(fit.FirstWords[i], fit.LimitFirstWords[i], 10) << i;
      }
    }
  }
}

// The contrast of the chart's 1-word bars (2080 Hz) against that of its
// 8-word bars, in the main picture of a clean NOAA recording.
double OneWordBarContrast(int32_t taps, int32_t bandwidth) {
  synth::Options options;
  options.Seconds = 60;
  options.Scene = synth::BuiltInScene::Chart;
  const synth::Recording recording = synth::Synthesize(options);
  const TFormatCase& noaa = FormatCases()[2];
  TDecodeChain chain(noaa.Format, 11025, taps, bandwidth);
  DecodeRecording(chain, recording);
  if (!chain.Decoder.RawPicture()) return 0;
  TDecoderOptions finishing = TestFinishing();
  finishing.LargeImage = false;
  finishing.Gamma = 1.0f;
  TExtBitmap main;
  if (!chain.Decoder.BuildPictures(finishing, &main, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr))
    return 0;
  const int firstLine = synth::MeasurePlacement(recording.Truth, chain.Decoder.RowStarts(),
                                                UsablePlacement(chain.Decoder, int64_t(recording.Samples.size())))
                            .FirstLine;
  // Channel A's picture starts at word 86, column 82 of a row opening on
  // sync A (word 4). The 1-word bars fill pixels 0 .. 79, the 8-word bars
  // 340 .. 403 (the middle four words of each bar are read).
  constexpr int ImageColumn = 86 - 4, WideBars = 340;
  double sums[2][2] = {}, counts[2][2] = {};
  for (int y = 0; y < main.Height(); ++y) {
    const int row = firstLine + y;
    if (row < 0 || (row / synth::ChartBandRows) % synth::ChartBands != 0) continue;
    const uint8_t* pixels = main.ScanLine(y);
    for (int x = 0; x < 80; ++x) {
      sums[0][x % 2] += pixels[ImageColumn + x];
      counts[0][x % 2] += 1;
    }
    for (int x = WideBars; x < WideBars + 64; ++x) {
      const int within = (x - WideBars) % 8;
      if (within < 2 || within > 5) continue;
      const int white = ((x - WideBars) / 8) % 2;
      sums[1][white] += pixels[ImageColumn + x];
      counts[1][white] += 1;
    }
  }
  const double narrowBars = sums[0][1] / counts[0][1] - sums[0][0] / counts[0][0];
  const double wideBars = sums[1][1] / counts[1][1] - sums[1][0] / counts[1][0];
  return wideBars > 0 ? narrowBars / wideBars : 0;
}

// Measured: 0.94 through the wide band (2300 Hz, 127 taps) that the
// automatic choice takes for a clean recording, 0.53 through 2100 Hz with
// 63 taps, 0.10 through the narrow band (1350 Hz, 21 taps). (The centre
// samples of the transmitted signal give about 0.96: the filter passes
// 2080 Hz at 0.76 and takes the bars' harmonics.)
TEST(SentWords, OneWordBarsKeepTheirContrast) {
  EXPECT_GT(OneWordBarContrast(127, 2300), 0.9);
  EXPECT_LT(OneWordBarContrast(21, 1350), 0.2);
}

}  // namespace
