// The saving policy on a decoded NOAA pass: which files are written under
// which names and formats, the overwrite and unsaved-results questions, and
// failures that must not pass for success.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <fstream>

#include "ControllerFixture.h"
#include "picture/JpegFiles.h"

namespace {

using testsupport::FileNamesIn;
using testsupport::NoaaRecording;
using testsupport::TControllerFixture;

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// vector, not an error, so callers must cope with zero bytes.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The format a file's first bytes announce: "bmp", "jpg", "png" or "?".
std::string Signature(const std::filesystem::path& path) {
  const auto b = ReadBytes(path);
  if (b.size() > 2 && b[0] == 'B' && b[1] == 'M') return "bmp";
  if (b.size() > 2 && b[0] == 0xFF && b[1] == 0xD8) return "jpg";
  if (b.size() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return "png";
  return "?";
}

// Builds the number from its highest byte down: hex 18 00 at offset 28 gives 0, then 0x18, which
// is 24. The checked at() throws when the file is shorter than the field.
uint32_t LittleEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b.at(at + size_t(i));
  return value;
}

// The report's files from `from` on as "kind format path", each checked
// against the disk.
std::vector<std::string> ListedFiles(const TRunReport& report, size_t from = 0) {
  std::vector<std::string> listed;
  for (size_t i = from; i < report.Files.size(); ++i) {
    const TReportFile& file = report.Files[i];
    // With an error code, file_size returns the largest value of its type for a missing file and
    // does not throw, so the comparison below fails and the loop carries on.
    std::error_code ec;
    EXPECT_EQ(file.Bytes, std::filesystem::file_size(file.Path, ec)) << file.Path;
    EXPECT_GT(file.Bytes, 0u) << file.Path;
    listed.push_back(file.Kind + " " + file.Format + " " + file.Path);
  }
  return listed;
}

bool SamePixels(const TExtBitmap& a, const TExtBitmap& b) {
  // Size and format must agree first, because the loop uses a's height and row length to read b as
  // well. Colour tables are not compared.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.RowBytes(), b.ScanLine(y))) return false;
  return true;
}

// A controller that has decoded the shared NOAA pass, saving into its own
// output folder.
struct TDecodedNoaa : TControllerFixture {
  std::filesystem::path out = UseOutputFolder();
  TDecodedNoaa() {
    EXPECT_TRUE(controller->OpenSource(NoaaRecording().string()));
    EXPECT_EQ(controller->Source().OutputBaseName, (out / "noaa.120s.").string());
  }
  std::filesystem::path Out(const std::string& name) const { return out / name; }
};

TEST(Saving, FilesFollowTheOutputFormatAndTheChannelOption) {
  TDecodedNoaa f;
  auto& c = *f.controller;
  struct TCase {
    int32_t outputFormat;
    bool channelJpeg;
    std::string main, channels;  // extensions
    std::optional<TOutputFormat> runFormat{};  // --format: every picture's, but for 2B
  };
  const std::vector<TCase> cases = {
      {1, true, "jpg", "jpg"}, {1, false, "jpg", "bmp"}, {0, true, "bmp", "jpg"},
      {2, true, "png", "jpg"}, {2, false, "png", "bmp"},
      {2, true, "png", "png", ofPNG}, {2, false, "png", "bmp", ofPNG},
      {0, true, "bmp", "bmp", ofBMP}, {1, true, "jpg", "jpg", ofJPEG},
      // A value edited into the settings file that names no format: the default.
      {7, true, "jpg", "jpg"}, {-1, false, "jpg", "bmp"},
  };
  for (const auto& k : cases) {
    const std::string what = std::to_string(k.outputFormat) + (k.channelJpeg ? " jpeg" : " bmp") +
                             (k.runFormat ? " run " + std::to_string(*k.runFormat) : "");
    const auto folder = f.dir / ("format" + std::to_string(k.outputFormat) + k.channels +
                                 (k.runFormat ? "run" : ""));
    std::filesystem::create_directory(folder);
    c.Commands().SetOutputFormat(k.outputFormat);
    EditRunOptions(c, [&](TRunOptions& o) {
      o.ChannelJpeg = k.channelJpeg;
      o.ChannelFormat = k.runFormat;
    });
    const size_t listed = c.Report().Files.size();
    EXPECT_TRUE(c.Saving().SaveResults((folder / "pass0612.").string())) << what;
    EXPECT_EQ(FileNamesIn(folder),
              (std::vector<std::string>{"pass0612-a." + k.channels, "pass0612-b." + k.channels,
                                        "pass0612-c." + k.channels, "pass0612." + k.main}))
        << what;
    for (const auto& name : FileNamesIn(folder))
      EXPECT_EQ(Signature(folder / name), name.substr(name.size() - 3)) << what << ": " << name;
    // The run report lists each, in the order written, with its format.
    const auto jpegName = [](const std::string& e) { return e == "jpg" ? std::string("jpeg") : e; };
    EXPECT_EQ(ListedFiles(c.Report(), listed),
              (std::vector<std::string>{
                  "main " + jpegName(k.main) + " " + (folder / ("pass0612." + k.main)).string(),
                  "channel-a " + jpegName(k.channels) + " " + (folder / ("pass0612-a." + k.channels)).string(),
                  "channel-b " + jpegName(k.channels) + " " + (folder / ("pass0612-b." + k.channels)).string(),
                  "false-colour " + jpegName(k.channels) + " " + (folder / ("pass0612-c." + k.channels)).string()}))
        << what;
  }
  EXPECT_TRUE(f.frontEnd.questions.empty());
  EXPECT_TRUE(f.frontEnd.messages.empty());
  EXPECT_FALSE(c.UnsavedResults());
}

TEST(Saving, WrittenFilesHoldTheResultPictures) {
  TDecodedNoaa f;
  auto& c = *f.controller;
  c.Commands().SetOutputFormat(ofPNG);
  EditRunOptions(c, [&](TRunOptions& o) { o.ChannelJpeg = false; });
  ASSERT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));

  // PNG and BMP are lossless: the files read back as the pictures.
  const auto png = ReadBytes(f.Out("noaa.120s.png"));
  const std::string sourceChunk = std::string("tEXtSource") + '\0' + "Orbitview";
  EXPECT_NE(std::search(png.begin(), png.end(), sourceChunk.begin(), sourceChunk.end()), png.end());
  TExtBitmap channelA;
  channelA.LoadFromFile(f.Out("noaa.120s-a.bmp").string());
  EXPECT_TRUE(SamePixels(channelA, c.Pictures().ChannelA));
  TExtBitmap falseColour;
  falseColour.LoadFromFile(f.Out("noaa.120s-c.bmp").string());
  EXPECT_TRUE(SamePixels(falseColour, c.Pictures().FalseColour));
  // The 24-bit false-colour file carries no colour table.
  const auto bmp = ReadBytes(f.Out("noaa.120s-c.bmp"));
  EXPECT_EQ(LittleEndian(bmp, 28, 2), 24u);
  EXPECT_EQ(LittleEndian(bmp, 46, 4), 0u);
  EXPECT_EQ(LittleEndian(bmp, 10, 4), 54u);

  // The JPEG main picture has the main picture's size.
  c.Commands().SetOutputFormat(ofJPEG);
  ASSERT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));
  TExtBitmap main;
  LoadJpegFile(f.Out("noaa.120s.jpg").string(), main);
  EXPECT_EQ(main.Width(), c.Pictures().Main.Width());
  EXPECT_EQ(main.Height(), c.Pictures().Main.Height());
}

