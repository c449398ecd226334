#pragma once

// Pictures given by the user: PNG files read as greyscale, and resampling to
// a picture area's size.

#include <filesystem>
#include <optional>

#include "Synth.h"

namespace synth {

// Any PNG (grey, palette, RGB, with or without alpha, 1 to 16 bits) as 8-bit
// grey. Throws SynthError naming the file when it cannot be read.
Image ReadPng(const std::filesystem::path& path);

// Bilinear resampling with pixel centres aligned (the corners map to the
// corners' centres).
Image Resample(const Image& image, int width, int height);

// The picture for area `index` (0: the main picture or NOAA channel A,
// 1: NOAA channel B) resampled to width x height, or nothing when the options
// give none. For index 1 a single given picture serves.
std::optional<Image> GivenPicture(const Options& options, int index, int width, int height);

}  // namespace synth
