// Finding and loading the tracker's files for a source.

#include <gtest/gtest.h>

#include <fstream>

#include "overlay/PassmapInfo.h"
#include "picture/BMPExtImage.h"
#include "settings/RegistryVariables.h"
#include "settings/SettingsStore.h"
#include "support/TestPaths.h"

using testsupport::TempDir;

namespace {

// Binary mode keeps "\r\n" as written on every platform, which the caption comparison below relies
// on.
void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The two marked pixels lie in different rows and columns. A picture loaded upside down would move
// the 15 from row 2 to row 0, and the check on ScanLine(2)[4] would notice.
void WriteOverlayBmp(const std::filesystem::path& file) {
  TExtBitmap overlay;
  overlay.ResetGrey();
  overlay.SetSize(5, 3);
  overlay.ScanLine(1)[2] = 13;
  overlay.ScanLine(2)[4] = 15;
  overlay.SaveToFile(file.string());
}

}  // namespace

TEST(PassmapInfo, TheResultsFolderComesFromTheTrackerOrItsAppPath) {
  struct TCase {
    const char* what;
    std::optional<std::string> resultsPath;  // string value
    std::optional<int32_t> resultsNumber;    // the value stored with the wrong type
    std::optional<std::string> appPath;
    std::string expected;
  };
  // The fall-back keeps everything up to and including the last separator, of either kind:
  // "C:\Passmap\Passmap.exe" gives "C:\Passmap\", while a bare "Passmap" has none and gives an
  // empty folder. An empty or wrongly typed results path counts as not recorded.
  const std::vector<TCase> cases = {
      {"nothing recorded", {}, {}, {}, ""},
      {"results path", "/srv/tracker/results/", {}, "/opt/passmap/Passmap", "/srv/tracker/results/"},
      {"App Paths fall-back", {}, {}, "/opt/passmap/Passmap", "/opt/passmap/"},
      {"App Paths with Windows separators", {}, {}, "C:\\Passmap\\Passmap.exe", "C:\\Passmap\\"},
      {"empty results path", "", {}, "/opt/passmap/Passmap", "/opt/passmap/"},
      {"results path of the wrong type", {}, 7, "/opt/passmap/Passmap", "/opt/passmap/"},
      {"App Paths entry without a folder", {}, {}, "Passmap", ""},
  };
  for (const TCase& c : cases) {
    TempDir dir;
    TSettingsStore store(dir / "settings.json");
    // This asks whether the optional holds a value, not whether the text is non-empty, so the
    // "empty results path" case really stores an empty string. That differs from storing nothing.
    if (c.resultsPath) store.WriteString(PassmapKey, "ResultsPath", *c.resultsPath);
    if (c.resultsNumber) store.WriteInteger(PassmapKey, "ResultsPath", *c.resultsNumber);
    if (c.appPath) store.WriteString(AppPathsKey, "Passmap", *c.appPath);
    EXPECT_EQ(PassmapResultsFolder(store), c.expected) << c.what;
  }
}

TEST(PassmapInfo, FileNamesJoinTheFolderAndTheStem) {
  struct TCase {
    std::string folder, stem;
    TOverlayFileNames expected;
  };
  const std::vector<TCase> cases = {
      {"C:\\tracker\\results\\", "noaa15-0612",
       {"C:\\tracker\\results\\noaa15-0612ovl.bmp", "C:\\tracker\\results\\noaa15-0612ovl.txt"}},
      {"", "pass", {"passovl.bmp", "passovl.txt"}},
      {"/tracker/", "pass", {"/tracker/passovl.bmp", "/tracker/passovl.txt"}},
      // A stored folder without its separator is still a folder.
      {"/tracker", "pass", {"/tracker/passovl.bmp", "/tracker/passovl.txt"}},
  };
  for (const TCase& c : cases) {
    const TOverlayFileNames names = OverlayFileNames(c.folder, c.stem);
    EXPECT_EQ(names.Bitmap, c.expected.Bitmap);
    EXPECT_EQ(names.Caption, c.expected.Caption);
  }
}

