#pragma once

// The texts of the about box, apart from the window: the caption, the
// version line, the web address and the list of linked libraries.

#include <string>
#include <vector>

struct TProgramVersion {
  int Major = 0;
  int Minor = 0;
  int Release = 0;
  int Build = 0;
};

// This build's four-part version, the version as --version prints it
// ("0.1.0"), and the day it was configured.
TProgramVersion ProgramVersion();
std::string ProgramVersionText();
std::string ProgramBuildDate();

constexpr const char* AboutProductName = "Orbitview";
constexpr const char* AboutWebSite = "www.quillmoor.example/orbitview";
constexpr const char* AboutComments = "May not be reproduced without permission";

// "About Quillmoor's " + product name.
std::string AboutCaption(const std::string& productName);
// The program file's name without folder, a space and the version as
// --version prints it, ", " and the build date: "orbitview 0.1.0, 2026-12-22"
// (one version number wherever the program shows it).
std::string VersionLabel(const std::string& programFile, const std::string& version,
                         const std::string& buildDate);
// The address the web-site label opens: the label's text with the web
// scheme in front unless it names a scheme already; empty for an empty label.
std::string WebAddress(const std::string& label);

// "name version" of each library the program is built with: the image and
// signal primitive layers first, then the toolkit's entries (a front end's
// own, such as "Qt 6.4.2"), then the core's file and format libraries.
std::vector<std::string> AboutLibraries(const std::vector<std::string>& toolkit);
// One library a line, separated by '\n'.
std::string LibraryLabel(const std::vector<std::string>& libraries);
