// The end of a recording: with the line tracking every line that ends in
// the recording becomes a row, the recording's last blocks and look-ahead
// included, and the silence that flushes the chain never reaches a row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "SynthCases.h"

namespace {

using namespace decodertest;

// Lines wholly inside the recording.
int WholeLines(const synth::Recording& recording) {
  int lines = 0;
  for (const synth::LineTruth& line : recording.Truth.Lines)
    if (line.Start >= 0 && line.Start + recording.Truth.SamplesPerLine <= double(recording.Samples.size()))
      ++lines;
  return lines;
}

TEST(RecordingEnd, EveryLineEndingInTheRecordingIsARow) {
  struct TCase {
    const char* What;
    synth::Format Format;
    TDecodeParameters Decode;
    double StartPhase;
    int64_t Frames;
    int WholeLines;  // hand-counted from the start phase and the line length
  };
  constexpr int64_t Block = 8192;
  const TCase cases[] = {
      {"the last line ends with the recording", synth::Format::Noaa, dpNOAAapt, 0, 661500, 120},
      {"the last line 10 samples short", synth::Format::Noaa, dpNOAAapt, 0, 661490, 119},
      {"ends in mid-line", synth::Format::Noaa, dpNOAAapt, 0.5, 661500, 119},
      {"whole blocks only", synth::Format::Noaa, dpNOAAapt, 0, 81 * Block, 120},
      {"a short block with little room", synth::Format::Noaa, dpNOAAapt, 0.37, 80 * Block + 8150, 119},
      {"a step sync", synth::Format::Wefax, dpWEFAX, 0, 330750, 120},
      {"a step sync, ends in mid-line", synth::Format::Wefax, dpWEFAX, 0, 332000, 120},
      {"a burst sync", synth::Format::Meteor, dpMeteor, 0.8, 441000 + 1200, 80},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    synth::Options options;
    options.Format = c.Format;
    options.StartPhase = c.StartPhase;
    options.Seconds = double(c.Frames) / 11025;
    const synth::Recording recording = synth::Synthesize(options);
    ASSERT_EQ(int64_t(recording.Samples.size()), c.Frames);
    ASSERT_EQ(WholeLines(recording), c.WholeLines);

    TDecodeChain chain(c.Decode);
    DecodeRecording(chain, recording);
    ASSERT_NE(chain.Decoder.RawPicture(), nullptr);
    // One row per whole line; the picture keeps an even count of them.
    EXPECT_EQ(chain.Decoder.Tracker().RowsEmitted(), c.WholeLines);
    const IplImage& raw = *chain.Decoder.RawPicture();
    EXPECT_EQ(raw.height, c.WholeLines - c.WholeLines % 2);
    const synth::LinePlacement placement = synth::MeasurePlacement(
        recording.Truth, chain.Decoder.RowStarts(), UsablePlacement(chain.Decoder, c.Frames));
    EXPECT_EQ(placement.InPlace, raw.height) << "first line " << placement.FirstLine;
    // The picture's rows for the stream's length (an even count) are the limit.
    const int nominal = RawPictureRows(11025, chain.Decoder.LinesPerSecond(), c.Frames);
    EXPECT_EQ(placement.ExpectedLines, std::min(c.WholeLines, nominal));

    // The last row holds what the same row of a longer recording of the
    // same lines holds: the recording's samples, not the silence after
    // them. Only the last samples, which lie beyond its line's end, may
    // differ.
    options.Seconds += 5;
    TDecodeChain longer(c.Decode);
    DecodeRecording(longer, synth::Synthesize(options));
    const IplImage& reference = *longer.Decoder.RawPicture();
    ASSERT_GT(reference.height, raw.height);
    const int last = raw.height - 1;
    // (Within rounding: the row's start follows the period, which the two
    // recordings give alike to a few nanosamples.)
    EXPECT_NEAR(chain.Decoder.RowStarts()[size_t(last)], longer.Decoder.RowStarts()[size_t(last)], 1e-6);
    const uint16_t* row = Row16(raw, last);
    const uint16_t* expected = Row16(reference, last);
    const int compared = raw.width - 20;
    const auto [low, high] = std::minmax_element(expected, expected + compared);
    int worst = 0;
    for (int x = 0; x < compared; ++x) worst = std::max(worst, std::abs(int(row[x]) - int(expected[x])));
    EXPECT_LE(worst, (*high - *low) / 100) << "of " << *high - *low;
  }
}

}  // namespace
