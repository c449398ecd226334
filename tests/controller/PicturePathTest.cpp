// The picture path: a saved NOAA main picture opened again is post-processed
// as if just decoded; bad picture files are refused with a message.

#include <gtest/gtest.h>

#include <fstream>

#include "ControllerFixture.h"
#include "support/WaveFileBuilder.h"
#include "controller/OutputNames.h"
#include "decoder/SignalVideoDecode.h"
#include "picture/BMPExtImage.h"

using namespace testsupport;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SamePixels(const TExtBitmap& a, const TExtBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.RowBytes(), b.ScanLine(y))) return false;
  return true;
}

// 130 s whose channel A switches from the visible to the 3.7 um sensor on
// line 140: the channel identification has something to find.
std::filesystem::path SwitchingPass() {
  return SharedRecording("switching.130s.wav", [] {
    synth::Options options;
    options.Format = synth::Format::Noaa;
    options.Seconds = 130;
    options.ChannelA = synth::ChannelAContent::VisibleThenInfrared;
    options.SwitchLine = 140;
    return synth::Synthesize(options);
  });
}

// The lines of the channel identification ("NOAA: Chan A is ...", "NOAA:
// Channel switch line: ...").
std::vector<std::string> Identification(const std::vector<std::string>& statistics) {
  std::vector<std::string> lines;
  for (const std::string& line : statistics)
    if (line.rfind("NOAA: Chan", 0) == 0) lines.push_back(line);
  return lines;
}

struct TDifference {
  int max = 0;
  double mean = 0;
};

constexpr int SyncAWords = 39;

// Over rows first .. last - 1 and bytes from firstByte on of two pictures
// of one size.
TDifference Compare(const TExtBitmap& a, const TExtBitmap& b, int first = 0, int last = -1,
                    int firstByte = 0) {
  if (last < 0) last = a.Height();
  TDifference d;
  double sum = 0;
  const int bytes = a.RowBytes();
  for (int y = first; y < last; ++y)
    for (int x = firstByte; x < bytes; ++x) {
      const int diff = std::abs(int(a.ScanLine(y)[x]) - int(b.ScanLine(y)[x]));
      d.max = std::max(d.max, diff);
      sum += diff;
    }
  d.mean = sum / (double(std::max(1, bytes - firstByte)) * std::max(1, last - first));
  return d;
}

// A decoded pass, its saved main picture in each format, and its results.
struct TDecodedPass {
  TControllerFixture fixture;
  std::filesystem::path out;
  std::vector<std::string> identification;

  // Each decode saves the main picture in one of the formats.
  explicit TDecodedPass(const std::vector<std::string>& options = {"2B", "S"},
                        const std::vector<int32_t>& formats = {ofBMP}) {
    out = fixture.dir / "out";
    std::filesystem::create_directories(out);
    for (int32_t format : formats) {
      fixture.controller->Commands().SetOutputFormat(format);
      std::vector<std::string> args = {SwitchingPass().string(), (out / "pass.").string()};
      args.insert(args.end(), options.begin(), options.end());
      std::filesystem::remove(out / ("pass" + ExtensionForOutputFormat(format)));
      EXPECT_EQ(RunArguments(*fixture.controller, args), 0);
    }
    identification = Identification(fixture.frontEnd.statistics);
  }
  TProcessingController& c() { return *fixture.controller; }
  std::string Saved(const char* extension) const { return (out / "pass").string() + extension; }
};

// A fresh controller that reprocesses a picture file in batch mode.
struct TReopened {
  TControllerFixture fixture;
  std::filesystem::path out;
  int exitCode = -1;

  TReopened(const std::string& file, const std::vector<std::string>& options = {"2B", "S"},
            const std::function<void(TProcessingController&)>& prepare = {}) {
    out = fixture.dir / "out";
    std::filesystem::create_directories(out);
    if (prepare) prepare(*fixture.controller);
    std::vector<std::string> args = {file, (out / "again.").string()};
    args.insert(args.end(), options.begin(), options.end());
    exitCode = RunArguments(*fixture.controller, args);
  }
  TProcessingController& c() { return *fixture.controller; }
};

}  // namespace

