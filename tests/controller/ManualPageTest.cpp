// The manual page against the program: every long option and every exit
// code the program knows is described there.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "controller/ExitCodes.h"
#include "controller/ProgramOptions.h"

namespace {

std::string ManualPage(const char* name) {
  std::ifstream in(std::string(ORBITVIEW_SOURCE_DIR) + "/data/man/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// roff writes a minus sign of an option as "\-".
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

TEST(ManualPage, DescribesEveryLongOptionAndExitCode) {
  const std::string page = ManualPage("orbitview.1");
  ASSERT_FALSE(page.empty());
  for (const TLongOption& option : LongOptions())
    EXPECT_NE(page.find(Roff(std::string("--") + option.Name)), std::string::npos) << option.Name;

  const size_t exitStatus = page.find(".SH EXIT STATUS");
  ASSERT_NE(exitStatus, std::string::npos);
  const std::string section = page.substr(exitStatus, page.find(".SH", exitStatus + 1) - exitStatus);
  for (const TExitCodeText& exit : ExitCodeTexts())
    EXPECT_NE(section.find(".TP\n.B " + std::to_string(int(exit.Code)) + "\n"), std::string::npos)
        << "exit code " << exit.Code;
}

}  // namespace
