// Picture files at the size of a 15-minute NOAA pass (2080 x 1800 pixels):
// PNG and JPEG writing, BMP reading, against a plain copy of the same pixels
// as the baseline. Throughput is in pixels/s ("items") and bytes/s of picture.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "picture/BMPExtImage.h"
#include "picture/BmpFormat.h"
#include "picture/JpegFiles.h"
#include "picture/PictureFiles.h"
#include "picture/PngOutput.h"

namespace {

// Times writing one synthetic grey picture to disk and decoding it from memory, with a memcpy of
// its pixels as the floor to compare with. Each benchmark fetches the shared picture before its
// timing loop, so building it is not measured. The two savers write a temporary file, report its
// size and delete it, while the two loaders encode their input once up front and then decode that
// buffer repeatedly. All finish in the same throughput helper, which makes their rates directly
// comparable.
constexpr int PassWidth = 2080;
constexpr int PassHeight = 1800;

// Smooth bands with noise of a few levels, which compresses like a real
// satellite picture rather than like a flat or a random one.
const TExtBitmap& PassPicture() {
  // Built on the first call and kept, since the library may call a benchmark function several
  // times while settling its iteration count.
  static const TExtBitmap picture = [] {
    TExtBitmap p;
    p.SetSize(PassWidth, PassHeight);
    // The fixed seed gives the same noise sequence on each run, so file sizes and timings can be
    // compared between runs.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < PassHeight; ++y) {
      uint8_t* row = p.ScanLine(y);
      for (int x = 0; x < PassWidth; ++x) {
        // Levels stay within 128 - 60 - 6 = 62 and 128 + 60 + 6 = 194, so the clamp only matters
        // if the amplitudes are raised.
        const int level = 128 + int(60 * std::sin(x / 97.0) * std::cos(y / 151.0)) + noise(random);
        row[x] = uint8_t(std::clamp(level, 0, 255));
      }
    }
    return p;
  }();
  return picture;
}

// The process id keeps benchmarks running at the same time from overwriting each other's files.
std::string TempName(const char* leaf) {
  return (std::filesystem::temp_directory_path() /
          ("orbitview-bench-" + std::to_string(::getpid()) + "-" + leaf))
      .string();
}

void SetPictureThroughput(benchmark::State& state) {
  const int64_t pixels = int64_t(PassWidth) * PassHeight;
  state.SetItemsProcessed(state.iterations() * pixels);
  // One byte per pixel, so bytes equal items: 3,744,000 per iteration, whatever the size of the
  // encoded file.
  state.SetBytesProcessed(state.iterations() * pixels);
}

void BM_CopyPictureBaseline(benchmark::State& state) {
  const TExtBitmap& picture = PassPicture();
  std::vector<uint8_t> copy(size_t(PassWidth) * PassHeight);
  for (auto _ : state) {
    std::memcpy(copy.data(), picture.Bits(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped.
    benchmark::ClobberMemory();
  }
  SetPictureThroughput(state);
}
BENCHMARK(BM_CopyPictureBaseline);

void BM_SavePng(benchmark::State& state) {
  const TExtBitmap& picture = PassPicture();
  const std::string name = TempName("bench.png");
  for (auto _ : state) SavePng(name, "Orbitview", picture);
  // Must come before the remove, as file_size throws when the file is missing.
  state.counters["file_bytes"] = double(std::filesystem::file_size(name));
  std::remove(name.c_str());
  SetPictureThroughput(state);
}
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond);

void BM_SaveJpeg(benchmark::State& state) {
  const TExtBitmap& picture = PassPicture();
  const std::string name = TempName("bench.jpg");
  const TPictureSaver saver;
  for (auto _ : state) benchmark::DoNotOptimize(saver.SaveJpeg(picture, name, int(state.range(0))));
  state.counters["file_bytes"] = double(std::filesystem::file_size(name));
  std::remove(name.c_str());
  SetPictureThroughput(state);
}
BENCHMARK(BM_SaveJpeg)->Arg(75)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_LoadBmp(benchmark::State& state) {
  const std::vector<uint8_t> bmp = PassPicture().SaveToMemory();
  TExtBitmap picture;
  for (auto _ : state) {
    DecodeBmp(bmp.data(), bmp.size(), true, picture);
    benchmark::DoNotOptimize(picture.Bits());
  }
  SetPictureThroughput(state);
}
BENCHMARK(BM_LoadBmp)->Unit(benchmark::kMillisecond);

void BM_LoadJpeg(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = EncodeJpeg(PassPicture(), 75);
  TExtBitmap picture;
  for (auto _ : state) {
    DecodeJpegToGrey(jpeg.data(), jpeg.size(), picture);
    benchmark::DoNotOptimize(picture.Bits());
  }
  SetPictureThroughput(state);
}
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
