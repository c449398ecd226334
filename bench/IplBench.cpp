// Image primitives on picture sizes of a NOAA pass (about 15 minutes, 1800
// lines): the resampling to APT words, the sharpening convolution and the
// 65536-level equalisation. Each has a naive counterpart (the obvious
// per-pixel loop) as the baseline; items are destination pixels.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vendor/ipl/ipl.h"

namespace {

// Times resampling, convolution and histogram calls on 16-bit single-channel images, with the
// loops they are measured against. A benchmark builds its Picture objects before the timed loop,
// repeats one operation on them and ends in CountPixels, which turns the iteration count into a
// pixel rate. Where a library call has a naive partner, both use the same seed and sizes and so
// start from identical pixels. Table ties the histogram buffers to the structure the library
// reads, and its counts are shared by the histogram and equalisation steps.
constexpr int kRows = 1800;

struct Picture {
  IplImage* image = nullptr;
  Picture(int width, int height, uint32_t seed) {
    image = iplCreateImageHeader(1, 0, IPL_DEPTH_16U, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL,
                                 IPL_ALIGN_QWORD, width, height, nullptr, nullptr, nullptr, nullptr);
    // The header was created without pixel data; this call allocates it and fills it with 0. A
    // seed of 0 relies on that fill, as the constructor then returns with the picture blank.
    iplAllocateImage(image, 1, 0);
    if (seed == 0) return;
    // Smooth content with noise, like a calibrated picture on the 16-bit scale.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 800.0f);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(image->imageData + std::ptrdiff_t(y) * image->widthStep);
      for (int x = 0; x < width; ++x) {
        // The waves span 10000 to 50000 and the noise has a deviation of 800, so values stay far
        // inside the 16-bit range. The clamp on the next line still matters, because converting an
        // out-of-range float to uint16_t is undefined.
        const float v = 30000.0f + 20000.0f * std::sin(x * 0.01f) * std::cos(y * 0.02f) + noise(rng);
        row[x] = uint16_t(std::clamp(v, 0.0f, 65535.0f));
      }
    }
  }
  ~Picture() { iplDeallocate(image, IPL_IMAGE_ALL); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Rows are found through widthStep, which counts bytes and may include alignment padding, so the
  // offset is added to the byte pointer before the cast. Widening y first keeps the product out of
  // int.
  uint16_t* Row(int y) const { return reinterpret_cast<uint16_t*>(image->imageData + std::ptrdiff_t(y) * image->widthStep); }
};

void CountPixels(benchmark::State& state, const IplImage* image) {
  // The cast comes first so that the whole product is 64-bit: at 3120 x 1800 pixels, 383
  // iterations already exceed a 32-bit int.
  state.SetItemsProcessed(int64_t(state.iterations()) * image->width * image->height);
}

// ---- Resampling ----------------------------------------------------------

void BM_IplZoomCubic2080To3120(benchmark::State& state) {
  Picture src(2080, kRows, 1), dst(3120, kRows, 0);
  for (auto _ : state) {
    // The factors are destination over source, 3/2 across and 1/1 down, and must agree with the
    // picture sizes: 2080 * 3 / 2 = 3120.
    iplZoom(src.image, dst.image, 3, 2, 1, 1, IPL_INTER_CUBIC);
    benchmark::ClobberMemory();
  }
  CountPixels(state, dst.image);
}
BENCHMARK(BM_IplZoomCubic2080To3120)->Unit(benchmark::kMillisecond);

void BM_IplDecimateCubic5512To2080(benchmark::State& state) {
  Picture src(5512, kRows, 2), dst(2080, kRows, 0);
  for (auto _ : state) {
    iplDecimate(src.image, dst.image, 2080, 5512, 1, 1, IPL_INTER_CUBIC);
    benchmark::ClobberMemory();
  }
  CountPixels(state, dst.image);
}
BENCHMARK(BM_IplDecimateCubic5512To2080)->Unit(benchmark::kMillisecond);

void BM_IplZoomLinearRows3To2(benchmark::State& state) {
  // Multiplying before dividing gives the exact 2700 rows that the 3:2 vertical factor needs.
  Picture src(3120, kRows, 3), dst(3120, kRows * 3 / 2, 0);
  for (auto _ : state) {
    iplZoom(src.image, dst.image, 1, 1, 3, 2, IPL_INTER_LINEAR);
    benchmark::ClobberMemory();
  }
  CountPixels(state, dst.image);
}
BENCHMARK(BM_IplZoomLinearRows3To2)->Unit(benchmark::kMillisecond);

// Baseline: per destination pixel, 4 x 4 taps with the kernel evaluated in place.
double Cubic(double d) {
  d = std::abs(d);
  // The two pieces meet at 0 for d = 1, and the weights of four neighbouring taps add up to 1.
  // Halfway between two pixels they are -0.0625, 0.5625, 0.5625 and -0.0625.
  if (d < 1.0) return 1.5 * d * d * d - 2.5 * d * d + 1.0;
  if (d < 2.0) return -0.5 * d * d * d + 2.5 * d * d - 4.0 * d + 2.0;
  return 0.0;
}

void BM_NaiveZoomCubic2080To3120(benchmark::State& state) {
  Picture src(2080, kRows, 1), dst(3120, kRows, 0);
  const int sw = src.image->width, sh = src.image->height;
  for (auto _ : state) {
    for (int y = 0; y < dst.image->height; ++y) {
      // The height does not change, so sy is the row itself: Cubic gives 1 for j = y and 0 for the
      // other three rows, which are still evaluated.
      const double sy = std::clamp(double(y), 0.0, double(sh - 1));
      for (int x = 0; x < dst.image->width; ++x) {
        // Pixel centres are mapped, not pixel corners: x = 1 gives 1.5 * 2 / 3 - 0.5 = 0.5. At x =
        // 0 the result is -0.167 and at x = 3119 it is 2079.167, so both are clamped to the
        // nearest source pixel.
        const double sx = std::clamp((x + 0.5) * 2.0 / 3.0 - 0.5, 0.0, double(sw - 1));
        double sum = 0.0;
        for (int j = int(sy) - 1; j <= int(sy) + 2; ++j) {
          for (int i = int(sx) - 1; i <= int(sx) + 2; ++i) {
            // Only the pixel lookup is clamped, while the weights use the unclamped i and j. Taps
            // beyond the border therefore repeat the edge pixel and the weights still sum to 1.
            sum += Cubic(sx - i) * Cubic(sy - j) * src.Row(std::clamp(j, 0, sh - 1))[std::clamp(i, 0, sw - 1)];
          }
        }
        // The kernel's negative weights can push a sum below 0 or above 65535 at sharp edges.
        // Clamping before adding 0.5 keeps the maximum at 65535.5, which truncates to 65535.
        dst.Row(y)[x] = uint16_t(std::clamp(sum, 0.0, 65535.0) + 0.5);
      }
    }
    benchmark::ClobberMemory();
  }
  CountPixels(state, dst.image);
}
BENCHMARK(BM_NaiveZoomCubic2080To3120)->Unit(benchmark::kMillisecond);

// ---- Convolution ---------------------------------------------------------

const int kSmooth[] = {0, 1, 0, 1, 4, 1, 0, 1, 0};
// Three rows of five weights with the sum 64, matched by a shift of 6: a flat area of 1000 gives
// 64000 >> 6 = 1000. The smoothing weights sum to 8 and go with a shift of 3. Changing a weight
// means keeping sum and shift in step.
const int kSharpen[] = {0, 0, -6, 0, 0, 4, -16, 100, -16, 4, 0, 0, -6, 0, 0};

void ConvolveInPlace(benchmark::State& state, int cols, int rows, const int* weights, int shift, int width) {
  Picture picture(width, kRows, 4);
  // Halving the odd sizes puts the anchor on the centre weight, for example column 2, row 1 of the
  // 5 x 3 kernel. The kernel is created once and must live until the loop ends.
  IplConvKernel* kernel = iplCreateConvKernel(cols, rows, cols / 2, rows / 2, weights, shift);
  for (auto _ : state) {
    // Source and destination are the same image, so each iteration filters the output of the one
    // before it, not the generated picture.
    iplConvolve2D(picture.image, picture.image, &kernel, 1, 0);
    benchmark::ClobberMemory();
  }
  iplDeleteConvKernel(kernel);
  CountPixels(state, picture.image);
}

void BM_IplConvolve3x3(benchmark::State& state) { ConvolveInPlace(state, 3, 3, kSmooth, 3, 3120); }
BENCHMARK(BM_IplConvolve3x3)->Unit(benchmark::kMillisecond);

void BM_IplConvolve5x3(benchmark::State& state) { ConvolveInPlace(state, 5, 3, kSharpen, 6, 2080); }
BENCHMARK(BM_IplConvolve5x3)->Unit(benchmark::kMillisecond);

// Baseline: every output pixel sums its clamped neighbourhood from a source copy.
void BM_NaiveConvolve3x3(benchmark::State& state) {
  Picture src(3120, kRows, 4), dst(3120, kRows, 0);
  const int w = src.image->width, h = src.image->height;
  for (auto _ : state) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) {
            sum += kSmooth[r * 3 + c] * src.Row(std::clamp(y + r - 1, 0, h - 1))[std::clamp(x + c - 1, 0, w - 1)];
          }
        }
        // The weights are non-negative and sum to 8, so the largest sum is 8 * 65535 = 524280,
        // which fits an int and shifts down to 65535. The shift drops the fraction.
        dst.Row(y)[x] = uint16_t(std::clamp(sum >> 3, 0, 65535));
      }
    }
    benchmark::ClobberMemory();
  }
  CountPixels(state, dst.image);
}
BENCHMARK(BM_NaiveConvolve3x3)->Unit(benchmark::kMillisecond);

