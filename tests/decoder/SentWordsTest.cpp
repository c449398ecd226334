// The finished main picture against the words (other formats: picture
// elements) as they were sent: each column reads its own word, at its
// centre, so that the sync bursts that open the rows read as sent.

#include <gtest/gtest.h>

#include "Measure.h"
#include "SynthCases.h"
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
  chain.Decoder.SetLargeImage(false);
  chain.Decoder.SetGamma(1.0f);
  chain.Decoder.SetAutoBlack(true);
  chain.Decoder.SetSharpen(shNone);
  TExtBitmap main;
  if (!chain.Decoder.BuildPictures(&main, nullptr, nullptr, false, false, nullptr, nullptr, nullptr,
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
// read the mean of two (NOAA 22.2 dB, sync A 254, 111, 2, 143). WEFAX's
// rows open where its template puts the step, 1.6 samples after it, as
// its level references expect: a word late (20.8 / 26.8 dB; 26.1 when
// opened on the step, which moves the white reference onto the edge).
TEST(SentWords, EveryCleanFormatReadsEachWordInItsColumnAndItsSyncAsSent) {
  for (const TFormatCase& format : FormatCases()) {
    SCOPED_TRACE(format.Name);
    const synth::Recording recording = Synthesize(format.SynthFormat, 60);
    const synth::SentFit fit = DecodeAgainstSent(format, recording, 127, 2300);
    ASSERT_GT(fit.Pairs, 0);
    if (format.Format == dpWEFAX) {
      EXPECT_EQ(fit.WordOffset, 1);
      continue;
    }
    EXPECT_EQ(fit.WordOffset, 0);
    EXPECT_GT(fit.Psnr, fit.LimitPsnr - 2.5);
    if (format.Format == dpNOAAapt) {
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(fit.FirstWords[i], fit.LimitFirstWords[i], 10) << i;
      }
    }
  }
}

}  // namespace
