// Clean synthesized recordings of every format through Signal_source ->
// AM_demod2 -> Video_decoder, and the main pictures finished from them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SynthCases.h"
#include "TestFinishing.h"
#include "formats/DecodeFormats.h"
#include "decoder/LevelCorrection.h"
#include "decoder/ReferenceLevels.h"
#include "noaa/SignalNOAAapt.h"

namespace {

using namespace decodertest;

constexpr double Seconds = 120;

// The rows a stream gives: one per line from the first sync (line 0 of a
// recording that starts on a line start) that ends inside the recording,
// at most the rows its length gives, an even count.
int ExpectedRows(const synth::Truth& truth, const TSatelliteVideoDecoder& decoder, int64_t frames,
                 int firstLine) {
  int lines = 0;
  for (size_t k = size_t(firstLine); k < truth.Lines.size(); ++k)
    if (truth.Lines[k].Start + truth.SamplesPerLine <= double(frames)) ++lines;
  const int32_t nominal = RawPictureRows(decoder.RXSampleRate(), decoder.LinesPerSecond(), frames);
  const int rows = std::min(lines, nominal);
  return rows - rows % 2;
}

TEST(EndToEnd, EveryFormatDecodesCleanIntoRowsOpeningOnTheirSync) {
  for (const TFormatCase& format : FormatCases()) {
    SCOPED_TRACE(format.Name);
    const synth::Recording recording = Synthesize(format.SynthFormat, Seconds);
    TDecodeChain chain(format.Format);
    DecodeRecording(chain, recording);
    const IplImage* raw = chain.Decoder.RawPicture();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->width, chain.Decoder.SamplesPerLine());
    EXPECT_EQ(raw->height,
              ExpectedRows(recording.Truth, chain.Decoder, int64_t(recording.Samples.size()), 0));
    ExpectRowsOpenOnSync(*raw, format.Pattern(), format.LagRange(), format.SyncTolerance(), 0.7, 1,
                         format.RowOpening());
  }
}

TEST(EndToEnd, TapeInputThroughTheSynchronousDetector) {
  // The synchronous detector's blocks carry the count trailer; the decoder
  // runs at 9600 Hz, four samples per 2400 Hz carrier cycle.
  for (const TFormatCase& format : FormatCases()) {
    SCOPED_TRACE(format.Name);
    const synth::Recording recording = Synthesize(format.SynthFormat, 60);
    TDecodeChain chain(format.Format);
    chain.UseTapeInput();
    ASSERT_EQ(chain.Decoder.RXSampleRate(), 9600);
    DecodeRecording(chain, recording);
    const IplImage* raw = chain.Decoder.RawPicture();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->width, chain.Decoder.SamplesPerLine());
    EXPECT_GE(raw->height, 60 * chain.Decoder.LinesPerSecond() - 4);
    ExpectRowsOpenOnSync(*raw, format.Pattern(9600), format.LagRange(9600),
                         format.SyncTolerance(), 0.7, 1, format.RowOpening(9600));
  }
}

TEST(EndToEnd, NoaaRecordingStartingMidLine) {
  synth::Options options;
  options.Format = synth::Format::Noaa;
  options.Seconds = 40;
  options.StartPhase = 0.37;  // line 0 began before the recording
  const synth::Recording recording = synth::Synthesize(options);
  TDecodeChain chain(dpNOAAapt);
  DecodeRecording(chain, recording);
  const IplImage* raw = chain.Decoder.RawPicture();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->height,
            ExpectedRows(recording.Truth, chain.Decoder, int64_t(recording.Samples.size()), 1));
  ExpectRowsOpenOnSync(*raw, SyncPattern(7, 1040, 11025), 15, 1, 0.7);
}

