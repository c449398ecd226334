// The layout and the ground truth of a recording as text.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Synth.h"

namespace synth {
namespace {

// Collects printf-style lines into one string that the functions below share by reference. The
// attribute lets the compiler check arguments against the format; it counts the hidden object
// pointer as argument 1, hence 2 and 3.
class Text {
public:
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Text beyond 511 characters is cut by vsnprintf, and the newline is still added after it.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    FText += buffer;
    FText += '\n';
  }
  // Moves the text out, so it is meant as the last call on the object.
  std::string Take() { return std::move(FText); }

private:
  std::string FText;
};

const char* ChannelAName(ChannelAContent c) {
  switch (c) {
    case ChannelAContent::Visible: return "visible (sensor 2)";
    case ChannelAContent::Infrared37: return "3.7 um (sensor 3)";
    case ChannelAContent::VisibleThenInfrared: return "visible (sensor 2), then 3.7 um (sensor 3)";
    case ChannelAContent::InfraredThenVisible: return "3.7 um (sensor 3), then visible (sensor 2)";
  }
  // Reached only for a value outside the listed enumerators. Leaving out a default case lets
  // compilers warn when a new enumerator has no name here.
  return "?";
}

// Needs a pass that exists; ExplainNoaa tests for one before calling.
void ExplainPass(const PassTruth& pass, Text& out) {
  out.Line("pass: %s, %s, elements of Julian date %.6f, recording start %lld (Unix seconds, UTC)",
           pass.Satellite.c_str(), pass.Northbound ? "northbound" : "southbound", pass.ElementsEpochJulianDate,
           static_cast<long long>(pass.StartUnixSeconds));
  out.Line("scene: land and sea from the map; where words look (WGS-84 degrees):");
  for (const GeoTruth& g : pass.Places)
    out.Line("  geo line %d word %d: latitude %.5f longitude %.5f", g.Line, g.Word, g.LatitudeDeg, g.LongitudeDeg);
}

void ExplainNoaa(const Truth& t, Text& out) {
  const NoaaTruth& n = t.Noaa;
  // The stated scaling takes level 255 to count 1023, and level 31 to about 124.4.
  out.Line("telemetry wedges (video level 0..255; 10-bit count = level x 1023 / 255):");
  out.Line("  wedge  channel A (visible)  channel A (3.7 um)  channel B");
  for (int w = 0; w < 16; ++w)
    out.Line("  %5d  %19.2f  %18.2f  %9.2f", w + 1, n.WedgeA[w], n.WedgeA37[w], n.WedgeB[w]);
  // By the printed formula wedge 1 has level 31 and wedge 8 has level 255.
  out.Line("  wedges 1-8: n/8 of full modulation (32 n - 1); 9: zero modulation; 10-13: thermometers;");
  out.Line("  14: patch temperature (count %.0f); 15: back-scan; 16: channel identification", n.PatchCount);
  // Sixteen wedges share 128 lines, 8 lines each, so wedge 9 begins 64 lines after wedge 1. The
  // remainder keeps the printed line within one frame: a frame line of 100 gives 164, printed as
  // 36.
  out.Line("telemetry frame: wedge 1 starts on lines %d + 128 k, wedge 9 on lines %d + 128 k", n.FrameLine,
           (n.FrameLine + 64) % 128);
  out.Line("minute markers: lines %d + 120 k and the next are black, the two after white (space A and B)",
           n.MarkerLine);
  for (int i = 0; i < 4; ++i)
    out.Line("thermometer %d: count %d = %.3f K", i + 1, n.PrtCounts[i], n.PrtKelvin[i]);
  out.Line("black body: %.3f K (%.2f C)", n.BlackBodyKelvin, n.BlackBodyKelvin - 273.15);
  out.Line("channel B: space level %.0f (taken as 100 K), back-scan level %.0f, wave number %.5f cm-1",
           n.SpaceLevelB, n.BackScanB, n.WaveNumber);
  out.Line("channel B level = %.6f x radiance + %.6f", n.ResponseSlope, n.ResponseOffset);
  if (!n.Patches.empty()) {
    out.Line("thermal scene (channel B):");
    for (const ThermalPatch& p : n.Patches)
      out.Line("  %-24s level %3.0f  %7.2f K  %7.2f C", p.Name.c_str(), p.Level, p.Kelvin, p.Celsius);
  }
  out.Line("temperatures of channel B levels:");
  // Eight rows, from level 16 to level 240 in steps of 32.
  for (int level = 16; level <= 240; level += 32)
    out.Line("  level %3d  %7.2f K  %7.2f C", level, t.KelvinOfLevel(level), t.KelvinOfLevel(level) - 273.15);
  out.Line("channel A: %s", ChannelAName(n.ChannelA));
  // A negative line means there is no switch to report.
  if (n.SwitchLine >= 0) out.Line("channel A switch: line %d", n.SwitchLine);
  if (n.Pass) ExplainPass(*n.Pass, out);
}

}  // namespace

// Reads everything from the finished recording and its truth record, and changes neither. The
// sections for NOAA and for the Meteosat header appear only when they apply.
std::string Explain(const Recording& rec) {
  const Truth& t = rec.Truth;
  Text out;
  out.Line("format: %s, %g lines per second", FormatName(t.Format), t.LinesPerSecond);
  out.Line("file: %zu frames, %d Hz in the header, %d channel(s), %d bits; true rate %.3f Hz", rec.Samples.size(),
           rec.HeaderRate, rec.Channels, rec.Bits, t.TrueRate);
  out.Line("samples per line: %.4f (at the true rate)", t.SamplesPerLine);
  out.Line("line layout (ms from the line start):");
  // Segment bounds are held in seconds and printed in milliseconds, so 0.005 appears as 5.000.
  for (const Segment& s : t.Layout)
    out.Line("  %8.3f .. %8.3f  %s", 1000 * s.Begin, 1000 * s.End, s.What.c_str());
  out.Line("lines: %zu; starts (sample positions):", t.Lines.size());
  // At most the first four lines are listed, then the last one if there are more. With no lines
  // shown is 0 and the test below is false, so back() is not called on an empty list.
  const size_t shown = t.Lines.size() < 4 ? t.Lines.size() : 4;
  for (size_t i = 0; i < shown; ++i) out.Line("  line %d at %.3f", t.Lines[i].Line, t.Lines[i].Start);
  if (t.Lines.size() > shown)
    out.Line("  ... line %d at %.3f", t.Lines.back().Line, t.Lines.back().Start);
  out.Line("picture: %d x %d, %.3f .. %.3f ms of the line", t.Picture.Width, t.Picture.Height,
           1000 * t.PictureBegin, 1000 * t.PictureEnd);
  if (t.Format == Format::Noaa) {
    out.Line("picture B: %d x %d, %.3f .. %.3f ms of the line", t.PictureB.Width, t.PictureB.Height,
             1000 * t.PictureBBegin, 1000 * t.PictureBEnd);
    ExplainNoaa(t, out);
  }
  // A negative line number marks a recording without such a header.
  if (t.MeteosatHeaderLine >= 0)
    out.Line("header on line %d: \"%s\"", t.MeteosatHeaderLine, t.MeteosatHeader.c_str());
  return out.Take();
}

}  // namespace synth