// The bitmap and the caption are independent: a missing or refused bitmap must not keep the
// caption from loading, nor the other way round. A file that is simply absent is not reported as a
// problem.
TEST(PassmapInfo, LoadsTheBitmapAndTheCaptionWhenEachExists) {
  struct TCase {
    const char* what;
    bool bitmap, caption;
    const char* bitmapBytes;  // null: a real overlay BMP; "24": a 24-bit one
    const char* problemHas;   // in what LoadOverlayFiles says was left out
  };
  for (const TCase& c : std::vector<TCase>{
           {"both", true, true, nullptr, ""},
           {"a caption without a bitmap", false, true, nullptr, ""},
           {"a bitmap without a caption", true, false, nullptr, ""},
           {"an unreadable bitmap", true, true, "BM not a bitmap", "cannot be read ("},
           {"a 24-bit bitmap", true, true, "24", "is not an 8-bit bitmap"},
           {"neither", false, false, nullptr, ""}}) {
    TempDir dir;
    TSettingsStore store(dir / "settings.json");
    store.WriteString(PassmapKey, "ResultsPath", dir.path().string());  // no trailing separator
    if (c.bitmap) {
      // The null test has to come first, since building a std::string from a null pointer is
      // undefined.
      if (c.bitmapBytes && std::string(c.bitmapBytes) == "24") {
        // This is a well-formed BMP of the wrong depth, so it gets past reading and is refused for
        // its format, unlike the garbage bytes of the case before.
        TExtBitmap colour;
        colour.SetPixelFormat(pf24bit);
        colour.SetSize(5, 4);
        colour.SaveToFile((dir / "passovl.bmp").string());
      } else if (c.bitmapBytes) {
        WriteText(dir / "passovl.bmp", c.bitmapBytes);
      } else {
        WriteOverlayBmp(dir / "passovl.bmp");
      }
    }
    if (c.caption) WriteText(dir / "passovl.txt", "NOAA 14\r\n22 Dec 2026 10:14\r\n");

    TExtBitmap overlay;  // left over from an earlier file
    overlay.SetSize(9, 9);
    // Both outputs start with old content, so a load that merely skipped a missing file would
    // leave the 9 x 9 picture or this text behind and fail the checks below.
    std::string caption = "earlier caption";
    const std::string problem = LoadOverlayFiles(store, "pass", overlay, caption);
    // An empty problemHas is stricter than a search for it would be: every string contains the
    // empty string, so those cases compare the whole message with "".
    if (*c.problemHas)
      EXPECT_NE(problem.find(std::string(c.problemHas)), std::string::npos) << c.what << ": " << problem;
    else
      EXPECT_EQ(problem, "") << c.what;

    // Only the real 8-bit overlay counts as loaded. For both refused bitmaps the overlay must end
    // up empty, not half filled.
    const bool loaded = c.bitmap && !c.bitmapBytes;
    EXPECT_EQ(overlay.Empty(), !loaded) << c.what;
    if (loaded) {
      EXPECT_EQ(overlay.Width(), 5);
      EXPECT_EQ(overlay.PixelFormat(), pf8bit);
      EXPECT_EQ(overlay.ScanLine(1)[2], 13);
      EXPECT_EQ(overlay.ScanLine(2)[4], 15);
    }
    EXPECT_EQ(caption, c.caption ? "NOAA 14\r\n22 Dec 2026 10:14\r\n" : "") << c.what;
  }
}

// Nothing is stored, so the results folder is empty and the name stays the relative "passovl.txt",
// which the system resolves against the current folder.
TEST(PassmapInfo, WithoutAnyFolderTheFilesAreLookedUpInTheCurrentFolder) {
  TempDir dir;
  TSettingsStore store(dir / "settings.json");
  WriteText(dir / "passovl.txt", "caption");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  TExtBitmap overlay;
  std::string caption;
  LoadOverlayFiles(store, "pass", overlay, caption);
  // The current folder belongs to the whole process, so it is put back before the check and before
  // dir goes out of scope; later tests would otherwise run from the temporary folder.
  std::filesystem::current_path(previous);
  EXPECT_EQ(caption, "caption");
}
