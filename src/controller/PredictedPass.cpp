/*
 * Predicts the overlay of a NOAA pass from orbital elements and draws it into a bitmap laid out
 * for the channel pictures. PredictOverlay finds the recording's start first, since the nearest
 * element set is chosen by it; then come the map, the frame, the scan geometry, the drawing and
 * the caption. A helper that cannot go on throws, and the handler at the end of PredictOverlay
 * turns the exception into Problem, so a failed prediction is a result without a picture.
 */
#include "controller/PredictedPass.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "noaa/AptGeometry.h"
#include "orbit/RecordingTime.h"
#include "orbit/SatelliteChoice.h"
#include "orbit/ScanGeometry.h"
#include "orbit/Sgp4.h"
#include "orbit/TwoLineElements.h"
#include "overlay/MapLines.h"
#include "overlay/PredictedOverlay.h"

namespace {

// Gives the overlay's column scale: a processed line of 2080 columns has 1 column per word, one of
// 1040 has 0.5.
constexpr double AptWordsPerLine = 2080;
// Rows of the large image's working picture for each line.
constexpr double LargeImageRowsPerLine = 1.5;
// Lines between the looks for the highest elevation: 5 s, in which a pass
// rises less than half a degree.
constexpr int ElevationStepLines = 10;

class TNotPredicted : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A Julian date in a double resolves about 40 microseconds, so midnight may come out slightly
// early; rounding to whole seconds first keeps that from giving the day before.
std::string DateOf(double julianDate) {
  return FormatUtcTime(int64_t(std::llround(UnixSecondsFromJulianDate(julianDate)))).substr(0, 10);
}

TRecordingStart StartOf(const TPassRequest& request, std::vector<std::string>& log) {
  const TRecordingStart start = RecordingStartTime(request.StartTime, request.SourceFile, request.LengthSeconds);
  // Logged before the check, so the statistics show the start line even when the start is unknown
  // and the prediction ends here.
  log.push_back(RecordingStartLine(start));
  if (start.Source == stUnknown) throw TNotPredicted("the recording's start time is unknown (give --start)");
  return start;
}

// The result refers to an element of sets, so the caller must keep that vector alive and unchanged
// while using it.
const TTwoLineElements& ElementsFor(const TPassRequest& request, const std::vector<TTwoLineElements>& sets,
                                    double julianDate) {
  const std::string satellite = ChosenSatellite(request.Satellite, request.SourceFile, sets);
  if (satellite.empty()) throw TNotPredicted("no NOAA satellite in " + request.OrbitElementsFile + " (give --satellite)");
  const TTwoLineElements* elements = NearestElements(sets, satellite, julianDate);
  if (!elements) throw TNotPredicted("no satellite '" + satellite + "' in " + request.OrbitElementsFile);
  const double days = std::abs(julianDate - elements->EpochJulianDate);
  // Elements newer than the recording count like older ones, and a distance of exactly 30 days is
  // still accepted.
  if (days > LongestElementsAgeDays) {
    char text[200];
    std::snprintf(text, sizeof text, "the recording (%s) is %.0f days from the %s elements of %s, more than %.0f",
                  DateOf(julianDate).c_str(), days, elements->Name.c_str(), DateOf(elements->EpochJulianDate).c_str(),
                  LongestElementsAgeDays);
    throw TNotPredicted(text);
  }
  return *elements;
}

// "NOAA 19  2016-08-10 13:55 UTC", and the highest elevation at the station.
// The lines looked at are those of the overlay, which span the picture.
std::string CaptionOf(const std::string& name, const TScanGeometry& pass, const std::optional<TGeodetic>& station) {
  double bestElevation = -90, bestLine = pass.Rows() / 2.0;
  if (station)
    for (int line = 0; line <= pass.Rows(); line += ElevationStepLines) {
      const double elevation = LookAngles(*station, pass.SatelliteEarthFixed(line)).ElevationDeg;
      // Of equal elevations the earliest line is kept.
      if (elevation > bestElevation) bestElevation = elevation, bestLine = line;
    }
  const int64_t when = int64_t(std::llround(UnixSecondsFromJulianDate(pass.RowJulianDate(bestLine))));
  std::string caption = name + "  " + FormatUtcTime(when).substr(0, 16) + " UTC";
  if (station) {
    char text[64];
    std::snprintf(text, sizeof text, "\r\nMaximum elevation %.0f deg", bestElevation);
    caption += text;
  }
  return caption + "\r\n";
}

}  // namespace