TEST(PicturePath, ASavedMainPictureReopenedGivesTheSameChannels) {
  // A linear main picture (gamma 1, no sharpening) is the fairest input:
  // the reprocessing applies both again.
  TDecodedPass decoded({"2B", "S", "G1", "C0"}, {ofBMP, ofJPEG, ofPNG});
  ASSERT_EQ(decoded.identification.size(), 2u);
  EXPECT_EQ(decoded.identification[0], "NOAA: Chan A is sensor 2 then sensor 3");
  const int switchRow = decoded.c().Pictures().ChannelA.Height() / 2;  // well after line 140's row
  for (const char* extension : {".png", ".bmp", ".jpg"}) {
    TReopened again(decoded.Saved(extension), {"2B", "S", "G1", "C0"});
    ASSERT_EQ(again.exitCode, 0) << extension;
    EXPECT_EQ(FileNamesIn(again.out),
              (std::vector<std::string>{"again-a.bmp", "again-b.bmp", "again-c.bmp"}))
        << "the main picture is the source itself";
    EXPECT_EQ(Identification(again.fixture.frontEnd.statistics), decoded.identification)
        << extension;
    EXPECT_FALSE(again.c().Pictures().Temperature.Empty()) << extension;
    EXPECT_EQ(again.c().Report().Warnings, std::vector<std::string>{}) << extension;
    if (std::string(extension) == ".jpg") continue;

    // Lossless files: the thermal channel within 8-bit rounding of the
    // saved levels; the visible part of channel A is stretched from its
    // dark space view, whose noise the main picture clips at black, so it
    // comes out a few levels darker.
    const TDifference b = Compare(decoded.c().Pictures().ChannelB, again.c().Pictures().ChannelB);
    EXPECT_LE(b.max, 3) << extension;
    EXPECT_LT(b.mean, 0.5) << extension;
    const TExtBitmap& a0 = decoded.c().Pictures().ChannelA;
    const TExtBitmap& a1 = again.c().Pictures().ChannelA;
    // The 3.7 um part is stretched over a narrower range of levels: one
    // level of the saved picture spans about two of the channel's. Sync A
    // (the first 39 words) is left out: its white words overshoot full
    // scale in the video band's sharp picture, and the saved picture clips
    // them (242 in the channel, 233 again).
    const TDifference infrared = Compare(a0, a1, switchRow, -1, SyncAWords);
    EXPECT_LE(infrared.max, 6) << extension;
    const TDifference visible = Compare(a0, a1, 0, switchRow, SyncAWords);
    EXPECT_LE(visible.max, 16) << extension;
    EXPECT_LT(visible.mean, 6.5) << extension;
    const TDifference colour =
        Compare(decoded.c().Pictures().FalseColour, again.c().Pictures().FalseColour);
    EXPECT_LE(colour.max, 32) << extension;
    EXPECT_LT(colour.mean, 3.5) << extension;
  }
}

TEST(PicturePath, AQuorumLayoutPictureIsRearrangedAndReprocessedAsNoaa) {
  TDecodedPass decoded;
  const TExtBitmap& main = decoded.c().Pictures().Main;
  // The Quorum layout: half a turn, then each row rotated right by the
  // amount ConvertQuorumPicture rotates it left.
  TExtBitmap quorum = main;
  quorum.Rotate180();
  const int w = quorum.Width(), shift = w * 36 / 2080 + w / 2;
  for (int y = 0; y < quorum.Height(); ++y) {
    uint8_t* row = quorum.ScanLine(y);
    std::rotate(row, row + (w - shift), row + w);
  }
  const auto file = decoded.fixture.dir / "quorum.bmp";
  quorum.SaveToFile(file.string());

  TReopened plain(file.string());
  EXPECT_NE(Identification(plain.fixture.frontEnd.statistics), decoded.identification)
      << "read as it stands, the Quorum layout is no NOAA picture of this system";

  TReopened again(file.string(), {"2B", "S"},
                  [](TProcessingController& c) { c.Commands().SetSensorModel(2, true); });
  ASSERT_EQ(again.exitCode, 0);
  EXPECT_TRUE(again.c().Source().IsNoaa);
  EXPECT_TRUE(SamePixels(again.c().Pictures().Main, main));
  EXPECT_EQ(Identification(again.fixture.frontEnd.statistics), decoded.identification);
  EXPECT_FALSE(again.c().Pictures().FalseColour.Empty());
}

