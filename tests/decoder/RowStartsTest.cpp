// Where the decoder says each raw row starts, against the synthesizer's
// line starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SynthCases.h"

namespace {

using namespace decodertest;

TEST(RowStarts, EveryCleanFormatPutsEachRowOnItsLine) {
  for (const TFormatCase& format : FormatCases()) {
    SCOPED_TRACE(format.Name);
    const synth::Recording recording = Synthesize(format.SynthFormat, 60);
    TDecodeChain chain(format.Format);
    DecodeRecording(chain, recording);
    ASSERT_NE(chain.Decoder.RawPicture(), nullptr);
    const std::vector<double>& starts = chain.Decoder.RowStarts();
    ASSERT_EQ(int(starts.size()), chain.Decoder.RawPicture()->height);
    const synth::LinePlacement p = synth::MeasurePlacement(
        recording.Truth, starts, UsablePlacement(chain.Decoder, int64_t(recording.Samples.size())));
    EXPECT_EQ(p.InPlace, p.Rows);
    EXPECT_GE(p.InPlace, p.ExpectedLines - 1);
    EXPECT_EQ(p.FirstLine, 0);
    // Whole-sample row starts against lines of 5512.5 samples: a quarter
    // sample of RMS error from the rounding alone.
    EXPECT_LT(p.JitterWords, 0.2);
    EXPECT_NEAR(p.Offset, format.RowOffset(), format.RowOffsetTolerance());
  }
}

TEST(RowStarts, EveryFormatLocksOnItsSyncWhereverTheRecordingStarts) {
  // A recording that starts in mid-line: the first strong match of the
  // stream is then a picture edge, which the step syncs (WEFAX, SICH) match
  // as well as their sync does, faint or not. Rows locked there all lie on
  // some line at a wrong place in it, or slip across the lines. Measured
  // (60 s, seed 1) before the fold chose the widest swing: WEFAX clean at
  // 0.25 and 0.5 and at 20 dB at 0.1 .. 0.5 had 1-7 % of the rows in place,
  // at 0.1 (clean) and 0.75 every row opened 347 or -404 samples off its
  // line's start; SICH at 0.1 opened 450 samples late (at 20 dB 8 % in
  // place), at 0.25 .. 0.9 4 % of its rows were off. A recorder running
  // slow, decoded at its own rate, keeps its rows as well.
  struct TCase {
    synth::Format Format;
    double StartPhase;
    double SnrDb;  // 0: clean
    double TrueRate = 11025;  // Hz, the recorder's and the decoder's
  };
  const TCase cases[] = {
      {synth::Format::Wefax, 0, 0},  // the first strong match is the sync
      {synth::Format::Wefax, 0.1, 0},
      {synth::Format::Wefax, 0.25, 0},
      {synth::Format::Wefax, 0.5, 0},
      {synth::Format::Wefax, 0.75, 0},
      {synth::Format::Wefax, 0.1, 20},
      {synth::Format::Wefax, 0.5, 20},
      {synth::Format::Sich, 0.1, 0},
      {synth::Format::Sich, 0.5, 0},
      {synth::Format::Sich, 0.1, 20},
      // Bursts, which no picture matches so well.
      {synth::Format::Noaa, 0.5, 20},
      {synth::Format::Noaa, 0.37, 0},
      {synth::Format::Noaa, 0, 0, 11020},
      {synth::Format::Meteosat, 0.5, 0},
      {synth::Format::OkeanO, 0.25, 20},
      {synth::Format::Meteor, 0.9, 0},
  };
  for (const TCase& c : cases) {
    const TFormatCase& format = *std::find_if(FormatCases().begin(), FormatCases().end(),
                                              [&](const TFormatCase& f) { return f.SynthFormat == c.Format; });
    SCOPED_TRACE(testing::Message() << format.Name << " from " << c.StartPhase << " of a line, "
                                    << (c.SnrDb > 0 ? std::to_string(int(c.SnrDb)) + " dB" : "clean")
                                    << " at " << c.TrueRate << " Hz");
    synth::Options options;
    options.Format = c.Format;
    options.Seconds = 30;
    options.StartPhase = c.StartPhase;
    if (c.SnrDb > 0) options.Impair.SnrDb = c.SnrDb;
    options.TrueRate = c.TrueRate;
    const synth::Recording recording = synth::Synthesize(options);
    TDecodeChain chain(format.Format, int32_t(c.TrueRate));
    DecodeRecording(chain, recording);
    ASSERT_NE(chain.Decoder.RawPicture(), nullptr);
    const synth::LinePlacement p =
        synth::MeasurePlacement(recording.Truth, chain.Decoder.RowStarts(),
                                UsablePlacement(chain.Decoder, int64_t(recording.Samples.size())));
    // Row 0 carries the first whole line; the picture keeps an even count of rows.
    EXPECT_EQ(p.FirstLine, c.StartPhase > 0 ? 1 : 0);
    EXPECT_EQ(p.InPlace, p.Rows);
    EXPECT_GE(p.InPlace, p.ExpectedLines - 1);
    EXPECT_NEAR(p.Offset, format.RowOffset(), format.RowOffsetTolerance());
    EXPECT_LT(p.JitterWords, 0.1);
  }
}

TEST(RowStarts, AReloadedPictureHasNone) {
  const synth::Recording recording = Synthesize(synth::Format::Noaa, 40);
  TDecodeChain chain(dpNOAAapt);
  DecodeRecording(chain, recording);
  ASSERT_FALSE(chain.Decoder.RowStarts().empty());
  TExtBitmap picture;
  picture.SetSize(2080, 100);
  ASSERT_TRUE(chain.Decoder.LoadRawPicture(&picture));
  EXPECT_TRUE(chain.Decoder.RowStarts().empty());
}

}  // namespace
