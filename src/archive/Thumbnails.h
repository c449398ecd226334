#pragma once

// The small picture of a pass that the gallery shows: made once from its
// false-colour or main picture, beside the pictures.

#include <filesystem>
#include <string>

#include "archive/ArchiveEntry.h"

// Pixels across a thumbnail: two rows of cards on a phone, sharp on a
// desktop's grid.
inline constexpr int ThumbnailWidth = 320;

// "sub/pass.wav-c.jpg" -> "sub/pass.wav-c.thumb.jpg".
std::string ThumbnailNameFor(const std::string& picture);

// The thumbnail of a pass whose files (relative to folder) these are,
// written beside its false-colour or main picture unless it is there
// already. A JPEG picture is scaled down; a picture of another format is
// shown as it is (its own path is returned). Empty when there is no such
// picture or it cannot be read.
std::string MakeThumbnail(const std::filesystem::path& folder, const std::vector<TArchiveFile>& files);

// Scales a JPEG picture down to ThumbnailWidth pixels across (a narrower
// one is kept as wide as it is) and writes it as JPEG. False when the
// picture cannot be read or the thumbnail written.
bool WriteThumbnail(const std::filesystem::path& picture, const std::filesystem::path& thumbnail);