TEST(PicturePath, AnOddLastRowIsDroppedAndTheRunReportsItsSizes) {
  TDecodedPass decoded;
  TExtBitmap odd = decoded.c().Pictures().Main;
  ASSERT_EQ(odd.Height() % 2, 0);
  odd.SetHeight(odd.Height() - 1);
  const int rows = odd.Height() - 1;
  const auto file = decoded.fixture.dir / "pass0612.bmp";
  odd.SaveToFile(file.string());

  TControllerFixture f;
  f.UseOutputFolder();
  auto& c = *f.controller;
  ASSERT_TRUE(c.OpenSource(file.string()));
  EXPECT_EQ(c.Pictures().Main.Height(), rows);
  EXPECT_EQ(c.DecodeRun().Decoder().RawPicture()->height, rows);
  EXPECT_TRUE(c.Source().PictureSource);
  EXPECT_EQ(c.Source().Stem, "pass0612");
  EXPECT_EQ(c.Source().Caption, "pass0612 - NOAA 14 - Quillmoor's weather satellite decoder");
  EXPECT_EQ(f.frontEnd.calls.front(), "RunStarted(picture)");
  EXPECT_EQ(f.frontEnd.calls.back(), "RunEnded");

  const std::vector<std::string>& s = f.frontEnd.statistics;
  const std::string dropped = "Main bitmap has an odd number of rows (" +
                              std::to_string(rows + 1) + "): the last one is dropped.";
  EXPECT_EQ(std::count(s.begin(), s.end(), dropped), 1);
  EXPECT_EQ(c.Report().Warnings, std::vector<std::string>{dropped});
  ASSERT_GE(s.size(), 5u);
  const std::vector<std::string> tail(s.end() - 5, s.end());
  const std::string w = std::to_string(c.Pictures().Main.Width());
  const std::string h = std::to_string(rows);
  EXPECT_EQ(tail[0], "Minute marker at line: " + std::to_string(c.DecodeRun().Decoder().MinuteMarkerLine()));
  EXPECT_EQ(tail[1], "Main bitmap: " + w + " (W) x  " + h + " (H)");
  EXPECT_EQ(tail[2].rfind("Channel A bitmap: ", 0), 0u);
  EXPECT_EQ(tail[4].rfind("Channel C bitmap: ", 0), 0u);

  // Saving never writes the source picture back.
  ASSERT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));
  EXPECT_TRUE(f.frontEnd.questions.empty());
}

TEST(PicturePath, ATwentyFourBitBitmapIsRefusedWithTheWarning) {
  TControllerFixture f;
  TExtBitmap colour;
  colour.SetSize(2080, 200);
  colour.SetPixelFormat(pf24bit);
  const auto file = f.dir / "colour.bmp";
  colour.SaveToFile(file.string());
  EXPECT_FALSE(f.controller->OpenSource(file.string()));
  EXPECT_EQ(f.frontEnd.messages,
            (std::vector<std::string>{": Warning: file " + file.string() +
                                      " is not an 8-bit greyscale file.  \rOrbitview cannot "
                                      "process this file further."}));
  EXPECT_TRUE(f.controller->Pictures().Main.Empty());
  EXPECT_TRUE(f.controller->Pictures().ChannelA.Empty());
  EXPECT_EQ(f.frontEnd.statistics.back(), "Channel C bitmap: 0 (W) x  0 (H)");
}

TEST(PicturePath, BadPictureFilesFailTheBatchRunWithAMessageAndWriteNothing) {
  TDecodedPass decoded({"2B", "S"}, {ofBMP, ofJPEG, ofPNG});
  const std::vector<uint8_t> png = ReadBytes(decoded.Saved(".png"));
  const std::vector<uint8_t> bmp = ReadBytes(decoded.Saved(".bmp"));
  const std::vector<uint8_t> jpg = ReadBytes(decoded.Saved(".jpg"));
  auto head = [](const std::vector<uint8_t>& bytes, size_t n) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
  };
  // An 8-bit BMP header that claims 60000 x 60000 pixels over a few bytes.
  std::vector<uint8_t> huge = head(bmp, 54 + 1024 + 64);
  for (int i = 0; i < 4; ++i) huge[18 + i] = huge[22 + i] = uint8_t(60000 >> (8 * i));
  TExtBitmap colour;
  colour.SetSize(2080, 200);
  colour.SetPixelFormat(pf24bit);

  struct TCase {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<TCase> cases = {
      {"truncated.png", head(png, png.size() / 2)},
      {"truncated.bmp", head(bmp, bmp.size() / 2)},
      {"truncated.jpg", head(jpg, 600)},
      {"colour.bmp", colour.SaveToMemory()},
      {"huge.bmp", huge},
      {"empty.png", {}},
      {"empty.bmp", {}},
      {"empty.jpg", {}},
      {"text.jpg", {'h', 'e', 'l', 'l', 'o'}},
      {"folder.png", {}},  // made a folder below
  };
  for (const TCase& c : cases) {
    TControllerFixture f;
    f.controller->Settings().NoaaSaveStats.SetValue(true);
    const auto file = f.dir / c.name;
    if (std::string(c.name) == "folder.png")
      std::filesystem::create_directories(file);
    else
      WriteBytes(file, c.bytes);
    const auto out = f.dir / "out";
    std::filesystem::create_directories(out);
    // A picture that cannot be read is an unreadable source, with the reason.
    EXPECT_EQ(RunArguments(*f.controller, {file.string(), (out / "x.").string()}),
              ecUnreadableSource)
        << c.name;
    EXPECT_EQ(f.controller->Report().Outcome, roUnreadableSource) << c.name;
    EXPECT_NE(f.controller->Report().Reason.find(file.string()), std::string::npos) << c.name;
    ASSERT_EQ(f.frontEnd.messages.size(), 1u) << c.name;
    EXPECT_NE(f.frontEnd.messages[0].find(file.string()), std::string::npos)
        << "the message names the file: " << f.frontEnd.messages[0];
    EXPECT_TRUE(FileNamesIn(out).empty()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(f.controller->PicturePath().NoaaStatisticsFile())) << c.name;
    EXPECT_TRUE(f.controller->Pictures().Main.Empty()) << c.name;
  }
}

