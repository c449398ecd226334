#pragma once

// Writing a file so that a reader sees the old content or the whole new one:
// the archive's index, pages and thumbnails all go through here.

#include <filesystem>
#include <string>

// False with the reason when the file could not be written; the target is
// then unchanged.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content,
                         std::string& problem);