// One rule for every picture of a save: one question when any of its files
// exists, whose answer holds for all of them (the specified save asked for
// the main picture only and replaced the others, which mixed two runs'
// pictures under one name when it was declined).
TEST(Saving, SecondSaveAsksOnceAndTheAnswerHoldsForEveryPicture) {
  TDecodedNoaa f;
  auto& c = *f.controller;
  ASSERT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));
  EXPECT_TRUE(f.frontEnd.questions.empty());
  const auto main = f.Out("noaa.120s.jpg");
  std::filesystem::remove(f.Out("noaa.120s-b.jpg"));
  for (const char* name : {"noaa.120s.jpg", "noaa.120s-a.jpg", "noaa.120s-c.jpg"})
    WriteText(f.Out(name), "earlier");

  // The default answer, No, keeps every existing file; a missing one is
  // written.
  EXPECT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));
  EXPECT_EQ(f.frontEnd.questions, std::vector<std::string>{"Overwrite existing file?"});
  EXPECT_EQ(f.frontEnd.questionTexts[0],
            "The file " + main.string() +
                " already exists.  Do you wish to overwrite the existing file?");
  EXPECT_EQ(f.frontEnd.questionDefaults[0], aaNo);
  for (const char* name : {"noaa.120s.jpg", "noaa.120s-a.jpg", "noaa.120s-c.jpg"})
    EXPECT_EQ(Text(f.Out(name)), "earlier") << name;
  EXPECT_EQ(Signature(f.Out("noaa.120s-b.jpg")), "jpg");
  EXPECT_FALSE(c.UnsavedResults());

  // Yes replaces them all; a channel file alone existing is asked about too.
  f.frontEnd.answerOverride = aaYes;
  EXPECT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));
  EXPECT_EQ(f.frontEnd.questions.size(), 2u);
  for (const char* name : {"noaa.120s.jpg", "noaa.120s-a.jpg", "noaa.120s-c.jpg"})
    EXPECT_EQ(Signature(f.Out(name)), "jpg") << name;
  std::filesystem::remove(main);
  f.frontEnd.answerOverride = -1;
  EXPECT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));
  ASSERT_EQ(f.frontEnd.questionTexts.size(), 3u);
  EXPECT_EQ(f.frontEnd.questionTexts[2],
            "The file " + f.Out("noaa.120s-a.jpg").string() +
                " already exists.  Do you wish to overwrite the existing file?");
  EXPECT_EQ(Signature(main), "jpg");
}