// ---- Histogram and equalisation -----------------------------------------

struct Table {
  std::vector<int> keys, counts;
  // lut points into the two vectors and luts points at lut, so these addresses hold only while the
  // object stays where it was built and the vectors keep their size.
  IplLUT lut;
  IplLUT* luts[1];
  // Levels are bounded by keys on both sides, hence one key more than counts. With 65536 levels
  // the keys run from 0 to 65536, and pixel value 65535 falls between the last two.
  explicit Table(int levels) : keys(std::size_t(levels) + 1), counts(std::size_t(levels)) {
    for (int i = 0; i <= levels; ++i) keys[std::size_t(i)] = i;
    lut.num = levels;
    lut.key = keys.data();
    lut.value = counts.data();
    luts[0] = &lut;
  }
};

// seed 0 gives a blank picture: every pixel in one bin, the worst case for
// consecutive increments of one counter.
void IplHistogram(benchmark::State& state, uint32_t seed) {
  Picture picture(2080, kRows, seed);
  Table table(65536);
  for (auto _ : state) {
    iplComputeHisto(picture.image, table.luts);
    benchmark::DoNotOptimize(table.counts.data());
  }
  CountPixels(state, picture.image);
}

void NaiveHistogram(benchmark::State& state, uint32_t seed) {
  Picture picture(2080, kRows, seed);
  std::vector<int> counts(65536);
  for (auto _ : state) {
    // Clearing is part of the timed work. Without it the counts would add up over iterations, and
    // bin 0 of a blank picture, at 3744000 pixels a time, would overflow an int in the 574th.
    std::fill(counts.begin(), counts.end(), 0);
    for (int y = 0; y < picture.image->height; ++y) {
      const uint16_t* row = picture.Row(y);
      for (int x = 0; x < picture.image->width; ++x) ++counts[row[x]];
    }
    benchmark::DoNotOptimize(counts.data());
  }
  CountPixels(state, picture.image);
}

