// Which files of an archive are recordings: by their first bytes, or by a
// recording's name (so that a damaged one is listed), never a pipe's content.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "archive/ArchiveScan.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

TEST(ArchiveScan, SoundFilesAreToldByTheirFirstBytes) {
  struct TCase {
    // A plain literal converted to a string ends at its first NUL, so the rows with bytes that
    // matter beyond one give their length, such as 16 for the first.
    std::string Head;
    bool Sound;
  } cases[] = {
      {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), true},
      {std::string("RF64\xff\xff\xff\xffWAVEds64", 16), true},
      {"RIFF\x24\0\0\0AVI LIST", false},
      {"fLaC\0\0\0\x22", true},
      {"OggS\0\x02\0\0", true},
      {"ID3\x04\0\0\0\0", true},
      {"\xff\xfb\x90\x64", true},          // an MP3 frame
      {"\xff\xd8\xff\xe0\0\x10JFIF", false},  // a JPEG picture
      {"\x89PNG\r\n\x1a\n", false},
      {std::string("FORM\0\0\0\0AIFF", 12), true},
      {"caff\0\x01\0\0", true},
      {"hello world", false},
      {"", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LooksLikeSoundFile(reinterpret_cast<const uint8_t*>(c.Head.data()), c.Head.size()), c.Sound)
        << c.Head;
}

TEST(ArchiveScan, FindsRecordingsByContentOrNameAndLeavesTheRestAndTheOutputOut) {
  testsupport::TempDir dir;
  const fs::path archive = dir / "archive";
  // Creates the parent folders first, since an ofstream does not make them and would write
  // nothing.
  const auto write = [&archive](const std::string& name, const std::string& bytes) {
    fs::create_directories((archive / name).parent_path());
    std::ofstream(archive / name, std::ios::binary) << bytes;
  };
  write("2024/05 May/pass.wav", "RIFF1234WAVEfmt ");
  write("2024/recording-without-extension", "fLaC\0\0\0\x22");
  // No sound file's first bytes, so only the .wav name gets this one listed.
  write("2024/broken.wav", "garbage");
  write("notes.txt", "not a recording");
  write("Ünï/pässe.OGG", "OggS");
  write("results/earlier.wav", "RIFF1234WAVEfmt ");  // the output folder
  // Opening a pipe that has no writer blocks, so a scan that read either of these would hang. The
  // first is still listed, for its name, but as not regular; the second has neither name nor
  // readable content and is left out.
  ASSERT_EQ(mkfifo((archive / "2024" / "stuck.wav").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((archive / "2024" / "pipe").c_str(), 0600), 0);

  const std::vector<TArchiveRecording> found = FindRecordings(archive, archive / "results");
  std::vector<std::string> names;
  for (const TArchiveRecording& recording : found) {
    names.push_back(recording.RelativePath);
    EXPECT_EQ(recording.Regular, recording.RelativePath != "2024/stuck.wav") << recording.RelativePath;
  }
  // The comparison includes the order: sorted by relative path, whatever order the file system
  // lists the folders in.
  EXPECT_EQ(names, (std::vector<std::string>{"2024/05 May/pass.wav", "2024/broken.wav",
                                             "2024/recording-without-extension", "2024/stuck.wav",
                                             "Ünï/pässe.OGG"}));
}

TEST(ArchiveScan, TheIdentityFollowsTheContent) {
  testsupport::TempDir dir;
  const fs::path file = dir / "a.wav";
  std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
  // A copy of the first identity, kept to compare with after the file has changed.
  const TFileIdentity first = *FullIdentity(file);
  EXPECT_EQ(first.Bytes, 100000u);
  EXPECT_EQ(first.Hash.size(), 16u);
  // Hashing the unchanged file again must give the same value, or the difference checked below
  // would prove nothing.
  EXPECT_EQ(FullIdentity(file)->Hash, first.Hash);
  // One byte changed in the middle, the size kept.
  {
    // Opening with in as well as out keeps the content; out alone would truncate the file. The
    // enclosing block closes the stream, so the new byte is on file before the next hash.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(54321);
    out.put('y');
  }
  EXPECT_NE(FullIdentity(file)->Hash, first.Hash);
  // A pipe is never read: its identity has no hash.
  ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  EXPECT_TRUE(FullIdentity(dir / "pipe.wav")->Hash.empty());
}

}  // namespace
