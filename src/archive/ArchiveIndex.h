#pragma once

// The archive's index: index.json (every recording with what its record
// says) and index.html (a gallery of the passes, with a page per pass),
// plain files that a browser opens from the disk without a server.

#include <filesystem>
#include <string>
#include <vector>

#include "archive/ArchiveEntry.h"

std::string IndexJson(const std::vector<TArchiveEntry>& entries);
std::string GalleryHtml(const std::vector<TArchiveEntry>& entries);
std::string PassPageHtml(const TArchiveEntry& entry);

// index.json and index.html in outputFolder, each replaced whole. False
// with the reason when either could not be written.
bool WriteArchiveIndex(const std::filesystem::path& outputFolder,
                       const std::vector<TArchiveEntry>& entries, std::string& problem);
// The pass's page beside its pictures.
bool WritePassPage(const std::filesystem::path& outputFolder, const TArchiveEntry& entry,
                   std::string& problem);

// Rebuilds index.json, index.html, the pass pages and missing thumbnails of
// outputFolder from the run reports below it alone. Returns the exit code:
// 0, or 4 when a file could not be written (the reason on err).
int RebuildArchiveIndex(const std::filesystem::path& outputFolder, std::FILE* err);