TEST(EndToEnd, TrueRateSetAsReceiverRateKeepsTenMinutesStraight) {
  // A recorder that really sampled at 11020 Hz: lines of 5510 samples.
  const synth::Recording recording = Synthesize(synth::Format::Noaa, 600, 11020);
  TDecodeChain chain(dpNOAAapt, 11020);
  DecodeRecording(chain, recording);
  const IplImage* raw = chain.Decoder.RawPicture();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->width, 5510);
  EXPECT_EQ(raw->height,
            ExpectedRows(recording.Truth, chain.Decoder, int64_t(recording.Samples.size()), 0));
  EXPECT_EQ(raw->height, 1200);
  ExpectRowsOpenOnSync(*raw, SyncPattern(7, 1040, 11025), 15, 1, 0.7);
}

// Channel B's sync: 4 black words, then 7 pulses of 3 white and 2 black words.
std::vector<double> SyncBPattern() {
  std::vector<double> pattern;
  for (int i = 0; i < 39 * 11025 / 4160; ++i) {
    const int word = i * 4160 / 11025;
    pattern.push_back(word < 4 ? -1.0 : ((word - 4) % 5 < 3 ? 1.0 : -1.0));
  }
  return pattern;
}

TEST(EndToEnd, NominalRateOnASlowRecorderSlantsAsTheWatchAllows) {
  // The specified line assembly. At 11025 Hz a line is 5512 samples and the watch window 3: a line ends
  // between 5512 - 3 + 1 + 2 and 5512 - 3 + 1 + 5 samples after the last,
  // while the recording's lines are 5510 long. Each row therefore begins 2
  // to 5 samples later in its line than the row before, and the picture
  // slants left by that much per row.
  const synth::Recording recording = Synthesize(synth::Format::Noaa, 600, 11020);
  TDecodeChain chain(dpNOAAapt, 11025);
  chain.UseSpecifiedDecoding(true);
  DecodeRecording(chain, recording);
  const IplImage* raw = chain.Decoder.RawPicture();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->width, 5512);

  // While the main peak falls behind the watch, a line ends at the watch's
  // second position: rows 1 and 2 start exactly 2 samples later.
  const auto syncA = SyncPattern(7, 1040, 11025);
  EXPECT_EQ(LocateSync(Row16(*raw, 0), raw->width, syncA, -15, 15).Offset, -2);
  EXPECT_EQ(LocateSync(Row16(*raw, 1), raw->width, syncA, -15, 15).Offset, -4);

  // Follow channel B's sync from the middle of the first row towards the
  // rows' start.
  const auto syncB = SyncBPattern();
  TSyncFit where = {0, -1};
  for (int at = 2600; at < 2900; ++at) {
    const TSyncFit fit = LocateSync(Row16(*raw, 0) + at, raw->width - at, syncB, 0, 0, 0);
    if (fit.Score > where.Score) where = {at, fit.Score};
  }
  ASSERT_GT(where.Score, 0.8);
  int rows = 0;
  int position = where.Offset;
  for (int r = 1; r < raw->height && position > 20; ++r, ++rows) {
    const int from = position - 8;
    const TSyncFit fit = LocateSync(Row16(*raw, r) + from, raw->width - from, syncB, 0, 8, 0);
    const int next = from + fit.Offset;
    ASSERT_GE(position - next, 2) << "row " << r;
    ASSERT_LE(position - next, 5) << "row " << r;
    position = next;
  }
  // Between 2 and 5 samples a row: the sync crosses the middle half of the
  // line in 540 to 1370 rows, and did so within the 1198 rows.
  EXPECT_GT(rows, 540);
  EXPECT_LT(rows, 1198);
}

// ---------------------------------------------------------------------------
// The finished main picture

// The layout segment whose description begins with `what` (NOAA's begin
// with their word numbers: "words 39..85: space A ..."), the occurrence-th.
const synth::Segment* FindSegment(const synth::Truth& truth, const std::string& what,
                                  int occurrence = 0) {
  for (const auto& s : truth.Layout) {
    const bool named = s.What.rfind(what, 0) == 0 || s.What.find(": " + what) != std::string::npos;
    if (named && occurrence-- == 0) return &s;
  }
  return nullptr;
}

