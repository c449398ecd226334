// Overlay composites at the size of a 15-minute NOAA pass: the channel B
// picture (1040 x 1800, 8-bit) and the false-colour picture (24-bit) with a
// tracker overlay of the same size, against a plain copy of the picture (the
// first step of every composite) as the baseline. Items are picture pixels.

#include <benchmark/benchmark.h>

#include "overlay/Overlay.h"
#include "picture/BMPExtImage.h"

namespace {

constexpr int ChannelWidth = 1040;
constexpr int PassHeight = 1800;

TExtBitmap ChannelPicture(TPixelFormat format) {
  TExtBitmap p;
  p.SetSize(ChannelWidth, PassHeight);
  for (int y = 0; y < PassHeight; ++y)
    for (int x = 0; x < ChannelWidth; ++x) p.ScanLine(y)[x] = uint8_t((x * 7 + y * 3) & 255);
  p.SetPixelFormat(format);
  return p;
}

// A grid every 60 rows and 101 columns and a winding coastline: about 3% of
// the pixels are lines, as in a tracker's overlay.
TExtBitmap TrackerOverlay() {
  TExtBitmap o;
  o.SetSize(ChannelWidth, PassHeight + 120);
  for (int y = 0; y < o.Height(); ++y) {
    uint8_t* row = o.ScanLine(y);
    for (int x = 0; x < ChannelWidth; ++x)
      if (y % 60 == 0 || x % 101 == 0) row[x] = OverlayGridIndex;
    row[(y * 5 / 3 + (y / 40) % 17) % ChannelWidth] = OverlayBoundaryIndex;
  }
  return o;
}

void Run(benchmark::State& state, TPixelFormat format, bool lines) {
  const TExtBitmap picture = ChannelPicture(format);
  TExtBitmap overlay = lines ? TrackerOverlay() : TExtBitmap();
  TExtBitmap composite;
  composite.SetPixelFormat(format);
  TOverlayDrawing drawing;
  drawing.Grid = MakeColour(204, 0, 0);
  drawing.Boundary = MakeColour(255, 255, 0);
  drawing.Offsets = {72, 4};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComposeOverlay(picture, overlay, composite, drawing, nullptr, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ChannelWidth) * PassHeight);
}

void BM_OverlayPlainCopyGrey(benchmark::State& state) { Run(state, pf8bit, false); }
void BM_OverlayComposeGrey(benchmark::State& state) { Run(state, pf8bit, true); }
void BM_OverlayComposeColour(benchmark::State& state) { Run(state, pf24bit, true); }

}  // namespace

BENCHMARK(BM_OverlayPlainCopyGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayComposeGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayComposeColour)->Unit(benchmark::kMillisecond);