// A 1-bit BMP of width x height, all white.
std::vector<uint8_t> OneBitBmp(int width, int height) {
  const uint32_t rowBytes = uint32_t((width + 31) / 32 * 4);
  const uint32_t offset = 14 + 40 + 8;
  std::vector<uint8_t> b(offset + rowBytes * uint32_t(height), 0xFF);
  auto put = [&b](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(value >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(6, 0, 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 1, 2);  // bits per pixel
  put(30, 0, 4);
  put(34, rowBytes * uint32_t(height), 4);
  put(38, 2835, 4);
  put(42, 2835, 4);
  put(46, 2, 4);
  put(50, 2, 4);
  put(54, 0, 4);           // black
  put(58, 0x00FFFFFF, 4);  // white
  return b;
}

// Pictures that are not NOAA pictures, or too short for the channel
// pictures: reprocessing them makes nothing, and the run says which and
// fails rather than report a success with no file.
TEST(PicturePath, APictureThatIsNotNoaaOrTooShortSaysSoAndFails) {
  TControllerFixture decoded;
  synth::Options meteor;
  meteor.Format = synth::Format::Meteor;
  meteor.Seconds = 150;
  const auto recording = decoded.dir / "meteor.wav";
  synth::WriteWave(recording, synth::Synthesize(meteor));
  const auto out = decoded.UseOutputFolder();
  ASSERT_EQ(RunArguments(*decoded.controller, {recording.string(), (out / "meteor.jpg").string()}), 0);
  // Main pictures the program wrote, cut to 150 rows: fewer than the 192
  // the channel pictures need.
  const auto cut = [&](TExtBitmap picture, const char* name) {
    picture.SetHeight(150);
    picture.SaveToFile((decoded.dir / name).string());
    return decoded.dir / name;
  };
  const auto shortMeteor = cut(decoded.controller->Pictures().Main, "short-meteor.bmp");
  const auto shortNoaa = cut(TDecodedPass().c().Pictures().Main, "short-noaa.bmp");
  const auto bmp = decoded.dir / "onebit.bmp";
  WriteBytes(bmp, OneBitBmp(2080, 200));

  const auto notNoaa = [](const std::filesystem::path& picture) {
    return picture.string() + " is not a NOAA picture: no channel B sync.";
  };
  const struct {
    std::filesystem::path picture;
    TRunOutcome outcome;
    std::string reason;
  } cases[] = {
      {out / "meteor.jpg", roNotNoaaPicture, notNoaa(out / "meteor.jpg")},
      {bmp, roNotNoaaPicture, notNoaa(bmp)},
      {shortMeteor, roNotNoaaPicture, notNoaa(shortMeteor)},
      {shortNoaa, roTooFewLines,
       "No channel pictures: " + shortNoaa.string() + " has 150 rows, at least 192 are needed."},
  };
  for (const auto& c : cases) {
    TControllerFixture f;
    const auto again = f.UseOutputFolder();
    EXPECT_EQ(RunArguments(*f.controller, {c.picture.string(), (again / "again.").string()}), 1)
        << c.picture;
    const TRunReport& report = f.controller->Report();
    EXPECT_EQ(report.Outcome, c.outcome) << c.picture;
    EXPECT_EQ(report.Reason, c.reason);
    EXPECT_EQ(f.frontEnd.messages, std::vector<std::string>{": " + report.Reason}) << c.picture;
    EXPECT_TRUE(report.Files.empty()) << c.picture;
    EXPECT_TRUE(FileNamesIn(again).empty()) << c.picture;
    // No hint at a sampling rate: a picture's lines are what they are.
    for (const std::string& line : f.frontEnd.statistics)
      EXPECT_EQ(line.find("sampling rate"), std::string::npos) << line;
  }
}

TEST(PicturePath, AMissingFileIsNamedAndChangesNothing) {
  TControllerFixture f;
  const std::string missing = (f.dir / "missing.png").string();
  EXPECT_FALSE(f.controller->OpenSource(missing));
  // The message alone: no run started, no statistics, no pictures touched.
  EXPECT_EQ(f.frontEnd.calls, std::vector<std::string>{"ShowMessage"});
  EXPECT_EQ(f.frontEnd.messages, std::vector<std::string>{": " + missing + " does not exist."});
}

TEST(NoaaStatisticsFile, WrittenOnlyWhenAPictureIsReprocessedWithTheSettingOn) {
  TDecodedPass decoded;
  EXPECT_FALSE(std::filesystem::exists(decoded.c().PicturePath().NoaaStatisticsFile()))
      << "a wave decode writes none";

  TControllerFixture f;
  auto& c = *f.controller;
  ASSERT_TRUE(c.OpenSource(decoded.Saved(".bmp")));
  EXPECT_FALSE(std::filesystem::exists(c.PicturePath().NoaaStatisticsFile())) << "the setting is off";

  c.Settings().NoaaSaveStats.SetValue(true);
  std::filesystem::create_directories(c.PicturePath().NoaaStatisticsFile().parent_path());
  WriteBytes(c.PicturePath().NoaaStatisticsFile(), {'o', 'l', 'd'});
  ASSERT_TRUE(c.OpenSource(decoded.Saved(".bmp")));
  EXPECT_EQ(c.PicturePath().NoaaStatisticsFile(), f.dir / "data" / "passtelem.dat");

  const std::vector<uint8_t> bytes = ReadBytes(c.PicturePath().NoaaStatisticsFile().string());
  std::string expected;
  for (int i = 0; i < c.DecodeRun().Decoder().RecordCount(); ++i) {
    const TNoaaLineStats& r = c.DecodeRun().Decoder().Records()[i];
    expected += std::to_string(r.SpaceAMean) + " " + std::to_string(r.SpaceAStdDev) + " " +
                std::to_string(r.SpaceBMean) + " " + std::to_string(r.SpaceBStdDev) + "\r\n";
  }
  EXPECT_EQ(c.DecodeRun().Decoder().RecordCount(), c.Pictures().Main.Height());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_TRUE(f.frontEnd.messages.empty());
  // The run report lists it among the files written.
  ASSERT_EQ(c.Report().Files.size(), 1u);
  const TReportFile& listed = c.Report().Files[0];
  EXPECT_EQ(listed.Path, c.PicturePath().NoaaStatisticsFile().string());
  EXPECT_EQ(listed.Kind, "noaa-statistics");
  EXPECT_EQ(listed.Format, "text");
  EXPECT_EQ(listed.Bytes, bytes.size());
}

TEST(NoaaStatisticsFile, AFailedWriteIsReportedAndLeavesNoPartialFile) {
  TDecodedPass decoded({"2B", "S"}, {ofPNG});
  TControllerFixture f;
  auto& c = *f.controller;
  c.Settings().NoaaSaveStats.SetValue(true);
  // A folder in the way of the file: it cannot be replaced.
  const auto blocked = f.dir / "data" / "passtelem.dat";
  std::filesystem::create_directories(blocked);
  const std::vector<std::string> before = FileNamesIn(f.dir / "data");

  EXPECT_TRUE(c.OpenSource(decoded.Saved(".png"))) << "post-processing goes on";
  ASSERT_EQ(f.frontEnd.messages.size(), 1u);
  EXPECT_EQ(f.frontEnd.messages[0], ": Cannot create file " + blocked.string() + ": it is a folder");
  EXPECT_EQ(FileNamesIn(f.dir / "data"), before) << "no temporary file is left behind";
  // A file of the run that could not be written fails it, like a picture.
  EXPECT_EQ(c.Report().Outcome, roNotWritten);
  EXPECT_EQ(c.Report().ExitCode(), ecNotWritten);
  EXPECT_TRUE(c.Report().Files.empty()) << "a file not written is not listed";
  ASSERT_EQ(c.Report().Warnings.size(), 1u);
  EXPECT_EQ(": " + c.Report().Warnings[0], f.frontEnd.messages[0]);
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_FALSE(c.Pictures().ChannelB.Empty());
}