// A stretch of raw columns [from, from + count) lies inside a segment of
// the line, given where the row starts in the line, within 0.3 ms (the
// detector's smearing of the segment's edges).
void ExpectInside(int from, int count, double rowStart, const synth::Segment* segment,
                  const char* name) {
  ASSERT_NE(segment, nullptr) << name;
  const double begin = (from + rowStart) / 11025.0, end = (from + count + rowStart) / 11025.0;
  EXPECT_GE(begin, segment->Begin - 0.0003) << name << " in " << segment->What;
  EXPECT_LE(end, segment->End + 0.0003) << name << " in " << segment->What;
}

// Where the references of the searched formats landed, against the layout.
void ExpectReferencesOnTheLayout(const TFormatCase& format, const TSatelliteVideoDecoder& decoder,
                                 const synth::Truth& truth, double rowStart) {
  const IplImage& raw = *decoder.RawPicture();
  const float* avg = decoder.AverageLine().data();
  const TAverageLineMeasures m = MeasureAverageLine(avg, raw.width, format.Format, 11025,
                                                    decoder.SyncCycles(), decoder.SyncFrequency());
  TReferenceStretches ref = LocateReferences(raw, avg, m, format.Format, 11025, nullptr);
  switch (format.Format) {
    case dpMeteor:
      ref.H = AdvanceWhiteStretch(ref.H, ref.L, avg, raw.width, m.SyncLevel);
      ExpectInside(ref.H, ref.L, rowStart, FindSegment(truth, "wedge"), "white");
      ExpectInside(ref.J, ref.M - ref.J - 1, rowStart, FindSegment(truth, "black"), "black");
      break;
    case dpResurs:
      ref.H = AdvanceWhiteStretch(ref.H, ref.L, avg, raw.width, m.SyncLevel);
      ExpectInside(ref.H, ref.L, rowStart, FindSegment(truth, "white"), "white");
      ExpectInside(ref.J, ref.M - ref.J - 1, rowStart, FindSegment(truth, "black", 1), "black");
      break;
    case dpOkean:
      ExpectInside(ref.H, ref.L, rowStart, FindSegment(truth, "piano key"), "key");
      break;
    case dpNOAAapt: {
      ExpectInside(ref.H, ref.L, rowStart, FindSegment(truth, "telemetry A"), "telemetry");
      // Dark from the burst's last black half cycle (4 + 6.5 x 4 words into
      // the line) through the 7 black words to the end of space A.
      const synth::Segment* space = FindSegment(truth, "space A");
      ASSERT_NE(space, nullptr);
      const synth::Segment dark{(4 + 6.5 * 4) / 4160, space->End, "dark after the burst"};
      ExpectInside(ref.J, ref.M - ref.J - 1, rowStart, &dark, "black");
      break;
    }
    case dpSich:
      ExpectInside(ref.H, ref.L, rowStart, FindSegment(truth, "white"), "pulse");
      ExpectInside(ref.J, ref.M - ref.J + 1, rowStart, FindSegment(truth, "black"), "black");
      break;
    default: break;  // fixed fractions of the line
  }
}

struct TLevels {
  double White;  // 8-bit level of the scene's white with gamma 1 and AutoBlack
  double Black;
};

// Where the gain puts the scene's white and black. The carrier's black is a
// tenth of its white (modulation depth 0.9), which AutoBlack subtracts as P.
TLevels ExpectedLevels(TDecodeParameters format) {
  const double scale = 255.0 / 16383;
  switch (format) {
    // The white bar is the white reference, which maps to 64 x 159.
    case dpResurs: return {scale * 64 * 159, 0};
    // The reference stretch covers the wedge's first seven steps, 7/8 down to
    // 1/8 of full modulation, a mean of 4/8 that maps to 64 x 150: full
    // modulation would be 64 x 300, and clips.
    case dpMeteor: return {255, 0};
    // P = N / 20 leaves half of the carrier's black: 0.05 / 0.95 of white.
    case dpWEFAX: return {255, 255 * 0.05 / 0.95};
    default: return {255, 0};  // N maps to 16384 or 16320, P is the black
  }
}