TEST(Saving, NameWithAnotherExtensionWritesOnlyTheChannelPictures) {
  TDecodedNoaa f;
  EXPECT_TRUE(f.controller->Saving().SaveResults(f.Out("pass.tif").string()));
  EXPECT_EQ(FileNamesIn(f.out),
            (std::vector<std::string>{"pass-a.jpg", "pass-b.jpg", "pass-c.jpg"}));
  // The report lists no main picture that was never written.
  EXPECT_EQ(ListedFiles(f.controller->Report()),
            (std::vector<std::string>{"channel-a jpeg " + f.Out("pass-a.jpg").string(),
                                      "channel-b jpeg " + f.Out("pass-b.jpg").string(),
                                      "false-colour jpeg " + f.Out("pass-c.jpg").string()}));
}

TEST(Saving, MissingOutputFolderIsReportedAndLeavesTheResultsUnsaved) {
  TDecodedNoaa f;
  auto& c = *f.controller;
  const auto missing = f.dir / "no such folder";
  EXPECT_FALSE(c.Saving().SaveResults((missing / "pass.").string()));
  ASSERT_EQ(f.frontEnd.messages.size(), 1u);
  EXPECT_NE(f.frontEnd.messages[0].find(missing.string()), std::string::npos)
      << f.frontEnd.messages[0];
  EXPECT_NE(f.frontEnd.messages[0].find("does not exist"), std::string::npos)
      << f.frontEnd.messages[0];
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(c.UnsavedResults());
}

TEST(Saving, MainPictureThatCannotBeWrittenKeepsTheResultsUnsaved) {
  TDecodedNoaa f;
  auto& c = *f.controller;
  // A folder where the main file should go: it cannot be written, and the
  // pictures of one save go together, so none is.
  std::filesystem::create_directory(f.Out("noaa.120s.jpg"));
  f.frontEnd.answerOverride = aaYes;
  EXPECT_FALSE(c.Saving().SaveResults(c.Source().OutputBaseName));
  EXPECT_EQ(f.frontEnd.messages.size(), 1u);
  EXPECT_TRUE(f.frontEnd.questions.empty()) << "a folder is no file to overwrite";
  EXPECT_TRUE(c.UnsavedResults());
  for (const char* name : {"noaa.120s-a.jpg", "noaa.120s-b.jpg", "noaa.120s-c.jpg"})
    EXPECT_FALSE(std::filesystem::exists(f.Out(name))) << name;
}

