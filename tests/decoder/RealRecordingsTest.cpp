#include <gtest/gtest.h>

#include "DecodeChain.h"
#include "support/TestPaths.h"

namespace {

using namespace decodertest;

// NOAA sync A: seven cycles of 1040 Hz; one cycle is 10.6 samples.
const std::vector<double> SyncA = SyncPattern(7, 1040, 11025);
constexpr int SyncALags = 15;

TEST(RealRecordings, StrongNoaaPassesDecodeIntoRowsOpeningOnSyncA) {
  SKIP_WITHOUT_RECORDINGS();
  const struct {
    const char* file;
    bool specified;
    int rows;
    int rowTolerance;
  } cases[] = {
      // 10 s hold about 19 lines; the first sync is found in the first
      // line, the last line has no sync after it, and the count is even.
      {"noaa19-2016-strong-10s.wav", true, 16, 1},
      // At each join of the looped file the carrier's phase jumps: the sync
      // of that line is found two samples early, and the watch brings the
      // next lines back within a sample.
      {"noaa19-2016-strong-looped-30s.wav", true, 56, 2},
      // The tracking also gives the line before the first sync it trusts
      // and the last line, whose end needs no next sync.
      {"noaa19-2016-strong-10s.wav", false, 18, 1},
      // At a join the tracking follows the step after three lines, the two
      // rows before it lying two samples off.
      {"noaa19-2016-strong-looped-30s.wav", false, 58, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.specified ? " as specified" : " tracked"));
    TDecodeChain chain(dpNOAAapt);
    chain.UseSpecifiedDecoding(c.specified);
    chain.PlayFile(testsupport::Recording(c.file).string());
    const IplImage* raw = chain.Decoder.RawPicture();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->width, 5512);
    EXPECT_EQ(raw->height, c.rows);
    ExpectRowsOpenOnSync(*raw, SyncA, SyncALags, 1, 0.6, c.rowTolerance,
                         c.specified ? SpecifiedRowOpening : TrackedRowOpening);
  }
}

TEST(RealRecordings, WeakAcquisitionFindsNoFirstSyncAsSpecified) {
  SKIP_WITHOUT_RECORDINGS();
  // The faint carrier's sync correlates at about 0.58 at best, under the 0.6
  // that accepts a first sync, so the specified search finds none and
  // builds nothing.
  TDecodeChain chain(dpNOAAapt);
  chain.UseSpecifiedDecoding(true);
  chain.PlayFile(testsupport::Recording("noaa-2017-aos-weak-15s.wav").string());
  EXPECT_EQ(chain.Decoder.RawPicture(), nullptr);
  EXPECT_EQ(chain.Decoder.LineCount(), 0);
}

TEST(RealRecordings, WeakAcquisitionIsTrackedFromItsFaintSync) {
  SKIP_WITHOUT_RECORDINGS();
  // The tracking's fold finds the faint sync over a few lines. Single rows
  // are too noisy to place, but if the carrier's rows (from about 4.5 s)
  // lie in place their mean opens on sync A.
  TDecodeChain chain(dpNOAAapt);
  chain.PlayFile(testsupport::Recording("noaa-2017-aos-weak-15s.wav").string());
  const IplImage* raw = chain.Decoder.RawPicture();
  ASSERT_NE(raw, nullptr);
  ASSERT_GE(raw->height, 26);
  // Rows from the carrier's start on: row k starts at 0.43 + k / 2 s.
  const int first = 10;
  TIplImagePtr carrier = CreateGrey16(raw->width, raw->height - first, false);
  for (int r = first; r < raw->height; ++r)
    std::copy(Row16(*raw, r), Row16(*raw, r) + raw->width, Row16(*carrier, r - first));
  const std::vector<uint16_t> mean = MeanRowStart(*carrier, int(SyncA.size()) + 2 * SyncALags + 15);
  const TSyncFit sync = LocateSync(mean.data(), int(mean.size()), SyncA, -SyncALags, SyncALags);
  EXPECT_LE(std::abs(sync.Offset + 2), 1) << "sync of the mean row at " << sync.Offset;
  EXPECT_GT(sync.Score, 0.5);
}

TEST(RealRecordings, NoiseWithoutAptDecodesNothing) {
  SKIP_WITHOUT_RECORDINGS();
  TDecodeChain chain(dpNOAAapt);
  chain.PlayFile(testsupport::Recording("nosignal-2025-137mhz-141s.wav").string());
  EXPECT_EQ(chain.Decoder.RawPicture(), nullptr);
  EXPECT_EQ(chain.Decoder.LineCount(), 0);
}

}  // namespace