TPredictedOverlay PredictOverlay(const TPassRequest& request, const TPassPictures& pictures) {
  TPredictedOverlay result;
  try {
    if (pictures.ChannelWidth <= 0 || pictures.ChannelHeight <= 0) throw TNotPredicted("no channel pictures");
    const std::vector<TTwoLineElements> sets = ReadTwoLineElementsFile(request.OrbitElementsFile);
    const TRecordingStart start = StartOf(request, result.Log);
    const double startJulian = JulianDateFromUnixSeconds(double(start.UnixSeconds));
    const TTwoLineElements& elements = ElementsFor(request, sets, startJulian);
    if (request.MapFile.empty()) throw TNotPredicted(std::string("the map file ") + MapFileName + " was not found");
    const std::vector<TMapLine> map = ReadMapLines(request.MapFile);

    // Overlay row r is drawn on channel row r - vertical offset, which shows
    // working row FirstCleanLine + that; overlay column c on channel column
    // c - horizontal offset.
    const double rowsPerLine = pictures.LargeImage ? LargeImageRowsPerLine : 1;
    // A channel picture is half a line, so 1040 columns make 2080 words here and a column scale of
    // 1.
    const int words = 2 * pictures.ChannelWidth;
    const noaa::TAptGeometry layout = noaa::AptGeometryAt(words, words / 2 - 1);
    TOverlayFrame frame;
    // With a vertical offset of 40 and 800 channel rows this is 841. A negative offset larger than
    // the height would give no rows, hence the minimum of 1.
    frame.Rows = std::max(1, pictures.Offsets.Vertical + pictures.ChannelHeight + 1);
    frame.Columns = pictures.ChannelWidth;
    frame.RowsPerLine = rowsPerLine;
    frame.ColumnsPerWord = words / AptWordsPerLine;
    // Subtracting half a line turns the position in the whole line into a column of the channel
    // picture. The horizontal offset is added because drawing the overlay takes it off again.
    frame.ColumnOfWordZero = layout.ImageBStart - words / 2 + pictures.Offsets.Horizontal;
    // The scan geometry starts at the line overlay row 0 shows.
    const double firstLine = (pictures.FirstCleanLine - pictures.Offsets.Vertical) / rowsPerLine;
    // Rounded up with one line to spare, so the geometry reaches past the last row: 841 rows at
    // 1.5 per line give 561 + 1 = 562 lines.
    const int lines = int(std::ceil(frame.Rows / rowsPerLine)) + 1;
    const TSgp4Propagator propagator(elements);
    // The lambda holds the propagator by reference, so the propagator must outlive pass. A first
    // line of -30 puts the start 15 s before the recording's.
    const TScanGeometry pass([&](double jd) { return propagator.AtJulianDate(jd); },
                             startJulian + firstLine / AptLinesPerSecond / 86400, lines);
    DrawPredictedOverlay(pass, map, frame, result.Overlay);
    result.Caption = CaptionOf(elements.Name, pass, request.Station);
    result.Made = true;
    result.Log.push_back("Overlay: predicted from " + elements.Name + " elements of " +
                         DateOf(elements.EpochJulianDate));
  } catch (const std::exception& e) {
    // The exception may come after the drawing, so a finished or partial bitmap is dropped here;
    // Log keeps the lines gathered so far.
    result.Overlay.SetSize(0, 0);
    result.Caption.clear();
    result.Problem = std::string("Overlay: not predicted: ") + e.what();
  }
  return result;
}