TEST(Saving, NothingToSaveWritesNothing) {
  TControllerFixture f;
  const auto out = f.UseOutputFolder();
  EXPECT_TRUE(f.controller->Saving().SaveResults((out / "pass.").string()));
  EXPECT_TRUE(FileNamesIn(out).empty());
  EXPECT_TRUE(f.frontEnd.calls.empty());
}

TEST(Saving, OfferToSaveUnsavedAsksOnceAndClearsTheFlag) {
  TDecodedNoaa f;
  auto& c = *f.controller;
  ASSERT_TRUE(c.UnsavedResults());
  f.frontEnd.answerOverride = aaNo;
  EXPECT_TRUE(c.Saving().OfferToSaveUnsaved());
  EXPECT_EQ(f.frontEnd.questions, std::vector<std::string>{"Unsaved image?"});
  EXPECT_EQ(f.frontEnd.questionTexts[0], "The image data has changed.  Do you want to save it?");
  EXPECT_FALSE(c.UnsavedResults());
  EXPECT_TRUE(FileNamesIn(f.out).empty());
  c.Saving().OfferToSaveUnsaved();  // nothing unsaved: no question
  EXPECT_EQ(f.frontEnd.questions.size(), 1u);

  // Results built again are unsaved again; Cancel keeps them unsaved, and
  // says not to go on.
  ASSERT_TRUE(c.PostProcess());
  EXPECT_TRUE(c.UnsavedResults());
  f.frontEnd.answerOverride = aaCancel;
  EXPECT_FALSE(c.Saving().OfferToSaveUnsaved());
  EXPECT_TRUE(c.UnsavedResults());
  EXPECT_TRUE(FileNamesIn(f.out).empty());
  // Yes saves under OutputBaseName.
  f.frontEnd.answerOverride = aaYes;
  c.Saving().OfferToSaveUnsaved();
  EXPECT_EQ(f.frontEnd.questions.size(), 3u);
  EXPECT_FALSE(c.UnsavedResults());
  EXPECT_EQ(FileNamesIn(f.out),
            (std::vector<std::string>{"noaa.120s-a.jpg", "noaa.120s-b.jpg", "noaa.120s-c.jpg",
                                      "noaa.120s.jpg"}));
}

// Cancel at the overwrite question writes nothing, not even a missing
// picture, and leaves the results unsaved; Save As keeps the folder it had,
// and a save asked for by the close or the unsaved-results question stops
// what was to follow. The console's answer (the default, No) is unchanged.
TEST(Saving, OverwriteCancelledWritesNothingAndStopsWhatFollows) {
  TDecodedNoaa f;
  auto& c = *f.controller;
  ASSERT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));
  WriteText(f.Out("noaa.120s.jpg"), "earlier");
  std::filesystem::remove(f.Out("noaa.120s-b.jpg"));
  ASSERT_TRUE(c.PostProcess());
  ASSERT_TRUE(c.UnsavedResults());
  const std::string folder = c.Settings().ImageFolder.Value();

  f.frontEnd.answerOverride = aaCancel;
  EXPECT_FALSE(c.Saving().SaveResults(c.Source().OutputBaseName));
  EXPECT_TRUE(c.Saving().SaveCancelled());
  EXPECT_EQ(f.frontEnd.questionButtons, std::vector<TAskButtons>{abYesNoCancel});
  EXPECT_EQ(f.frontEnd.questionDefaults, std::vector<TAskAnswer>{aaNo});
  EXPECT_EQ(Text(f.Out("noaa.120s.jpg")), "earlier");
  EXPECT_FALSE(std::filesystem::exists(f.Out("noaa.120s-b.jpg")));
  EXPECT_TRUE(c.UnsavedResults());

  const auto elsewhere = f.dir / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  WriteText(elsewhere / "x.jpg", "earlier");
  EXPECT_FALSE(c.Saving().SaveResultsAs((elsewhere / "x.jpg").string()));
  EXPECT_EQ(Text(elsewhere / "x.jpg"), "earlier");
  EXPECT_EQ(c.Settings().ImageFolder.Value(), folder);

  // Yes to the close or unsaved question, then Cancel to the overwrite one.
  f.frontEnd.onCall = [&](const std::string& call) {
    if (call == "Ask") f.frontEnd.answerOverride = f.frontEnd.questions.size() % 2 == 0 ? aaYes : aaCancel;
  };
  f.frontEnd.questions.clear();
  EXPECT_FALSE(c.Saving().QueryClose());
  f.frontEnd.questions.clear();
  EXPECT_FALSE(c.Saving().OfferToSaveUnsaved());
  EXPECT_TRUE(c.UnsavedResults());
  EXPECT_EQ(Text(f.Out("noaa.120s.jpg")), "earlier");

  // No, the default, still keeps the existing files and writes the others.
  f.frontEnd.onCall = nullptr;
  f.frontEnd.answerOverride = -1;
  EXPECT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));
  EXPECT_FALSE(c.Saving().SaveCancelled());
  EXPECT_EQ(Text(f.Out("noaa.120s.jpg")), "earlier");
  EXPECT_TRUE(std::filesystem::exists(f.Out("noaa.120s-b.jpg")));
  EXPECT_FALSE(c.UnsavedResults());
}

}  // namespace

