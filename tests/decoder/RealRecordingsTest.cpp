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
    int rows;
    int rowTolerance;
  } cases[] = {
      // 10 s hold about 19 lines; the first sync is found in the first
      // line, the last line has no sync after it, and the count is even.
      {"noaa19-2016-strong-10s.wav", 16, 1},
      // At each join of the looped file the carrier's phase jumps: the sync
      // of that line is found two samples early, and the watch brings the
      // next lines back within a sample.
      {"noaa19-2016-strong-looped-30s.wav", 56, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TDecodeChain chain(dpNOAAapt);
    chain.PlayFile(testsupport::Recording(c.file).string());
    const IplImage* raw = chain.Decoder.RawPicture();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->width, 5512);
    EXPECT_EQ(raw->height, c.rows);
    ExpectRowsOpenOnSync(*raw, SyncA, SyncALags, 1, 0.6, c.rowTolerance);
  }
}

TEST(RealRecordings, WeakAcquisitionFindsNoFirstSync) {
  SKIP_WITHOUT_RECORDINGS();
  // The faint carrier's sync correlates at about 0.58 at best, under the 0.6
  // that accepts a first sync, so the decoder finds none and builds nothing.
  // A decoder that takes up a sync this faint should instead show its rows
  // opening on sync A (ExpectRowsOpenOnSync at 0.5).
  TDecodeChain chain(dpNOAAapt);
  chain.PlayFile(testsupport::Recording("noaa-2017-aos-weak-15s.wav").string());
  EXPECT_EQ(chain.Decoder.RawPicture(), nullptr);
  EXPECT_EQ(chain.Decoder.LineCount(), 0);
}

TEST(RealRecordings, NoiseWithoutAptDecodesNothing) {
  SKIP_WITHOUT_RECORDINGS();
  TDecodeChain chain(dpNOAAapt);
  chain.PlayFile(testsupport::Recording("nosignal-2025-137mhz-141s.wav").string());
  EXPECT_EQ(chain.Decoder.RawPicture(), nullptr);
  EXPECT_EQ(chain.Decoder.LineCount(), 0);
}

}  // namespace
