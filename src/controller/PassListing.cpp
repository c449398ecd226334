/*
 * Turns a file of orbital elements into a text table of passes over one station. RunPassListing
 * checks the options, reads the sets, narrows them to one satellite if asked, and hands them to
 * ListPasses and InViewNotes, whose results PassTable formats. Both pick their sets through
 * SetsForSpan with the same span, so the rows and the in-view lines rest on the same elements.
 * Times are Julian dates in days until they are printed. The table goes to out in one piece at the
 * end, errors and warnings to err.
 */
#include "controller/PassListing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>

#include "controller/ExitCodes.h"
#include "controller/ProgramOptions.h"
#include "orbit/RecordingTime.h"
#include "orbit/StationLocation.h"

namespace {

// Elements older or newer than this give times off by minutes, and more the
// further they are: said, not refused.
constexpr double StaleElementsDays = 30.0;

std::string SatelliteLabel(const TTwoLineElements& set) {
  return set.Name.empty() ? "catalog number " + std::to_string(set.CatalogNumber) : set.Name;
}

int64_t RoundedUnixSeconds(double julianDate) { return std::llround(UnixSecondsFromJulianDate(julianDate)); }

// Rounds to whole seconds before splitting, so that 719.6 s prints as 12:00 and not 11:60. From
// 3600 s on the hours are added: 3725 s gives 1:02:05. The length is rounded on its own and can
// differ by a second from the difference of the printed AOS and LOS.
std::string Duration(double days) {
  const int64_t seconds = std::llround(days * SecondsPerDay);
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The sets nearest the span's middle, one per satellite, in the file's order.
std::vector<const TTwoLineElements*> SetsForSpan(const std::vector<TTwoLineElements>& sets, double middle) {
  // The pointers refer to elements of sets, so the caller must keep that vector alive and
  // unchanged while using them.
  std::vector<const TTwoLineElements*> chosen;
  // Maps a catalog number to its place in chosen, not to the set: a nearer set replaces the
  // earlier one in the same place, which keeps the order in which the satellites first appear.
  std::map<int, size_t> byCatalog;
  for (const TTwoLineElements& set : sets) {
    const auto found = byCatalog.find(set.CatalogNumber);
    if (found == byCatalog.end()) {
      byCatalog[set.CatalogNumber] = chosen.size();
      // With the middle at day 100 and epochs 90, 104 and 96 for one satellite, 104 replaces 90 (4
      // days against 10), and 96 does not replace 104: the comparison is strict, so a tie keeps
      // the earlier set.
      chosen.push_back(&set);
    } else if (std::fabs(set.EpochJulianDate - middle) < std::fabs(chosen[found->second]->EpochJulianDate - middle)) {
      chosen[found->second] = &set;
    }
  }
  return chosen;
}

// The rows of the table, aligned.
std::string PassRows(const std::vector<TListedPass>& passes) {
  std::string table;
  const std::vector<std::string> heading = {"Satellite", "AOS", "LOS", "Duration", "Max elevation", "At",
                                            "Direction", "AOS azimuth", "LOS azimuth"};
  // The heading is a row like the others, so its words count towards the column widths. Each row
  // must have as many cells as the heading, because widths is sized by it.
  std::vector<std::vector<std::string>> rows{heading};
  for (const TListedPass& listed : passes) {
    const TPass& p = listed.Pass;
    rows.push_back({listed.Satellite, FormatUtcTime(RoundedUnixSeconds(p.AosJulianDate)),
                    FormatUtcTime(RoundedUnixSeconds(p.LosJulianDate)), Duration(p.LosJulianDate - p.AosJulianDate),
                    Fixed(p.MaxElevationDeg, 1), FormatUtcTime(RoundedUnixSeconds(p.MaxElevationJulianDate)),
                    p.Northbound ? "northbound" : "southbound", Fixed(p.AosAzimuthDeg, 0), Fixed(p.LosAzimuthDeg, 0)});
  }
  std::vector<size_t> widths(heading.size(), 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  for (const auto& row : rows) {
    std::string line;
    // Cells are padded to the widest of their column plus two blanks; the last one is left as it
    // is, so no line ends in blanks.
    for (size_t c = 0; c < row.size(); ++c) line += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
    table += line + "\n";
  }
  return table;
}

}  // namespace

std::vector<TListedPass> ListPasses(const std::vector<TTwoLineElements>& sets, const TGeodetic& station,
                                    double fromJulianDate, double toJulianDate) {
  std::vector<TListedPass> listed;
  for (const TTwoLineElements* set : SetsForSpan(sets, 0.5 * (fromJulianDate + toJulianDate)))
    for (const TPass& pass : PredictPasses(*set, station, fromJulianDate, toJulianDate))
      listed.push_back({SatelliteLabel(*set), pass});
  // The passes arrive grouped by satellite. The stable sort merges them by AOS and leaves passes
  // with equal AOS in the order of the satellites in the file.
  std::stable_sort(listed.begin(), listed.end(), [](const TListedPass& a, const TListedPass& b) {
    return a.Pass.AosJulianDate < b.Pass.AosJulianDate;
  });
  return listed;
}

std::vector<TInViewNote> InViewNotes(const std::vector<TTwoLineElements>& sets, const TGeodetic& station,
                                     double fromJulianDate, double toJulianDate) {
  std::vector<TInViewNote> notes;
  for (const TTwoLineElements* set : SetsForSpan(sets, 0.5 * (fromJulianDate + toJulianDate)))
    if (const auto inView = InViewAtStart(*set, station, fromJulianDate, toJulianDate))
      notes.push_back({SatelliteLabel(*set), *inView});
  return notes;
}

std::string PassTable(const std::vector<TListedPass>& passes, const std::vector<TInViewNote>& inView,
                      const TGeodetic& station, int64_t fromUnixSeconds, double hours) {
  // Whole hours print without decimals, others with two: 24 gives "24", 1.5 gives "1.50".
  std::string table = "Passes over " + FormatStationLocation(station) + " from " + FormatUtcTime(fromUnixSeconds) +
                      " for " + Fixed(hours, hours == std::floor(hours) ? 0 : 2) + " hours\n\n";
  table += passes.empty() ? "No passes in this span.\n" : PassRows(passes);
  for (const TInViewNote& note : inView) {
    const TInViewAtStart& v = note.InView;
    table += "In view at the start: " + note.Satellite + " at " + Fixed(v.Look.ElevationDeg, 1) +
             " degrees elevation, azimuth " + Fixed(v.Look.AzimuthDeg, 0) + ", " +
             (v.LosJulianDate ? "setting at " + FormatUtcTime(RoundedUnixSeconds(*v.LosJulianDate))
                              : std::string("not setting within the span")) +
             "\n";
  }
  return table;
}

int RunPassListing(const TProgramOptions& options, std::FILE* out, std::FILE* err) {
  // When both are absent the message names --tle only, but the usage text after it shows both.
  if (options.TleFile.empty() || !options.Station) {
    std::fprintf(err, "orbitview: --passes needs %s\nUsage: orbitview --passes --tle FILE --station LAT,LON[,HEIGHT] "
                      "[--from TIME] [--hours N]\n",
                 options.TleFile.empty() ? "--tle FILE" : "--station LAT,LON[,HEIGHT]");
    return ecUsage;
  }
  std::vector<TTwoLineElements> sets;
  try {
    sets = ReadTwoLineElementsFile(options.TleFile);
  } catch (const std::runtime_error& e) {
    std::fprintf(err, "orbitview: %s\n", e.what());
    return ecUnreadableSource;
  }
  // Without --from the span starts at the current system time, cut to whole seconds.
  const int64_t from = options.PassesFrom
                           ? *options.PassesFrom
                           : std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
  const double fromJulianDate = JulianDateFromUnixSeconds(static_cast<double>(from));
  const double toJulianDate = fromJulianDate + options.PassesHours / 24.0;
  // The same formula as in ListPasses and InViewNotes; the stale elements warning below therefore
  // speaks of the very sets they will choose.
  const double middle = 0.5 * (fromJulianDate + toJulianDate);
  if (!options.Satellite.empty()) {
    const TTwoLineElements* chosen = NearestElements(sets, options.Satellite, middle);
    if (!chosen) {
      std::fprintf(err, "orbitview: %s is not in %s\n", options.Satellite.c_str(), options.TleFile.c_str());
      return ecUsage;
    }
    // The number is copied out before the erase, which moves the elements of sets and would leave
    // chosen pointing at another set. All sets of the satellite stay in, and SetsForSpan picks
    // among them again.
    const int catalog = chosen->CatalogNumber;
    std::erase_if(sets, [catalog](const TTwoLineElements& set) { return set.CatalogNumber != catalog; });
  }
  for (const TTwoLineElements* set : SetsForSpan(sets, middle))
    if (std::fabs(set->EpochJulianDate - middle) > StaleElementsDays)
      std::fprintf(err,
                   "orbitview: the elements of %s are %.0f days from the span; its times may be off by "
                   "minutes or more\n",
                   SatelliteLabel(*set).c_str(), std::fabs(set->EpochJulianDate - middle));
  std::vector<TListedPass> passes;
  std::vector<TInViewNote> inView;
  // Both lists are complete before anything is written to out, so a failure here leaves out empty
  // and not with half a table.
  try {
    passes = ListPasses(sets, *options.Station, fromJulianDate, toJulianDate);
    inView = InViewNotes(sets, *options.Station, fromJulianDate, toJulianDate);
  } catch (const std::runtime_error& e) {  // a set the model cannot take
    std::fprintf(err, "orbitview: %s\n", e.what());
    return ecUnreadableSource;
  }
  std::fputs(PassTable(passes, inView, *options.Station, from, options.PassesHours).c_str(), out);
  return ecPicturesWritten;
}
