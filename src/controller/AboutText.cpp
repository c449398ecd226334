/*
 * Builds the about box's strings from build-time macros, the arguments and the versions the linked
 * libraries report. AboutLibraries gathers a list that LibraryLabel can join for display; the
 * other functions stand alone.
 */
#include "controller/AboutText.h"

#include <cstdio>
#include <filesystem>

#include "OrbitviewVersion.h"
#include "controller/ProgramHelp.h"
#include "vendor/ipl/ipl.h"
#include "vendor/nsp/nsp.h"

TProgramVersion ProgramVersion() {
  return {ORBITVIEW_VERSION_MAJOR, ORBITVIEW_VERSION_MINOR, ORBITVIEW_VERSION_PATCH, ORBITVIEW_VERSION_TWEAK};
}

std::string ProgramVersionText() { return ORBITVIEW_VERSION; }

std::string ProgramBuildDate() { return ORBITVIEW_BUILD_DATE; }

std::string AboutCaption(const std::string& productName) { return "About Quillmoor's " + productName; }

std::string VersionLabel(const std::string& programFile, const std::string& version,
                         const std::string& buildDate) {
  return std::filesystem::path(programFile).filename().string() + " " + version + ", " + buildDate;
}

// The scheme test looks for "://" anywhere in the label, not just near its start, and returns a
// label that has it unchanged.
std::string WebAddress(const std::string& label) {
  if (label.empty()) return {};
  return label.find("://") == std::string::npos ? "https://" + label : label;
}

std::vector<std::string> AboutLibraries(const std::vector<std::string>& toolkit) {
  std::vector<std::string> libraries{iplLibraryVersion(), nspLibraryVersion()};
  libraries.insert(libraries.end(), toolkit.begin(), toolkit.end());
  for (const auto& [name, version] : LibraryVersions()) libraries.push_back(name + " " + version);
  return libraries;
}

std::string LibraryLabel(const std::vector<std::string>& libraries) {
  std::string label;
  for (const std::string& library : libraries) {
    // The break goes before an entry once label has text, so "a" and "b" give two lines with no
    // break after the last.
    if (!label.empty()) label += '\n';
    label += library;
  }
  return label;
}