TEST(EndToEnd, MainPicturesMatchTheSceneForEveryFormat) {
  for (const TFormatCase& format : FormatCases()) {
    SCOPED_TRACE(format.Name);
    const synth::Recording recording = Synthesize(format.SynthFormat, Seconds);
    TDecodeChain chain(format.Format);
    chain.Decoder.SetImageWidth(format.ImageWidth);
    DecodeRecording(chain, recording);
    ASSERT_NE(chain.Decoder.RawPicture(), nullptr);
    const int rows = chain.Decoder.RawPicture()->height;
    const int rawWidth = chain.Decoder.RawPicture()->width;

    // The sizes with the defaults ("Large image").
    TDecoderOptions finishing = TestFinishing();
    TExtBitmap large;
    ASSERT_TRUE(chain.Decoder.BuildPictures(finishing, &large, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr));
    const bool noaa = format.Format == dpNOAAapt;
    EXPECT_EQ(large.Width(), noaa ? 2080 : format.ImageWidth * 3 / 2);
    EXPECT_EQ(large.Height(), noaa ? rows : rows * 3 / 2);

    // The content, at full height and linear levels.
    finishing.LargeImage = false;
    finishing.Gamma = 1.0f;
    finishing.AutoBlack = true;
    TStatisticsLines log;
    TExtBitmap main;
    ASSERT_TRUE(chain.Decoder.BuildPictures(finishing, &main, nullptr, &log, nullptr, nullptr,
                                            nullptr, nullptr));
    EXPECT_EQ(main.Width(), format.ImageWidth);
    EXPECT_EQ(main.Height(), rows);
    for (const auto& line : log.Lines()) ADD_FAILURE() << "logged: " << line;

    // Rows start half a sample after the sync's start (Okean: up to three
    // sync cycles early, see SyncTolerance).
    const double nominal = format.SyncStart() + 0.5;
    const TSceneFit fit = FitScene(main, recording.Truth, format, rawWidth, 0,
                                   nominal - format.SyncTolerance() - 1, nominal + 1.5);
    EXPECT_GT(fit.Correlation, 0.98);
    EXPECT_NEAR(fit.RowStart, nominal, format.SyncTolerance() + 1);
    ExpectReferencesOnTheLayout(format, chain.Decoder, recording.Truth, fit.RowStart);

    std::vector<double> shown, sent;
    ScenePairs(main, recording.Truth, format, rawWidth, 0, fit.RowStart, shown, sent);
    double white = 0, black = 0;
    int whites = 0, blacks = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (sent[i] >= 250) white += shown[i], ++whites;
      if (sent[i] <= 5) black += shown[i], ++blacks;
    }
    ASSERT_GT(whites, 100);
    ASSERT_GT(blacks, 100);
    const TLevels levels = ExpectedLevels(format.Format);
    EXPECT_NEAR(white / whites, levels.White, 4.0);
    EXPECT_NEAR(black / blacks, levels.Black, 2.0);
  }
}

TEST(EndToEnd, NoaaPassIsHandedToNoaaProcessingAndKeepsItsMainPicture) {
  const synth::Recording recording = Synthesize(synth::Format::Noaa, Seconds);
  TDecodeChain chain(dpNOAAapt);
  DecodeRecording(chain, recording);
  ASSERT_NE(chain.Decoder.RawPicture(), nullptr);
  const int rows = chain.Decoder.RawPicture()->height;
  TExtBitmap main, channelA, channelB, falseColour, temperatures;
  TGreyTemperatures grey{};
  TStatisticsLines log;
  ASSERT_TRUE(chain.Decoder.BuildPictures(TestFinishing(), &main, &channelA, &log, &grey,
                                          &temperatures, &falseColour, &channelB));
  EXPECT_EQ(main.Width(), 2080);
  EXPECT_EQ(main.Height(), rows);
  EXPECT_FALSE(channelA.Empty());
  EXPECT_FALSE(channelB.Empty());
  EXPECT_FALSE(falseColour.Empty());
  EXPECT_EQ(chain.Decoder.RecordCount(), rows);
  EXPECT_NE(chain.Decoder.Records(), nullptr);
}

