/*
 * Checks the texts of the dialogs and the reading of a typed sample rate, through plain functions
 * that need no window. Fixed inputs are compared with exact results; for values that change with
 * the build, such as library versions and the build date, only the form is checked.
 */
#include <gtest/gtest.h>

#include <regex>

#include "controller/AboutText.h"
#include "controller/ProgramHelp.h"
#include "controller/SampleRateEntry.h"

// A whole number, with spaces around it or a plus sign, is limited to 10900 to 11150, even when it
// is too large for an integer type. Text that is not entirely a whole number gives the lower
// limit: "11025.5" becomes 10900, not 11025.
TEST(UserSampleRateEntry, TypedTextIsBroughtIntoRange) {
  const struct {
    const char* text;
    int32_t rate;
  } cases[] = {
      {"11025", 11025}, {"10900", 10900}, {"11150", 11150}, {" 11000 ", 11000}, {"+11001", 11001},
      {"12000", 11150}, {"10899", 10900}, {"0", 10900},     {"-11025", 10900},  {"99999999999999999999", 11150},
      {"", 10900},      {"  ", 10900},    {"abc", 10900},   {"11025 Hz", 10900}, {"11025.5", 10900},
      {"1e4", 10900},   {"-", 10900},     {"-99999999999999999999", 10900},
  };
  for (const auto& c : cases) EXPECT_EQ(UserSampleRateFromText(c.text), c.rate) << '"' << c.text << '"';
}

TEST(AboutText, CaptionAndVersionLine) {
  EXPECT_EQ(AboutCaption("Orbitview"), "About Quillmoor's Orbitview");
  EXPECT_EQ(VersionLabel("C:/Programs/Orbitview.exe", "1.2.3.4", "2026-12-22"),
            "Orbitview.exe 1.2.3.4, 2026-12-22");
  // Only the last part of the path is shown, with its extension if it has one.
  EXPECT_EQ(VersionLabel("/usr/bin/orbitview", "0.1.0", "2026-01-02"), "orbitview 0.1.0, 2026-01-02");
  // The number --version prints.
  EXPECT_EQ(VersionText({}), "orbitview " + ProgramVersionText() + "\n");
  EXPECT_TRUE(std::regex_match(ProgramBuildDate(), std::regex(R"(\d{4}-\d{2}-\d{2})"))) << ProgramBuildDate();
}

TEST(AboutText, WebAddressGetsTheSchemeOnce) {
  // An empty address stays empty rather than becoming a bare scheme.
  EXPECT_EQ(WebAddress(""), "");
  EXPECT_EQ(WebAddress("www.example.org/x"), "https://www.example.org/x");
  EXPECT_EQ(WebAddress("http://www.example.org"), "http://www.example.org");
  EXPECT_EQ(WebAddress("https://www.example.org"), "https://www.example.org");
}

TEST(AboutText, LibrariesAreTheLinkedOnesWithTheirVersions) {
  const std::vector<std::string> libraries = AboutLibraries({"Toolkit 1.2"});
  ASSERT_GE(libraries.size(), 3u);
  // rfind with position 0 matches only at the start, which leaves the version after the name free.
  EXPECT_EQ(libraries[0].rfind("Orbitview image primitives ", 0), 0u) << libraries[0];
  EXPECT_EQ(libraries[1].rfind("Orbitview signal primitives ", 0), 0u) << libraries[1];
  EXPECT_EQ(libraries[2], "Toolkit 1.2");
  // Each named once, with a version number.
  for (const char* name : {"libpng ", "libjpeg ", "libsndfile ", "libsoxr "}) {
    int found = 0;
    for (const std::string& library : libraries)
      if (library.rfind(name, 0) == 0) {
        ++found;
        EXPECT_TRUE(std::regex_search(library, std::regex(R"( \d+\.\d+)"))) << library;
        EXPECT_EQ(library.find("-"), std::string::npos) << library;  // no "libsoxr-0.1.3"
      }
    EXPECT_EQ(found, 1) << name;
  }
  EXPECT_EQ(LibraryLabel({"a 1", "b 2"}), "a 1\nb 2");
  EXPECT_EQ(LibraryLabel({}), "");
}