void BM_IplHistogram65536(benchmark::State& state) { IplHistogram(state, 5); }
BENCHMARK(BM_IplHistogram65536)->Unit(benchmark::kMillisecond);
void BM_IplHistogram65536Blank(benchmark::State& state) { IplHistogram(state, 0); }
BENCHMARK(BM_IplHistogram65536Blank)->Unit(benchmark::kMillisecond);

// Baseline: one table, one increment per pixel.
void BM_NaiveHistogram65536(benchmark::State& state) { NaiveHistogram(state, 5); }
BENCHMARK(BM_NaiveHistogram65536)->Unit(benchmark::kMillisecond);
void BM_NaiveHistogram65536Blank(benchmark::State& state) { NaiveHistogram(state, 0); }
BENCHMARK(BM_NaiveHistogram65536Blank)->Unit(benchmark::kMillisecond);

// Histogram, contrast-limiting of the counts and the in-place remap, as one
// channel's stretch does it.
void BM_IplEqualise65536(benchmark::State& state) {
  Picture original(2080, kRows, 6), picture(2080, kRows, 0);
  Table table(65536);
  for (auto _ : state) {
    // The remap below overwrites the picture, so every iteration restores the original first, with
    // the clock stopped to keep the copy out of the result.
    state.PauseTiming();
    iplCopy(original.image, picture.image);
    state.ResumeTiming();
    iplComputeHisto(picture.image, table.luts);
    // The cap has to come after the count and before the remap that uses the counts. 3744000
    // pixels over 65536 levels average about 57 per level, so 200 only trims levels well above the
    // mean: 500 becomes 200, 57 stays.
    for (int& c : table.counts) c = std::min(c, 200);
    iplHistoEqualize(picture.image, picture.image, table.luts);
    benchmark::ClobberMemory();
  }
  CountPixels(state, picture.image);
}
BENCHMARK(BM_IplEqualise65536)->Unit(benchmark::kMillisecond);

}  // namespace
