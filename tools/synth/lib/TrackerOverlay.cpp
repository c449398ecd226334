/*
 * Draws grid and coastline marks as palette indices from the recording's line truth, then
 * serialises them as a BMP beside a caption file. MakeTrackerOverlay works purely in memory;
 * WriteTrackerOverlay passes its pixels through EncodeOverlayBmp and writes both files.
 * MakeOverlayFolder stands apart and has to run before the writing, which does not create the
 * folder itself. Failures surface as SynthError.
 */
#include "TrackerOverlay.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "TestScene.h"

namespace synth {

namespace {

constexpr int HalfLineWords = 1040;
constexpr int ImageStartWord = 86;  // of each half-line
constexpr int ImageWords = 909;
constexpr int MinuteLines = 120;
constexpr int GridColumnStep = 101;

// Least significant byte first, as BMP fields require, whatever the host's byte order: 1040 goes
// out as 16, 4, 0, 0.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

TrackerOverlay MakeTrackerOverlay(const Options& options, const Recording& recording) {
  if (recording.Truth.Format != Format::Noaa)
    throw SynthError("--overlay needs --format noaa (the tracker's overlay is for NOAA passes)");
  const Truth& truth = recording.Truth;
  TrackerOverlay overlay;
  overlay.Lead = MinuteLines - truth.Noaa.MarkerLine % MinuteLines;

  const int lines = int(truth.Lines.size());
  Image& px = overlay.Pixels;
  px.Width = HalfLineWords;
  // The tracker predicts the whole pass: a little beyond the recording too.
  px.Height = overlay.Lead + lines + MinuteLines / 2;
  px.Pixels.assign(size_t(px.Width) * size_t(px.Height), 0);
  // Marks outside the frame are dropped, so callers need not clip. A later mark replaces an
  // earlier one, which makes the drawing order matter.
  auto mark = [&](int row, int column, uint8_t index) {
    if (row >= 0 && row < px.Height && column >= 0 && column < px.Width)
      px.Pixels[size_t(row) * size_t(px.Width) + size_t(column)] = index;
  };
  const int imageColumn = ImageStartWord;

  // Vertical grid lines first, so that the minute rows and the coastline
  // cross them.
  for (const LineTruth& line : truth.Lines) {
    if (line.PictureRow < 0) continue;
    for (int x = 0; x < ImageWords; x += GridColumnStep)
      mark(line.Line + overlay.Lead, imageColumn + x, OverlayGridIndex);
  }
  // Runs over the full height, including the rows before and after the recording, unlike the
  // vertical lines, which need a picture row.
  for (int row = 0; row < px.Height; row += MinuteLines)
    for (int x = 0; x < ImageWords; ++x) mark(row, imageColumn + x, OverlayGridIndex);

  // The map is rebuilt from the picture's size alone, so it matches the pixels only when no
  // picture was supplied through the options.
  if (options.PictureFiles.empty() && options.PictureImages.empty() && truth.Picture.Height > 0) {
    const SceneMap map(truth.Picture.Width, truth.Picture.Height);
    // Returns 1 for a bright square, 0 for a dark one and -1 elsewhere, so the checkerboard's
    // border with the cloud band does not count as an edge.
    auto checker = [&](int x, int y) {
      const auto kind = map.Points[size_t(y) * size_t(map.Width) + size_t(x)].Kind;
      return kind == ScenePoint::CheckerOn ? 1 : kind == ScenePoint::CheckerOff ? 0 : -1;
    };
    for (const LineTruth& line : truth.Lines) {
      const int y = line.PictureRow;
      if (y < 0 || y >= map.Height) continue;
      for (int x = 0; x < map.Width; ++x) {
        const int here = checker(x, y);
        // Only the bright side of an edge is marked, which keeps the line one pixel wide instead
        // of two.
        if (here != 1) continue;
        const bool edge = (x > 0 && checker(x - 1, y) == 0) ||
                          (x + 1 < map.Width && checker(x + 1, y) == 0) ||
                          (y > 0 && checker(x, y - 1) == 0) ||
                          (y + 1 < map.Height && checker(x, y + 1) == 0);
        if (edge) mark(line.Line + overlay.Lead, imageColumn + x, OverlayCoastIndex);
      }
    }
  }
  overlay.Caption = "Orbitview synthesized NOAA pass\r\nminute marker on line " +
                    std::to_string(truth.Noaa.MarkerLine) + "\r\n";
  return overlay;
}

std::vector<uint8_t> EncodeOverlayBmp(const Image& pixels) {
  // BMP rows are padded to a multiple of four bytes: width 1040 stays 1040, while 1041 would
  // become 1044 with three zero bytes.
  const uint32_t rowBytes = (uint32_t(pixels.Width) + 3) & ~3u;
  const uint32_t offset = 14 + 40 + 256 * 4;
  const uint32_t size = offset + rowBytes * uint32_t(pixels.Height);
  std::vector<uint8_t> out;
  out.reserve(size);
  out.push_back('B');
  out.push_back('M');
  Put32(out, size);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, uint32_t(pixels.Width));
  Put32(out, uint32_t(pixels.Height));  // bottom-up rows
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, rowBytes * uint32_t(pixels.Height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 256);
  Put32(out, 256);
  for (int i = 0; i < 256; ++i) {
    uint8_t r = uint8_t(i), g = uint8_t(i), b = uint8_t(i);
    if (i == OverlayGridIndex) r = 255, g = 0, b = 0;
    if (i == OverlayCoastIndex) r = 255, g = 255, b = 0;
    // Palette entries are stored blue, green, red, then a reserved zero.
    out.push_back(b);
    out.push_back(g);
    out.push_back(r);
    out.push_back(0);
  }
  // The positive height in the header means the bottom row comes first.
  for (int y = pixels.Height - 1; y >= 0; --y) {
    const uint8_t* row = pixels.Row(y);
    out.insert(out.end(), row, row + pixels.Width);
    out.insert(out.end(), rowBytes - uint32_t(pixels.Width), 0);
  }
  return out;
}

void MakeOverlayFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw SynthError("cannot create the overlay folder " + folder.string() + ": " + ec.message());
  // Catches a path that exists but is no directory, should the creation call report no error for
  // it.
  if (!std::filesystem::is_directory(folder, ec))
    throw SynthError("cannot create the overlay folder " + folder.string() + ": it is not a folder");
}

void WriteTrackerOverlay(const std::filesystem::path& folder, const std::filesystem::path& wave,
                         const TrackerOverlay& overlay) {
  std::string stem = wave.filename().string();
  // Without a dot, find gives npos and the whole name is kept; "pass.a.wav" gives "pass".
  stem = stem.substr(0, stem.find('.'));
  const std::vector<uint8_t> bmp = EncodeOverlayBmp(overlay.Pixels);
  const struct {
    std::filesystem::path name;
    const char* data;
    size_t size;
  } files[] = {{folder / (stem + "ovl.bmp"), reinterpret_cast<const char*>(bmp.data()), bmp.size()},
               {folder / (stem + "ovl.txt"), overlay.Caption.data(), overlay.Caption.size()}};
  for (const auto& file : files) {
    // Cleared so that the message cannot quote an error left by an earlier call.
    errno = 0;
    std::ofstream out(file.name, std::ios::binary | std::ios::trunc);
    out.write(file.data, std::streamsize(file.size));
    // Closing flushes the buffer, so the check after it also sees failures that write did not
    // report.
    out.close();
    if (!out)
      throw SynthError("cannot write the overlay file " + file.name.string() +
                       (errno ? std::string(": ") + std::strerror(errno) : std::string()));
  }
}

}  // namespace synth
