#pragma once

// The texts of --help and --version.

#include <string>
#include <utility>
#include <vector>

// The full --help text: forms, option letters, long options, exit codes.
std::string ProgramHelp();

// Name and version of each library the program is built with, the core's
// only; a front end adds its toolkit's.
std::vector<std::pair<std::string, std::string>> LibraryVersions();

// "orbitview VERSION" and one line per library.
std::string VersionText(const std::vector<std::pair<std::string, std::string>>& libraries);
