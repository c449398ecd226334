#include <gtest/gtest.h>

#include "controller/OutputNames.h"
#include "picture/PictureFiles.h"

namespace {

TEST(OutputNames, StemFolderAndBaseName) {
  EXPECT_EQ(SourceStemOf("/in/pass.15.wav"), "pass");
  EXPECT_EQ(SourceStemOf("pass0612.png"), "pass0612");
  EXPECT_EQ(FolderOf("/in/pass.15.wav"), "/in/");
  EXPECT_EQ(FolderOf("pass.wav"), "");
  // An empty image folder stands for the source's folder; the base keeps
  // everything up to the last dot and always ends in ".".
  EXPECT_EQ(OutputBaseNameFor("", "/in/pass.15.wav"), "/in/pass.15.");
  EXPECT_EQ(OutputBaseNameFor("/out", "/in/pass.15.wav"), "/out/pass.15.");
  EXPECT_EQ(OutputBaseNameFor("/out/", "/in/noext"), "/out/noext.");
}

TEST(OutputNames, ExtensionOfTheLastComponentOnly) {
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("/a/c.jpg"), ".jpg");
  EXPECT_EQ(ExtractFileExt("/a/pass."), ".");
  EXPECT_EQ(ChangeFileExt("/a.b/c", "-a.jpg"), "/a.b/c-a.jpg");
  EXPECT_EQ(ChangeFileExt("/a/c.x.bmp", ".png"), "/a/c.x.png");
}

TEST(OutputNames, FilesForAnOutputName) {
  struct Case {
    std::string name;
    int32_t format;
    bool channelJpeg;
    TOutputNames expected;
  };
  const Case cases[] = {
      {"/out/pass0612.", 1, true,
       {"/out/pass0612.jpg", "/out/pass0612-ovl.jpg", "/out/pass0612-a.jpg",
        "/out/pass0612-b.jpg", "/out/pass0612-c.jpg"}},
      {"/in/pass.15.", 2, true,
       {"/in/pass.15.png", "/in/pass.15-ovl.png", "/in/pass.15-a.jpg", "/in/pass.15-b.jpg",
        "/in/pass.15-c.jpg"}},
      // An explicit extension wins over the format for the main picture only.
      {"/out/x.bmp", 1, false,
       {"/out/x.bmp", "/out/x-ovl.jpg", "/out/x-a.bmp", "/out/x-b.bmp", "/out/x-c.bmp"}},
      // An unknown format code leaves a trailing dot in place.
      {"/out/y.", 7, true, {"/out/y.", "/out/y-ovl", "/out/y-a.jpg", "/out/y-b.jpg", "/out/y-c.jpg"}},
  };
  for (const auto& c : cases) {
    const auto got = OutputNamesFor(c.name, c.format, c.channelJpeg);
    EXPECT_EQ(got.Main, c.expected.Main) << c.name;
    EXPECT_EQ(got.Overlay, c.expected.Overlay) << c.name;
    EXPECT_EQ(got.ChannelA, c.expected.ChannelA) << c.name;
    EXPECT_EQ(got.ChannelB, c.expected.ChannelB) << c.name;
    EXPECT_EQ(got.FalseColour, c.expected.FalseColour) << c.name;
  }
}

}  // namespace
