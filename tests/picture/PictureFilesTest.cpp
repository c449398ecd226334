/*
 * Checks how pictures are saved to disk: which format a name selects, how a failing JPEG encoder
 * is retried at lower qualities, and what is reported when a file can't be created. The tests
 * drive a TPictureSaver whose message callback appends to the fixture's FMessages and whose
 * encoder can be swapped for one that fails on demand. They then read the written bytes back from
 * the fixture's folder and compare files, messages and the qualities tried.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "picture/BMPExtImage.h"
#include "picture/PictureFileIO.h"
#include "picture/PictureFiles.h"
#include "picture/PictureTestHelpers.h"
#include "support/TestPaths.h"

using namespace picturetest;

namespace {

// A JPEG encoder that fails at the chosen qualities and records every call.
struct TFailingEncoder {
  std::set<int> FailAt;
  // Shared with the callables made by Encoder(), so calls made through a copy held by the saver
  // still show up here.
  std::shared_ptr<std::vector<int>> Tried = std::make_shared<std::vector<int>>();

  // FailAt is copied when this is called, so later changes to it don't reach the encoder. The
  // quality is recorded before the throw, so failed attempts are listed too.
  TJpegEncoder Encoder() const {
    return [fail = FailAt, tried = Tried](const TExtBitmap& picture, int quality) {
      tried->push_back(quality);
      if (fail.count(quality)) throw EPictureError("Error Writing JPEG File!");
      return EncodeJpeg(picture, quality);
    };
  }
};

// GoogleTest builds a new fixture for each test, so the folder and messages start fresh. Within
// one test, the messages of several savers add up in FMessages.
class PictureFiles : public ::testing::Test {
protected:
  std::string Name(const std::string& leaf) const { return (FDir / leaf).string(); }
  bool Exists(const std::string& leaf) const { return std::filesystem::exists(FDir / leaf); }
  // Counts the direct entries of the folder, whatever their names, so a leftover temporary file
  // raises the number.
  size_t FileCount() const {
    return size_t(std::distance(std::filesystem::directory_iterator(FDir.path()),
                                std::filesystem::directory_iterator()));
  }
  // The callback captures this fixture, so a saver must not outlive it.
  TPictureSaver Saver(TJpegEncoder encoder = EncodeJpeg) {
    return TPictureSaver([this](const std::string& text) { FMessages.push_back(text); },
                         std::move(encoder));
  }

  testsupport::TempDir FDir;
  std::vector<std::string> FMessages;
  const TExtBitmap FPicture = PatternPicture(20, 12, pf8bit);
};

// The size is tested before the bytes are indexed; a file that can't be read gives an empty vector
// and so false.
bool IsJpeg(const std::vector<uint8_t>& b) { return b.size() > 2 && b[0] == 0xFF && b[1] == 0xD8; }
bool IsBmp(const std::vector<uint8_t>& b) { return b.size() > 2 && b[0] == 'B' && b[1] == 'M'; }
bool IsPng(const std::vector<uint8_t>& b) { return b.size() > 8 && b[1] == 'P' && b[2] == 'N'; }

TEST(FileNames, ExtensionsAreTheLastComponentsPartFromItsLastDot) {
  struct TCase {
    const char *Name, *Extension, *Changed;
  };
  // Only a dot in the last component counts: "out.d/pass" has no extension and gets the suffix
  // appended. A lone trailing dot is an extension, so "pass0612." doesn't keep its dot before
  // "-a.jpg".
  const TCase cases[] = {
      {"out/pass0612.", ".", "out/pass0612-a.jpg"},
      {"out/pass.15.wav", ".wav", "out/pass.15-a.jpg"},
      {"out.d/pass", "", "out.d/pass-a.jpg"},
      {"pass", "", "pass-a.jpg"},
      {"/x/y.BMP", ".BMP", "/x/y-a.jpg"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ExtractFileExt(c.Name), c.Extension) << c.Name;
    EXPECT_EQ(ChangeFileExt(c.Name, "-a.jpg"), c.Changed) << c.Name;
  }
}

TEST_F(PictureFiles, SavePictureChoosesTheFormatByTheLowerCaseExtension) {
  TPictureSaver saver = Saver();
  EXPECT_TRUE(saver.SavePicture(FPicture, Name("a.bmp")));
  EXPECT_TRUE(saver.SavePicture(FPicture, Name("b.JPG")));
  EXPECT_TRUE(saver.SavePicture(FPicture, Name("c.png")));
  // An unknown extension is no failure: the call returns true, yet writes no file and sends no
  // message.
  EXPECT_TRUE(saver.SavePicture(FPicture, Name("d.jpeg")));  // not a known extension
  EXPECT_TRUE(IsBmp(ReadBytes(Name("a.bmp"))));
  EXPECT_TRUE(IsJpeg(ReadBytes(Name("b.JPG"))));
  EXPECT_TRUE(IsPng(ReadBytes(Name("c.png"))));
  EXPECT_FALSE(Exists("d.jpeg"));
  EXPECT_EQ(FileCount(), 3u) << "a temporary file was left behind";
  EXPECT_TRUE(FMessages.empty());

  TExtBitmap back;
  back.LoadFromFile(Name("a.bmp"));
  EXPECT_TRUE(SamePixels(back, FPicture));
  const std::vector<uint8_t> png = ReadBytes(Name("c.png"));
  const std::string text(png.begin(), png.end());
  // The length 16 is 6 for the keyword, 1 for the zero byte and 9 for the text. Without it the
  // string would end at the zero and match the keyword alone.
  EXPECT_NE(text.find(std::string("Source\0Orbitview", 16)), std::string::npos);
}

TEST_F(PictureFiles, MainJpegFallsBackTo65And50BeforeGivingUp) {
  TFailingEncoder encoder{{75}};
  EXPECT_TRUE(Saver(encoder.Encoder()).SavePicture(FPicture, Name("m.jpg")));
  // 65 succeeds, so 50 is not tried and no message is sent.
  EXPECT_EQ(*encoder.Tried, (std::vector<int>{75, 65}));
  EXPECT_TRUE(IsJpeg(ReadBytes(Name("m.jpg"))));
  EXPECT_TRUE(FMessages.empty());

  WriteBytes(Name("old.jpg"), {7, 7, 7});
  TFailingEncoder broken{{75, 65, 50}};
  EXPECT_FALSE(Saver(broken.Encoder()).SavePicture(FPicture, Name("old.jpg")));
  EXPECT_EQ(*broken.Tried, (std::vector<int>{75, 65, 50}));
  EXPECT_EQ(FMessages,
            std::vector<std::string>{"Problem with JPEG library, image not saved!  Try BMP format."});
  // The earlier file keeps its three bytes when all the qualities fail.
  EXPECT_EQ(ReadBytes(Name("old.jpg")), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(FileCount(), 2u);
}

TEST_F(PictureFiles, ChannelJpegFallsBackTo57And40) {
  TFailingEncoder encoder{{60, 57}};
  EXPECT_TRUE(Saver(encoder.Encoder()).SaveJpeg(FPicture, Name("c.jpg"), 60));
  EXPECT_EQ(*encoder.Tried, (std::vector<int>{60, 57, 40}));
  EXPECT_TRUE(IsJpeg(ReadBytes(Name("c.jpg"))));

  TFailingEncoder broken{{40, 57}};
  EXPECT_FALSE(Saver(broken.Encoder()).SaveJpeg(FPicture, Name("d.jpg"), 40));
  // The fallbacks are fixed and don't depend on the starting quality: after 40 fails, 57 is tried
  // although it is higher, and then 40 again.
  EXPECT_EQ(*broken.Tried, (std::vector<int>{40, 57, 40}));
  EXPECT_EQ(FMessages, std::vector<std::string>{"Problem with JPEG library, image not saved!"});
  EXPECT_FALSE(Exists("d.jpg"));
}

TEST_F(PictureFiles, AFileThatCannotBeCreatedIsReportedWithItsName) {
  TPictureSaver saver = Saver();
  // The folder "missing" is not created, so opening a file in it fails with the system's text for
  // a missing path.
  const std::string bmp = Name("missing/x.bmp");
  const std::string png = Name("missing/x.png");
  EXPECT_FALSE(saver.SavePicture(FPicture, bmp));
  EXPECT_FALSE(saver.SavePicture(FPicture, png));
  const std::string why = " (No such file or directory)";
  EXPECT_EQ(FMessages, (std::vector<std::string>{"Error saving to file: " + bmp + why,
                                                 "Error saving to file: " + png + why}));
  // A JPEG file that cannot be written is named too: it is no fault of the
  // encoder, so the lower qualities are not tried.
  const std::string jpg = Name("missing/x.jpg");
  EXPECT_FALSE(saver.SavePicture(FPicture, jpg));
  EXPECT_FALSE(saver.SaveJpeg(FPicture, jpg, 40));
  EXPECT_EQ(FMessages, (std::vector<std::string>{"Error saving to file: " + bmp + why,
                                                 "Error saving to file: " + png + why,
                                                 "Error saving to file: " + jpg + why,
                                                 "Error saving to file: " + jpg + why}));
}

TEST_F(PictureFiles, ChannelPicturesGoUnderTheSuffixedName) {
  TPictureSaver saver = Saver();
  const std::string base = Name("pass0612.");
  // An empty picture counts as success for both the JPEG (true) and the BMP (false) choice.
  EXPECT_TRUE(saver.SaveChannelPicture(TExtBitmap(), "-a", 40, true, base));
  EXPECT_TRUE(saver.SaveChannelPicture(TExtBitmap(), "-a", 40, false, base));
  EXPECT_EQ(FileCount(), 0u) << "an empty channel picture was written";

  EXPECT_TRUE(saver.SaveChannelPicture(FPicture, "-a", 40, true, base));
  EXPECT_TRUE(IsJpeg(ReadBytes(Name("pass0612-a.jpg"))));

  // A 24-bit false-colour BMP has no colour table: the pixels follow the
  // 54 header bytes and colours-used is 0.
  const TExtBitmap colour = PatternPicture(5, 3, pf24bit);
  EXPECT_TRUE(saver.SaveChannelPicture(colour, "-c", 60, false, base));
  const std::vector<uint8_t> bmp = ReadBytes(Name("pass0612-c.bmp"));
  // Each row of 5 pixels takes 15 bytes, padded to 16, so 3 rows give 48 and the file 102. The
  // assertion stops the test before the header bytes are indexed in a shorter file.
  ASSERT_EQ(bmp.size(), 54u + 16 * 3);
  EXPECT_EQ(bmp[10], 54);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(bmp[46], 0);
  TExtBitmap back;
  back.LoadFromFile(Name("pass0612-c.bmp"));
  EXPECT_TRUE(SamePixels(back, colour));

  // Here the error reaches the caller, whereas SavePicture turns the same failure into a message
  // and false.
  EXPECT_THROW(saver.SaveChannelPicture(colour, "-b", 40, false, Name("missing/p.")),
               EPictureError);
}

}  // namespace
