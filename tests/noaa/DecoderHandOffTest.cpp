#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "AptTestPicture.h"
#include "decoder/DecoderOptions.h"
#include "decoder/RawPictureDecoder.h"
#include "decoder/SignalVideoDecode.h"
#include "formats/StatisticsLog.h"
#include "picture/BMPExtImage.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace noaatest;

struct TProducts {
  TExtBitmap Main, ChannelA, ChannelB, FalseColour, Temperature;
  TStatisticsLines Log;
  bool RawKept = false;
};

TProducts Build(const IplImage& raw, bool largeImage, bool finishOnRaw) {
  TRawPictureDecoder decoder;
  decoder.SetDecodeParameters(dpNOAAapt);
  decoder.SetRawPicture(CloneImage(raw));
  decoder.SetFinishOnRawPicture(finishOnRaw);
  TDecoderOptions options;
  options.LargeImage = largeImage;
  TProducts p;
  EXPECT_TRUE(decoder.BuildPictures(options, &p.Main, &p.ChannelA, &p.Log, nullptr, &p.Temperature,
                                    &p.FalseColour, &p.ChannelB));
  const IplImage* after = decoder.RawPicture();
  p.RawKept = after && after->width == raw.width && after->height == raw.height;
  for (int y = 0; p.RawKept && y < raw.height; ++y)
    p.RawKept = std::memcmp(Row16(*after, y), Row16(raw, y), size_t(raw.width) * 2) == 0;
  return p;
}

void ExpectSame(const TExtBitmap& a, const TExtBitmap& b, const char* name) {
  ASSERT_EQ(a.Width(), b.Width()) << name;
  ASSERT_EQ(a.Height(), b.Height()) << name;
  ASSERT_EQ(a.PixelFormat(), b.PixelFormat()) << name;
  for (int y = 0; y < a.Height(); ++y)
    ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.RowBytes())), 0) << name << " row " << y;
}

// A long raw picture waits in a scratch file while the NOAA products are
// made, and a main picture that consumes it goes first from a copy there;
// neither changes a product, a statistics line or its order, and where no
// scratch file can be made the pictures are made in memory as they are.
TEST(DecoderHandOff, ALongRawPictureGivesTheSameProductsThroughScratchFiles) {
  TAptScene scene;
  scene.Rows = 3200;  // 34 MiB of 5512 columns: long enough to be parked
  scene.Width = 5512;
  scene.MarkerLine = 37;
  scene.FrameLine = 20;
  const TIplImagePtr pass = BuildRawPicture(scene);
  ASSERT_GE(int64_t(pass->imageSize), int64_t(32) << 20);
  // Without a channel B sync both NOAA processing and the main picture's
  // finishing say so: the main picture's line comes after NOAA's whichever
  // picture is made first.
  const TIplImagePtr noSync = CreateGrey16(pass->width, pass->height, false);
  for (int y = 0; y < noSync->height; ++y) std::fill_n(Row16(*noSync, y), noSync->width, uint16_t(5000));

  testsupport::TempDir dir;
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved ? saved : "";
  for (const IplImage* raw : {pass.get(), noSync.get()}) {
    SCOPED_TRACE(raw == pass.get() ? "a pass" : "no sync");
    // (The large image's lines in bands: ParkedPictureTest.)
    ::setenv("TMPDIR", (dir / "missing").c_str(), 1);
    const TProducts inMemory = Build(*raw, false, true);
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    const TProducts parked = Build(*raw, false, false);
    const TProducts copied = Build(*raw, false, true);

    EXPECT_EQ(inMemory.ChannelA.Empty(), raw == noSync.get());
    ASSERT_FALSE(inMemory.Main.Empty());
    EXPECT_FALSE(inMemory.RawKept);
    EXPECT_TRUE(parked.RawKept);
    EXPECT_FALSE(copied.RawKept);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    for (const TProducts* p : {&parked, &copied}) {
      ExpectSame(p->Main, inMemory.Main, "main");
      ExpectSame(p->ChannelA, inMemory.ChannelA, "channel A");
      ExpectSame(p->ChannelB, inMemory.ChannelB, "channel B");
      ExpectSame(p->FalseColour, inMemory.FalseColour, "false colour");
      ExpectSame(p->Temperature, inMemory.Temperature, "temperature");
      EXPECT_EQ(p->Log.Lines(), inMemory.Log.Lines());
    }
  }
  saved ? ::setenv("TMPDIR", before.c_str(), 1) : ::unsetenv("TMPDIR");
}

}  // namespace
