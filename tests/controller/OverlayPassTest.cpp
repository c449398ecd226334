// A synthesized NOAA pass with the tracker's overlay for it, decoded in
// batch mode: the overlay files carry the grid and coastline where the
// overlay puts them, and those land on the scene's minute markers and
// checkerboard edges.

#include <gtest/gtest.h>

#include <set>

#include "OverlayPass.h"
#include "decoder/SignalVideoDecode.h"
#include "picture/PngImage.h"

using namespace testsupport;

namespace {

TExtBitmap LoadPicture(const std::filesystem::path& file) {
  TExtBitmap picture;
  if (file.extension() == ".png") {
    TPngGraphic png;
    png.LoadFromFile(file.string());
    picture.ResetGrey();
    picture.SetSize(png.GetWidth(), png.GetHeight());
    png.Draw(picture, 0, 0);
  } else {
    picture.LoadFromFile(file.string());
  }
  return picture;
}

using TPoint = std::pair<int, int>;  // column, row

std::set<TPoint> Changed(const TExtBitmap& plain, const TExtBitmap& composite) {
  std::set<TPoint> changed;
  const int bpp = plain.BytesPerPixel();
  for (int y = 0; y < plain.Height(); ++y)
    for (int x = 0; x < plain.Width(); ++x)
      if (!std::equal(plain.ScanLine(y) + x * bpp, plain.ScanLine(y) + (x + 1) * bpp,
                      composite.ScanLine(y) + x * bpp))
        changed.insert({x, y});
  return changed;
}

int CeilDiv(int64_t a, int64_t b) { return int((a + b - 1) / b); }

// The picture pixels an overlay marks (indices 13 and 15; its last row never
// drawn). Stretched to the picture's width by whole columns, each overlay
// column j covers its share of the width: the stretched columns s with
// j <= s W / width < j + 1 (W the overlay's width), from ceil(j width / W)
// up to ceil((j + 1) width / W); the picture's column k shows stretched
// column k + the horizontal offset.
std::set<TPoint> Expected(const TExtBitmap& overlay, int width, int height,
                          TOverlayOffsets offsets, bool turned, const TExtBitmap* plain) {
  std::set<TPoint> marked;
  const int columns = overlay.Width();
  for (int y = 0; y < height; ++y) {
    const int r = offsets.Vertical + y;
    if (r < 0 || r >= overlay.Height() - 1) continue;
    for (int j = 0; j < columns; ++j) {
      const uint8_t index = overlay.ScanLine(r)[j];
      if (index != 13 && index != 15) continue;
      for (int s = CeilDiv(int64_t(j) * width, columns); s < CeilDiv(int64_t(j + 1) * width, columns); ++s) {
        const int k = s - offsets.Horizontal;
        if (k < 0 || k >= width) continue;
        const TPoint target = turned ? TPoint{width - 1 - k, height - 1 - y} : TPoint{k, y};
        // Every marked 8-bit pixel changes shade; a 24-bit pixel that already
        // has the line's colour shows no change.
        if (plain && plain->PixelFormat() == pf24bit) {
          const uint8_t* p = plain->ScanLine(target.second) + 3 * target.first;
          const bool grid = index == 13;
          if (grid ? (p[0] == 0 && p[1] == 0 && p[2] == 204) : (p[0] == 0 && p[1] == 255 && p[2] == 255))
            continue;
        }
        marked.insert(target);
      }
    }
  }
  return marked;
}

// Rows of a channel B picture whose space view (white: cold space) is dark:
// the first, black half of each minute marker.
std::vector<int> MarkerRows(const TExtBitmap& channelB, bool turned) {
  const int column = turned ? channelB.Width() - 1 - 60 : 60;
  std::vector<int> rows;
  for (int y = 0; y < channelB.Height(); ++y)
    if (channelB.ScanLine(y)[column] < 128) rows.push_back(y);
  return rows;
}

}  // namespace

class OverlayPassTest : public testing::TestWithParam<bool> {};