TEST(EndToEnd, NoaaProcessingDeclinesShortPicturesButTheMainPictureIsBuilt) {
  // 60 s give 118 rows, under the 192 that NOAA processing needs.
  const synth::Recording recording = Synthesize(synth::Format::Noaa, 60);
  TDecodeChain chain(dpNOAAapt);
  DecodeRecording(chain, recording);
  ASSERT_NE(chain.Decoder.RawPicture(), nullptr);
  ASSERT_LT(chain.Decoder.RawPicture()->height, 192);
  TExtBitmap main, channelA, channelB;
  channelA.SetSize(5, 5);  // a previous run's pictures
  channelB.SetSize(5, 5);
  ASSERT_TRUE(chain.Decoder.BuildPictures(TestFinishing(), &main, &channelA, nullptr, nullptr,
                                          nullptr, nullptr, &channelB));
  EXPECT_EQ(main.Height(), chain.Decoder.RawPicture()->height);
  EXPECT_TRUE(channelA.Empty());  // NOAA processing ran, and refused
  EXPECT_TRUE(channelB.Empty());
  EXPECT_EQ(chain.Decoder.RecordCount(), 0);
}

TEST(EndToEnd, MeteosatHeaderReadsBackTheSynthesizedCharacters) {
  // 800 rows need 200 s at four lines a second.
  const synth::Recording recording = Synthesize(synth::Format::Meteosat, 205);
  ASSERT_EQ(recording.Truth.MeteosatHeaderLine, 0);
  TDecodeChain chain(dpMeteosat);
  DecodeRecording(chain, recording);
  ASSERT_NE(chain.Decoder.RawPicture(), nullptr);
  ASSERT_GE(chain.Decoder.RawPicture()->height, 800);
  TStatisticsLines log;
  chain.Decoder.BuildPictures(TestFinishing(), nullptr, nullptr, &log, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "Meteosat header: " + recording.Truth.MeteosatHeader);
  EXPECT_EQ(recording.Truth.MeteosatHeader.size(), 50u);
}

}  // namespace

namespace {

// A run that ends with its results finishes the main picture on the raw
// picture itself: the same picture as from a copy, and no raw picture after.
TEST(DecoderEndToEnd, FinishingOnTheRawPictureGivesTheSamePicture) {
  const synth::Recording recording = decodertest::Synthesize(synth::Format::Noaa, 60);
  decodertest::TDecodeChain chain(dpNOAAapt);
  decodertest::DecodeRecording(chain, recording);
  ASSERT_NE(chain.Decoder.RawPicture(), nullptr);
  TExtBitmap fromCopy, fromRaw;
  ASSERT_TRUE(chain.Decoder.BuildPictures(TestFinishing(), &fromCopy, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr));
  ASSERT_NE(chain.Decoder.RawPicture(), nullptr) << "a copy leaves the raw picture";
  chain.Decoder.SetFinishOnRawPicture(true);
  ASSERT_TRUE(chain.Decoder.BuildPictures(TestFinishing(), &fromRaw, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr));
  EXPECT_EQ(chain.Decoder.RawPicture(), nullptr);
  ASSERT_EQ(fromRaw.Width(), fromCopy.Width());
  ASSERT_EQ(fromRaw.Height(), fromCopy.Height());
  for (int row = 0; row < fromRaw.Height(); ++row)
    ASSERT_EQ(std::memcmp(fromRaw.ScanLine(row), fromCopy.ScanLine(row), size_t(fromRaw.Width())), 0)
        << "row " << row;
}

}  // namespace
