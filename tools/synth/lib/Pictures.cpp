/*
 * Turns a user's picture, from a PNG file or from memory, into 8-bit grey of exactly the size a
 * picture area needs. GivenPicture chooses the source and passes it through Resample; files go
 * through ReadPng first. Bad input ends in a SynthError, while an empty optional only means that
 * the options name no picture.
 */
#include "Pictures.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace synth {
namespace {

// Larger pictures are refused rather than risking an enormous allocation.
constexpr uint64_t MaxPixels = 64ull << 20;

}  // namespace

Image ReadPng(const std::filesystem::path& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  const std::string name = path.string();
  if (!png_image_begin_read_from_file(&png, name.c_str()))
    throw SynthError("cannot read picture " + name + ": " + png.message);
  // Only the header has been read so far, so the size is checked before any pixel memory is
  // claimed. Without the 64-bit cast, 65536 x 65536 would wrap to 0 and pass.
  if (png.width == 0 || png.height == 0 ||
      static_cast<uint64_t>(png.width) * png.height > MaxPixels) {
    png_image_free(&png);
    throw SynthError("cannot use picture " + name + ": " + std::to_string(png.width) + " x " +
                     std::to_string(png.height) + " pixels is outside 1 .. " +
                     std::to_string(MaxPixels) + " pixels");
  }
  // PNG_IMAGE_SIZE depends on the format, so this has to come before the resize; grey makes it one
  // byte per pixel.
  png.format = PNG_FORMAT_GRAY;
  Image image;
  image.Width = static_cast<int>(png.width);
  image.Height = static_cast<int>(png.height);
  image.Pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    throw SynthError("cannot read picture " + name + ": " + message);
  }
  return image;
}

Image Resample(const Image& image, int width, int height) {
  Image out;
  out.Width = width;
  out.Height = height;
  out.Pixels.resize(static_cast<size_t>(width) * height);
  if (image.Width == 0 || image.Height == 0 || width == 0 || height == 0) return out;
  auto source = [](int i, int from, int to) {
    // The last output index lands on the last source pixel: from 100 to 909 pixels, i = 908 gives
    // 99. A single output pixel takes source 0, which avoids dividing by to - 1 = 0.
    return (from == 1 || to == 1) ? 0.0 : static_cast<double>(i) * (from - 1) / (to - 1);
  };
  for (int y = 0; y < height; ++y) {
    const double sy = source(y, image.Height, height);
    const int y0 = std::min(static_cast<int>(sy), image.Height - 1);
    // On the last row y0 + 1 would lie outside the picture; the clamp repeats that row.
    const int y1 = std::min(y0 + 1, image.Height - 1);
    const double fy = sy - y0;
    for (int x = 0; x < width; ++x) {
      const double sx = source(x, image.Width, width);
      const int x0 = std::min(static_cast<int>(sx), image.Width - 1);
      const int x1 = std::min(x0 + 1, image.Width - 1);
      const double fx = sx - x0;
      const double top = image.At(x0, y0) + (image.At(x1, y0) - image.At(x0, y0)) * fx;
      const double bottom = image.At(x0, y1) + (image.At(x1, y1) - image.At(x0, y1)) * fx;
      out.Pixels[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(std::lround(top + (bottom - top) * fy));
    }
  }
  return out;
}

std::optional<Image> GivenPicture(const Options& options, int index, int width, int height) {
  if (!options.PictureFiles.empty()) {
    // The index is clamped to the last picture, so index 1 with one file uses file 0. Files take
    // precedence over in-memory pictures.
    const size_t i = std::min<size_t>(index, options.PictureFiles.size() - 1);
    return Resample(ReadPng(options.PictureFiles[i]), width, height);
  }
  if (!options.PictureImages.empty()) {
    const size_t i = std::min<size_t>(index, options.PictureImages.size() - 1);
    const Image& given = options.PictureImages[i];
    if (given.Width <= 0 || given.Height <= 0 ||
        given.Pixels.size() != static_cast<size_t>(given.Width) * given.Height)
      throw SynthError("picture " + std::to_string(i + 1) + " has no pixels or the wrong pixel count");
    return Resample(given, width, height);
  }
  return std::nullopt;
}

}  // namespace synth