TEST_P(OverlayPassTest, OverlayLinesLandWhereTheOverlaySaysAndOnTheScene) {
  const bool northbound = GetParam();
  const TOverlayPass& pass = OverlayPass();
  TControllerFixture f;
  f.store.WriteString("\\Software\\Quillmoor\\Passmap", "ResultsPath", pass.trackerFolder.string());
  auto& c = *f.controller;
  c.Commands().SetOutputFormat(ofPNG);
  const auto out = f.dir / "out";
  std::filesystem::create_directories(out);
  std::vector<std::string> args = {pass.wave.string(), (out / "pass.").string(), "2B"};
  if (!northbound) args.push_back("S");
  ASSERT_EQ(RunArguments(c, args), 0);
  EXPECT_EQ(FileNamesIn(out), (std::vector<std::string>{"pass-a.bmp", "pass-b.bmp", "pass-c.bmp",
                                                        "pass-ovl.png", "pass.png"}));
  // The run report lists them in the order written, each with its format.
  std::vector<std::string> listed;
  for (const TReportFile& file : c.Report().Files) {
    EXPECT_EQ(file.Bytes, std::filesystem::file_size(file.Path)) << file.Path;
    listed.push_back(file.Kind + " " + file.Format + " " + std::filesystem::path(file.Path).filename().string());
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"main png pass.png", "overlay png pass-ovl.png",
                                              "channel-a bmp pass-a.bmp", "channel-b bmp pass-b.bmp",
                                              "false-colour bmp pass-c.bmp"}));

  const TExtBitmap overlay = LoadPicture(pass.trackerFolder / "passovl.bmp");
  const TOverlayOffsets offsets = ResetOverlayOffsets(c.DecodeRun().Decoder().MinuteMarkerLine(),
                                                      c.DecodeRun().Decoder().FirstCleanLine());
  EXPECT_EQ(c.Overlay().Offsets, offsets);

  // Each file holds its plain picture with exactly the overlay's pixels marked.
  const TExtBitmap mainPlain = LoadPicture(out / "pass.png");
  const TExtBitmap mainOverlay = LoadPicture(out / "pass-ovl.png");
  const TExtBitmap channelB = LoadPicture(out / "pass-b.bmp");
  const TExtBitmap falseColour = LoadPicture(out / "pass-c.bmp");
  const struct {
    const char* what;
    const TExtBitmap& plain;
    const TExtBitmap& composite;
    bool turned;
  } files[] = {{"main (never turned)", mainPlain, mainOverlay, false},
               {"channel B", c.Pictures().ChannelB, channelB, northbound},
               {"false colour", c.Pictures().FalseColour, falseColour, northbound}};
  for (const auto& file : files) {
    ASSERT_EQ(file.composite.Width(), file.plain.Width()) << file.what;
    ASSERT_EQ(file.composite.Height(), file.plain.Height()) << file.what;
    const std::set<TPoint> expected = Expected(overlay, file.plain.Width(), file.plain.Height(),
                                               offsets, file.turned, &file.plain);
    EXPECT_GT(expected.size(), 1000u) << file.what;
    EXPECT_EQ(Changed(file.plain, file.composite), expected) << file.what;
  }

  // Ground truth: the overlay's minute rows (its grid rows across the image)
  // fall on the first rows of the decoded minute markers, and its coastline
  // (found by its colour in the false-colour file) on the edges of the
  // checkerboard in the visible channel.
  const TExtBitmap& plain = c.Pictures().ChannelA;
  const int height = plain.Height();
  auto isColour = [&](const TExtBitmap& p, int x, int y, int red, int green, int blue) {
    const uint8_t* px = p.ScanLine(y) + 3 * x;
    return px[2] == red && px[1] == green && px[0] == blue;
  };
  // Columns of the cloud field, clear of the grid's columns.
  const int from = northbound ? 459 : 500, to = from + 80;
  std::vector<int> minuteRows;
  for (int y = 0; y < height; ++y) {
    bool across = true;
    for (int x = from; x < to && across; ++x) across = isColour(falseColour, x, y, 204, 0, 0);
    if (across) minuteRows.push_back(y);
  }
  const std::vector<int> markers = MarkerRows(c.Pictures().ChannelB, northbound);
  ASSERT_EQ(minuteRows.size(), 2u);
  for (int row : minuteRows)
    EXPECT_TRUE(std::find(markers.begin(), markers.end(), row) != markers.end())
        << "minute row " << row << " is not on a marker";

  // An edge falls between pixels only where the line's resampling puts it;
  // elsewhere it spreads over one transitional pixel, hence two pixels' reach.
  int coast = 0, onEdge = 0;
  for (int y = 2; y + 2 < height; ++y)
    for (int x = 2; x + 2 < plain.Width(); ++x) {
      if (!isColour(falseColour, x, y, 255, 255, 0)) continue;
      ++coast;
      int low = 255, high = 0;
      for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
          const int level = plain.ScanLine(y + j)[x + i];
          low = std::min(low, level), high = std::max(high, level);
        }
      onEdge += high - low > 150;  // checker squares: 230 and 25
    }
  EXPECT_GT(coast, 500);
  EXPECT_EQ(onEdge, coast) << "coastline pixels off the checkerboard's edges";
}

