// Where the decoder says each raw row starts, against the synthesizer's
// line starts.

#include <gtest/gtest.h>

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
    // The row opens two samples after its sync's start (Okean up to three
    // cycles early), behind the detector's 21-tap filter (10 samples); a
    // single step's best match on the envelope lies up to two samples later.
    EXPECT_NEAR(p.Offset, format.SyncStart() + 2 + 10,
                format.SyncTolerance() + (format.SyncCycles > 1 ? 0.5 : 2.0));
  }
}

TEST(RowStarts, FollowARecordingThatStartsMidLineOrRunsSlow) {
  struct Case {
    const char* What;
    double StartPhase;
    double TrueRate;
    int FirstLine;
  };
  const Case cases[] = {{"mid-line start", 0.37, 11025, 1}, {"11020 Hz recorder", 0, 11020, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    synth::Options options;
    options.Seconds = 40;
    options.StartPhase = c.StartPhase;
    if (c.TrueRate != 11025) options.TrueRate = c.TrueRate;
    const synth::Recording recording = synth::Synthesize(options);
    TDecodeChain chain(dpNOAAapt, int32_t(c.TrueRate));
    DecodeRecording(chain, recording);
    const synth::LinePlacement p = synth::MeasurePlacement(recording.Truth, chain.Decoder.RowStarts());
    EXPECT_EQ(p.FirstLine, c.FirstLine);
    EXPECT_EQ(p.InPlace, p.Rows);
    EXPECT_GT(p.Rows, 70);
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
