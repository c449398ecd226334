/*
 * Checks how program settings are kept in a JSON file, read back with defaults, and turned into
 * values the program can use. A store holds typed values under a key path: Load fills it from the
 * file and Flush writes it out. TPersistedSettings and TRegistryFormInfo are built on a store and
 * a key, so in these tests the store must be declared first and outlive them. Tests about files
 * use a fresh temporary folder and often open a second store to see what reached the disk; the
 * others pass values through one store in memory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "settings/RegistryVariables.h"
#include "support/TestPaths.h"

namespace {

// The last part of the program's path names the key and the folder plays no part in it, so a bare
// program name works as well.
const std::string Key = ProgramKeyPath("/opt/orbitview/bin/Orbitview");

// Binary mode keeps the bytes as given, which the exact comparison with a kept backup needs. The
// temporary stream closes at the end of the statement, so the file is complete before a store
// opens it.
void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(SettingsStore, FirstStartGivesTheDefaults) {
  testsupport::TempDir dir;
  TSettingsStore store(dir / "settings.json");
  // The folder is empty: a missing file counts as a successful load with no problem to report.
  ASSERT_TRUE(store.Load());
  EXPECT_TRUE(store.LoadProblem().empty());
  TPersistedSettings s(store, Key, "Sans");
  EXPECT_EQ(s.OutputFormat.Value(), ofJPEG);
  EXPECT_TRUE(s.NoaaJpegOutput.Value());
  EXPECT_TRUE(s.CropNoise.Value());
  EXPECT_FALSE(s.LargeImage.Value());
  EXPECT_EQ(s.GammaCorrect.Value(), 1);
  EXPECT_TRUE(s.AutoBlack.Value());
  EXPECT_TRUE(s.AutoUpdate.Value());
  EXPECT_EQ(s.Sharpen.Value(), 1);
  EXPECT_TRUE(s.EqualiseHistogram.Value());
  EXPECT_EQ(s.SampleRate.Value(), 11025);
  EXPECT_EQ(s.SatelliteModel.Value(), 2);
  EXPECT_TRUE(s.TemperatureInCelsius.Value());
  EXPECT_EQ(s.OvlFontName.Value(), "Sans");
  EXPECT_EQ(s.OvlFontColour.Value(), 16776960);
  EXPECT_EQ(s.OvlBoundaryColour.Value(), 65535);
  EXPECT_EQ(s.OvlGridColour.Value(), 204);
  EXPECT_EQ(Key, "\\Software\\Quillmoor\\Orbitview");
}

TEST(SettingsStore, ValuesSurviveARestartWithTheirTypes) {
  testsupport::TempDir dir;
  const auto file = dir / "settings.json";
  {
    TSettingsStore store(file);
    store.Load();
    {
      // The inner scope ends the settings object before the flush, so the test holds whether a
      // value reaches the store when it is set or on destruction.
      TPersistedSettings s(store, Key, "Sans");
      s.SampleRate.SetValue(11012);
      s.CropNoise.SetValue(false);
      s.ImageFolder.SetValue("/data/pictures");
    }
    ASSERT_TRUE(store.Flush());
  }
  TSettingsStore store(file);
  ASSERT_TRUE(store.Load());
  TPersistedSettings s(store, Key, "Sans");
  EXPECT_EQ(s.SampleRate.Value(), 11012);
  EXPECT_FALSE(s.CropNoise.Value());
  EXPECT_EQ(s.ImageFolder.Value(), "/data/pictures");
  EXPECT_EQ(store.ReadString(Key, "SampleRate"), std::nullopt);  // stored as an integer
}

TEST(SettingsStore, ValueOfTheWrongTypeOrAnyNonZeroNumber) {
  TSettingsStore store("unused");
  store.WriteString(Key, "CropNoise", "no");      // a string where an integer belongs
  store.WriteInteger(Key, "LargeImage", 7);       // any non-zero number is true
  store.WriteInteger(Key, "ImageFolder", 3);      // an integer where a string belongs
  TPersistedSettings s(store, Key, "Sans");
  // CropNoise defaults to true and LargeImage to false. So the string "no" is ignored in favour of
  // the default rather than read as false, and the true below can come from nothing but the stored
  // 7.
  EXPECT_TRUE(s.CropNoise.Value());
  EXPECT_TRUE(s.LargeImage.Value());
  EXPECT_EQ(s.ImageFolder.Value(), "");
}

TEST(SettingsStore, RenamedProgramHasItsOwnKey) {
  TSettingsStore store("unused");
  store.WriteInteger(Key, "SampleRate", 11040);
  TPersistedSettings renamed(store, ProgramKeyPath("Orbitview2"), "Sans");
  // 11025 is the default. Getting 11040 here would mean that the new name had picked up the old
  // name's key.
  EXPECT_EQ(renamed.SampleRate.Value(), 11025);
}

TEST(SettingsStore, CorruptFileStartsWithDefaultsAndIsKept) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The cases fail at different depths: a string cut off before its closing quote, a wrong top
  // level, a value without its type and data, a number above the 32-bit limit of 2147483647, and a
  // type the store does not know.
  const std::vector<Case> cases = {
      {"not JSON", "{\"\\\\Software"},
      {"not an object", "[1, 2]"},
      {"untyped value", R"({"k": {"SampleRate": 11025}})"},
      {"integer out of range", R"({"k": {"v": {"type": "integer", "data": 99999999999}}})"},
      {"unknown type", R"({"k": {"v": {"type": "float", "data": 1.5}}})"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const auto file = dir / "settings.json";
    WriteText(file, c.text);
    TSettingsStore store(file);
    EXPECT_FALSE(store.Load()) << c.what;
    EXPECT_NE(store.LoadProblem().find("starting with default settings"), std::string::npos)
        << c.what;
    {
      TPersistedSettings s(store, Key, "Sans");
      EXPECT_EQ(s.SampleRate.Value(), 11025) << c.what;
    }
    // Once Flush has succeeded, the unreadable text must stand under the .corrupt name byte for
    // byte, and the settings path must load again.
    ASSERT_TRUE(store.Flush()) << c.what;
    std::ifstream kept(file.string() + ".corrupt");
    std::string keptText((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(keptText, c.text) << c.what;
    TSettingsStore again(file);
    EXPECT_TRUE(again.Load()) << c.what;
  }
}

// A file that cannot be opened gives an empty string, so a missing backup shows up as a failed
// comparison.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(SettingsStore, ASecondCorruptFileKeepsTheFirstBackup) {
  testsupport::TempDir dir;
  const auto file = dir / "settings.json";
  // Each round spoils the same path and uses a new store, as a restart would. The backup name must
  // therefore come from what is already in the folder: .corrupt, then .corrupt.1, then .corrupt.2.
  for (const char* text : {"first", "second", "third"}) {
    WriteText(file, text);
    TSettingsStore store(file);
    EXPECT_FALSE(store.Load());
    ASSERT_TRUE(store.Flush()) << store.FlushProblem();
  }
  EXPECT_EQ(ReadText(file.string() + ".corrupt"), "first");
  EXPECT_EQ(ReadText(file.string() + ".corrupt.1"), "second");
  EXPECT_EQ(ReadText(file.string() + ".corrupt.2"), "third");
}

TEST(SettingsStore, ASettingsFileBehindASymbolicLinkStaysThere) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "dotfiles");
  const auto kept = dir / "dotfiles" / "orbitview.json";
  const auto link = dir / "settings.json";
  WriteText(kept, "{}");
  std::filesystem::create_symlink(kept, link);
  TSettingsStore store(link);
  ASSERT_TRUE(store.Load());
  store.WriteInteger(Key, "SampleRate", 11000);
  // Renaming a new file over the link would replace the link and leave its target with the old
  // text. Reading the target directly afterwards shows that the value went through the link.
  ASSERT_TRUE(store.Flush()) << store.FlushProblem();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  TSettingsStore again(kept);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.ReadInteger(Key, "SampleRate"), 11000);
}

TEST(SettingsStore, UnwritableFolderIsReportedNotFatal) {
  testsupport::TempDir dir;
  // A plain file in the folder's place stops the write even for a user whom permission bits would
  // not stop.
  WriteText(dir / "blocker", "a file where a folder should be");
  TSettingsStore store(dir / "blocker" / "settings.json");
  EXPECT_TRUE(store.Load());
  store.WriteInteger(Key, "SampleRate", 11000);
  EXPECT_FALSE(store.Flush());
  EXPECT_FALSE(store.FlushProblem().empty());
}

TEST(SettingsStore, DirectoryAsTheFileIsRefused) {
  testsupport::TempDir dir;
  TSettingsStore store(dir.path());
  EXPECT_FALSE(store.Load());
  EXPECT_FALSE(store.LoadProblem().empty());
}

TEST(AppPaths, RegisterAndLookUp) {
  TSettingsStore store("unused");
  EXPECT_EQ(LookUpAppPath(store, "Passmap"), "");
  // The entry's name is taken from the last part of the path. The next line writes an entry by
  // hand, which fixes the layout: one string per program name under AppPathsKey.
  RegisterAppPath(store, "/opt/quillmoor/Orbitview");
  store.WriteString(AppPathsKey, "Passmap", "/opt/quillmoor/Passmap");
  EXPECT_EQ(LookUpAppPath(store, "Orbitview"), "/opt/quillmoor/Orbitview");
  EXPECT_EQ(LookUpAppPath(store, "Passmap"), "/opt/quillmoor/Passmap");
  store.WriteInteger(AppPathsKey, "Broken", 5);
  EXPECT_EQ(LookUpAppPath(store, "Broken"), "");
}

// Stands in for a real window: the getters answer from plain fields the test can change, and the
// setters also log their order.
class TFakeWindow : public TFormGeometry {
public:
  int32_t state = 0, left = 192, top = 107, width = 684, height = 520;
  std::vector<std::string> calls;
  int32_t FormState() const override { return state; }
  int32_t FormLeft() const override { return left; }
  int32_t FormTop() const override { return top; }
  int32_t FormWidth() const override { return width; }
  int32_t FormHeight() const override { return height; }
  void SetFormState(int32_t s) override {
    calls.push_back("state");
    state = s;
  }
  void SetFormBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
    calls.push_back("bounds");
    left = l, top = t, width = w, height = h;
  }
};

TEST(FormInfo, GeometryRestoredBeforeShowAndSavedAtExit) {
  TSettingsStore store("unused");
  TFakeWindow window;
  {
    // Saving happens in the destructor, which reads the window at that moment, so the window must
    // outlive this object.
    TRegistryFormInfo info(store, Key, window);
    window.state = 2;  // the user maximised the window
    window.left = 10;
  }
  EXPECT_EQ(store.ReadInteger(Key, "FormState"), 2);
  EXPECT_EQ(store.ReadInteger(Key, "FormLeft"), 10);
  EXPECT_EQ(store.ReadInteger(Key, "FormHeight"), 520);

  TFakeWindow next;
  TRegistryFormInfo info(store, Key, next);
  info.Apply();
  // The state must be set before the bounds, and each just once. The 10 checked below comes from
  // the store, as a new fake window starts at 192.
  EXPECT_EQ(next.calls, (std::vector<std::string>{"state", "bounds"}));
  EXPECT_EQ(next.state, 2);
  EXPECT_EQ(next.left, 10);
}

// Each function has its own range: code 3 is valid for gamma and model but gives the default for
// sharpening, bandwidth and format, while 4 and -1 give defaults throughout. Model 0 becomes 2,
// since models start at 1. Sample rates from 10900 to 11150 inclusive are kept; 11151 becomes
// 11025, not the nearer edge.
TEST(SettingCodes, OutOfRangeValuesFallBackToDefaults) {
  struct Case {
    int32_t code;
    double gamma;
    int32_t sharpen, model, bandwidth, outputFormat;
  };
  const Case cases[] = {
      {0, 1.0, 0, 2, 0, ofBMP}, {1, 1.5, 1, 1, 1, ofJPEG}, {2, 2.2, 2, 2, 2, ofPNG},
      {3, 3.5, 1, 3, 0, ofJPEG}, {4, 1.5, 1, 2, 0, ofJPEG}, {-1, 1.5, 1, 2, 0, ofJPEG},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(GammaForSetting(c.code), c.gamma) << c.code;
    EXPECT_EQ(SharpenForSetting(c.code), c.sharpen) << c.code;
    EXPECT_EQ(SatelliteModelForSetting(c.code), c.model) << c.code;
    EXPECT_EQ(DetectorBandwidthForSetting(c.code), c.bandwidth) << c.code;
    EXPECT_EQ(OutputFormatForSetting(c.code), c.outputFormat) << c.code;
  }
  // Rates the window can set stay; others would size the decoder's buffers.
  for (const auto& [stored, used] : std::vector<std::pair<int32_t, int32_t>>{
           {10900, 10900}, {11012, 11012}, {11150, 11150}, {10899, 11025}, {11151, 11025},
           {0, 11025}, {-11025, 11025}, {INT32_MAX, 11025}})
    EXPECT_EQ(SampleRateForSetting(stored), used) << stored;
}

}  // namespace