INSTANTIATE_TEST_SUITE_P(Direction, OverlayPassTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Northbound" : "Southbound"; });

TEST(OverlayPositionCommands, EachStepRedrawsTheCompositesWithItsSign) {
  const TOverlayPass& pass = OverlayPass();
  for (bool northbound : {false, true}) {
    TControllerFixture f;
    f.store.WriteString("\\Software\\Quillmoor\\Passmap", "ResultsPath",
                        pass.trackerFolder.string() + "/");
    auto& c = *f.controller;
    EditRunOptions(c, [&](TRunOptions& o) { o.Northbound = northbound; });
    ASSERT_TRUE(c.OpenSource(pass.wave.string()));
    const TOverlayOffsets reset = c.Overlay().Offsets;
    const std::set<TPoint> before = Changed(c.Pictures().ChannelB, c.Pictures().ChannelBOverlay);
    ASSERT_FALSE(before.empty());

    // Down moves the lines one row down the picture as the user sees it.
    const size_t notified = f.frontEnd.calls.size();
    c.StepOverlay(osDown);
    EXPECT_EQ(c.Overlay().Offsets.Vertical, reset.Vertical + (northbound ? 1 : -1));
    const std::set<TPoint> after = Changed(c.Pictures().ChannelB, c.Pictures().ChannelBOverlay);
    const int height = c.Pictures().ChannelB.Height();
    size_t moved = 0, kept = 0;
    for (const TPoint& p : before) {
      if (p.second + 1 >= height) continue;
      ++kept;
      moved += after.count({p.first, p.second + 1});
    }
    EXPECT_EQ(moved, kept) << (northbound ? "northbound" : "southbound");

    const struct {
      TOverlayStep step;
      TOverlayOffsets southboundStep;
    } steps[] = {{osUp, {1, 0}},
                 {osLeft, {0, 1}},
                 {osRight, {0, -1}},
                 {osMinuteUp, {120, 0}},
                 {osMinuteDown, {-120, 0}}};
    for (const auto& step : steps) {
      const TOverlayOffsets from = c.Overlay().Offsets;
      c.StepOverlay(step.step);
      const int sign = northbound ? -1 : 1;
      EXPECT_EQ(c.Overlay().Offsets,
                (TOverlayOffsets{from.Vertical + sign * step.southboundStep.Vertical,
                                 from.Horizontal + sign * step.southboundStep.Horizontal}));
    }
    c.OverlayReset();
    EXPECT_EQ(c.Overlay().Offsets, reset);
    EXPECT_EQ(c.Overlay().Bitmap.Width(), c.Pictures().ChannelB.Width())
        << "the main picture's stretch leaves the overlay at the channels' width";
    EXPECT_EQ(Changed(c.Pictures().ChannelB, c.Pictures().ChannelBOverlay), before);
    EXPECT_EQ(std::count(f.frontEnd.calls.begin() + std::ptrdiff_t(notified), f.frontEnd.calls.end(),
                         "OverlayChanged"),
              7);
  }
}