namespace {

// The picture made rows tall by repeating its own rows, as a recording of
// many hours gives it.
void MakeTall(TExtBitmap& picture, int rows) {
  const TExtBitmap pass = picture;
  picture.SetSize(pass.Width(), rows);
  for (int y = 0; y < rows; ++y)
    std::copy_n(pass.ScanLine(y % pass.Height()), pass.RowBytes(), picture.ScanLine(y));
}

}  // namespace

// libjpeg holds at most 65500 rows: a taller picture is saved as PNG, the
// statistics say why and the report lists the PNG file; the program then
// reads that picture back as a source.
TEST(Saving, PictureTooTallForJpegIsSavedAsPngAndReadsBack) {
  TDecodedNoaa f;
  auto& c = *f.controller;
  c.Commands().SetOutputFormat(ofJPEG);
  const int rows = MaxJpegSide + 2;  // even: a picture source keeps an even number of rows
  MakeTall(c.Pictures().Main, rows);
  MakeTall(c.Pictures().ChannelA, rows);
  f.frontEnd.statistics.clear();
  ASSERT_TRUE(c.Saving().SaveResults(c.Source().OutputBaseName));

  EXPECT_EQ(Signature(f.Out("noaa.120s.png")), "png");
  EXPECT_EQ(Signature(f.Out("noaa.120s-a.png")), "png");
  EXPECT_EQ(Signature(f.Out("noaa.120s-b.jpg")), "jpg");  // short enough for JPEG
  EXPECT_FALSE(std::filesystem::exists(f.Out("noaa.120s.jpg")));
  EXPECT_FALSE(std::filesystem::exists(f.Out("noaa.120s-a.jpg")));
  const std::vector<std::string> listed = ListedFiles(c.Report());
  for (const std::string& file : {"main png " + f.Out("noaa.120s.png").string(),
                                  "channel-a png " + f.Out("noaa.120s-a.png").string()})
    EXPECT_NE(std::find(listed.begin(), listed.end(), file), listed.end()) << file;
  const std::string why = f.Out("noaa.120s.png").string() + ": 2080 x " + std::to_string(rows) +
                          " pixels is beyond JPEG's limit of 65500 pixels a side, so the "
                          "picture is saved as PNG";
  const auto& lines = f.frontEnd.statistics;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(why) != std::string::npos; }))
      << why;
  for (const std::string& line : lines) EXPECT_EQ(line.find("JPEG library"), std::string::npos) << line;

  const TExtBitmap written = c.Pictures().Main;
  TControllerFixture reader;
  ASSERT_TRUE(reader.controller->OpenSource(f.Out("noaa.120s.png").string()));
  const TExtBitmap& read = reader.controller->Pictures().Main;
  EXPECT_TRUE(SamePixels(read, written)) << read.Width() << " x " << read.Height();
}
