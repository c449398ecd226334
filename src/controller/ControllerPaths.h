#pragma once

#include <filesystem>
#include <string>

// Where the controller finds and keeps its files.
struct TControllerPaths {
  std::string ProgramFile;                   // the program's full path (App Paths, settings key)
  std::filesystem::path DataFolder;          // per-user: colour maps, NOAA statistics files
  std::filesystem::path InstalledDataFolder; // read-only maps shipped with the program; may be empty
};
