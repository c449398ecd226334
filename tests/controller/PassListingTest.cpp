// The pass listing (--passes) as a station operator runs it, against an
// independent computation: Debian's python3-sgp4 propagating, and a small
// script of its own finding the rises and sets (tests/orbit/pass_reference.py).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <regex>

#include "ProgramRun.h"
#include "orbit/RecordingTime.h"

using testsupport::Lines;
using testsupport::TProgramRun;

namespace {

// Runs the program with --passes and turns its printed table back into rows, which are compared
// one by one with those a reference script gives for the same elements, station and span. Both
// sides are parsed into the same listing type, with times in Unix seconds and 0 for a setting that
// does not come, so one loop can compare them by index. That needs both to list passes in the same
// order. The remaining tests check exit codes and message texts, and use the table parser again to
// compare a filtered run with a full one.
const std::string DataFolder = std::string(ORBITVIEW_SOURCE_DIR) + "/tests/orbit/data/";
const std::string Elements = DataFolder + "passes-2016-08-10.tle";
// Written as the --station option takes it; ReferenceListing splits the same string at its commas.
const std::string Station = "52.2,0.12,30";
const char* const From = "2016-08-10T00:00:00Z";

struct TRow {
  std::string Satellite;
  double Aos = 0, Los = 0, MaxTime = 0, MaxElevation = 0;  // Unix seconds, degrees
  bool Northbound = false;
};

// A satellite in view at the start: its elevation then and its LOS (0: none).
struct TInView {
  std::string Satellite;
  double Elevation = 0, Los = 0;
};

struct TListing {
  std::vector<TRow> Rows;
  std::vector<TInView> InView;
};

// A cell that does not parse fails the test but still gives 0, so the rest of the table is read
// and reported too.
double TableTime(const std::string& cell) {
  const std::optional<int64_t> t = ParseIsoTime(cell.substr(0, cell.size() - 4));  // less " UTC"
  EXPECT_TRUE(t.has_value()) << cell;
  return t ? static_cast<double>(*t) : 0.0;
}

// The program's table (cells parted by two or more spaces) and its notes.
TListing ProgramListing(const std::string& text) {
  TListing listing;
  // A single space does not part cells, so "NOAA 19" and "2016-08-10 01:30:00 UTC" each stay
  // whole.
  const std::regex parting("  +");
  // Group 1 is the name, 2 the elevation and 4 the setting time. Group 4 stays unmatched for "not
  // setting within the span", which is then stored as a Los of 0.
  const std::regex inView("In view at the start: (.+) at ([0-9.]+) degrees elevation, azimuth [0-9]+, "
                          "(setting at (.+ UTC)|not setting within the span)");
  bool inTable = false;
  for (const std::string& line : Lines(text)) {
    std::smatch match;
    if (std::regex_match(line, match, inView)) {
      listing.InView.push_back({match[1], std::stod(match[2]), match[4].matched ? TableTime(match[4]) : 0.0});
      continue;
    }
    // Nothing before this heading is read as a row. The flag is not cleared again, so after it
    // each line that is neither empty nor an in-view note must be a row of nine cells.
    if (line.rfind("Satellite  ", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.empty()) continue;
    // The -1 asks for the text between the matches of the parting, not the matches themselves.
    std::vector<std::string> cells(std::sregex_token_iterator(line.begin(), line.end(), parting, -1),
                                   std::sregex_token_iterator());
    EXPECT_EQ(cells.size(), 9u) << line;
    // EXPECT_EQ only records the failure; without this the indexing below could run past the end
    // of a short row.
    if (cells.size() != 9) continue;
    // The values follow the order of TRow's fields, not of the columns: the time of the maximum
    // (cell 5) comes before its elevation (cell 4).
    listing.Rows.push_back({cells[0], TableTime(cells[1]), TableTime(cells[2]), TableTime(cells[5]),
                            std::stod(cells[4]), cells[6] == "northbound"});
  }
  return listing;
}

// The script's output is read line by line through a pipe. If the pipe cannot be opened the
// listing is empty, which the caller's minimum counts then catch. The start time must parse, as
// its value is used directly.
TListing ReferenceListing(const std::string& elements, const std::string& station, const char* from,
                          const std::string& hours) {
  std::string place = station;
  // "52.2,0.12,30" becomes "52.2 0.12 30", which the shell passes on as three arguments.
  std::replace(place.begin(), place.end(), ',', ' ');
  const std::string command = "/usr/bin/python3 " + std::string(ORBITVIEW_SOURCE_DIR) + "/tests/orbit/pass_reference.py " +
                              elements + " " + place + " " + std::to_string(*ParseIsoTime(from)) + " " + hours;
  TListing listing;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return listing;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    // One byte larger than the widths in the sscanf formats (127 and 63), for the closing zero.
    char name[128], direction = 0, los[64];
    TRow row;
    TInView inView;
    // The count of conversions tells the two kinds of line apart. A pass line fails at the literal
    // "IN VIEW"; an in-view line tried as a pass stops after its name, since the next field is no
    // number. The [^|] set lets names contain spaces.
    if (std::sscanf(line, "IN VIEW|%127[^|]|%lf|%63s", name, &inView.Elevation, los) == 3) {
      inView.Satellite = name;
      inView.Los = std::string(los) == "-" ? 0.0 : std::stod(los);
      listing.InView.push_back(inView);
    } else if (std::sscanf(line, "%127[^|]|%lf|%lf|%lf|%lf|%c", name, &row.Aos, &row.Los, &row.MaxTime,
                           &row.MaxElevation, &direction) == 6) {
      row.Satellite = name;
      row.Northbound = direction == 'N';
      listing.Rows.push_back(row);
    }
  }
  // A script that fails part way may already have printed some lines, so its exit status is
  // checked as well.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return listing;
}

}  // namespace

TEST(PassListing, SamePassesAsAnIndependentComputationWithinThirtySeconds) {
  struct TCase {
    std::string elements, station;
    const char* from;
    // The least number of reference passes, but the exact number of satellites in view at the
    // start.
    size_t minimumPasses, inView;
  };
  // Three low orbits and a Molniya (in view at the start) for a day; a
  // geostationary satellite that never sets.
  const std::vector<TCase> cases = {{Elements, Station, From, 20, 1},
                                    {DataFolder + "geostationary-2016-08-10.tle", "52.2,0.12,0", From, 0, 1}};
  // The table gives whole seconds; both find the crossings to a tenth.
  constexpr double ToleranceS = 30, ElevationToleranceDeg = 0.1;
  // The worst differences are only printed at the end, to show how much of the tolerance is used;
  // the EXPECT lines decide.
  double worst = 0, worstElevation = 0;
  size_t compared = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.elements);
    TProgramRun run;
    ASSERT_EQ(run.Run({"--passes", "--tle", c.elements, "--station", c.station, "--from", c.from, "--hours", "24"}), 0)
        << run.stdErr;
    const TListing listed = ProgramListing(run.stdOut);
    const TListing reference = ReferenceListing(c.elements, c.station, c.from, "24");
    // Checked before the two counts are compared: two empty listings would otherwise agree and
    // prove nothing.
    ASSERT_GE(reference.Rows.size(), c.minimumPasses) << "too few passes from the reference (python3-sgp4 missing?)";
    // Fatal, because the loop indexes both listings by the length of one.
    ASSERT_EQ(listed.Rows.size(), reference.Rows.size()) << run.stdOut;
    for (size_t i = 0; i < listed.Rows.size(); ++i) {
      const TRow& a = listed.Rows[i];
      const TRow& b = reference.Rows[i];
      SCOPED_TRACE(b.Satellite + " rising at " + FormatUtcTime(static_cast<int64_t>(b.Aos)));
      EXPECT_EQ(a.Satellite, b.Satellite);
      for (const auto& [mine, theirs] : {std::pair{a.Aos, b.Aos}, {a.Los, b.Los}, {a.MaxTime, b.MaxTime}}) {
        EXPECT_LE(std::fabs(mine - theirs), ToleranceS);
        worst = std::max(worst, std::fabs(mine - theirs));
      }
      EXPECT_NEAR(a.MaxElevation, b.MaxElevation, ElevationToleranceDeg);
      worstElevation = std::max(worstElevation, std::fabs(a.MaxElevation - b.MaxElevation));
      EXPECT_EQ(a.Northbound, b.Northbound);
      ++compared;
    }
    ASSERT_EQ(reference.InView.size(), c.inView);
    ASSERT_EQ(listed.InView.size(), reference.InView.size()) << run.stdOut;
    for (size_t i = 0; i < listed.InView.size(); ++i) {
      EXPECT_EQ(listed.InView[i].Satellite, reference.InView[i].Satellite);
      EXPECT_NEAR(listed.InView[i].Elevation, reference.InView[i].Elevation, ElevationToleranceDeg);
      // Both must agree on whether there is a setting at all. When neither has one, the time check
      // below compares 0 with 0.
      EXPECT_EQ(listed.InView[i].Los == 0, reference.InView[i].Los == 0);
      EXPECT_LE(std::fabs(listed.InView[i].Los - reference.InView[i].Los), ToleranceS);
    }
  }
  std::printf("%zu passes; worst time difference %.2f s, worst maximum elevation difference %.3f deg\n", compared,
              worst, worstElevation);
}

TEST(PassListing, UsageAndFileErrors) {
  const testsupport::TempDir dir;
  const std::string broken = (dir / "broken.tle").string();
  {
    // The inner block closes the stream, so the text is on disk before the program reads it.
    std::ofstream file(broken);
    file << "NOAA 19\n1 33591U 09005A   16223.45833333  .00000072  00000-0  64200-4 0  9990\n";
  }
  struct TCase {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Exit code 2 goes with faulty or missing options, 3 with an element file that is absent or does
  // not parse. The message needs only to occur somewhere in the error output.
  const std::vector<TCase> cases = {
      {{"--passes", "--station", Station}, 2, "--passes needs --tle FILE"},
      {{"--passes", "--tle", Elements}, 2, "--passes needs --station"},
      {{"--passes", "--tle", Elements, "--station", "52.2"}, 2, "is not LAT,LON[,HEIGHT]"},
      {{"--passes", "--tle", Elements, "--station", "95,0"}, 2, "latitude 95 is outside -90 .. 90"},
      {{"--passes", "--tle", Elements, "--station", Station, "--from", "yesterday"}, 2, "is not ISO 8601"},
      {{"--passes", "--tle", Elements, "--station", Station, "--hours", "0"}, 2, "not a number in 0 .. 744"},
      {{"--passes", "--tle", (dir / "none.tle").string(), "--station", Station}, 3, "none.tle"},
      {{"--passes", "--tle", Elements, "--station", Station, "--satellite", "NOAA 17"}, 2,
       "NOAA 17 is not in " + Elements},
      {{"--passes", "--tle", broken, "--station", Station}, 3, broken + ", line 2: bad checksum"},
  };
  for (const TCase& c : cases) {
    TProgramRun run;
    EXPECT_EQ(run.Run(c.args), c.exitCode) << c.message;
    EXPECT_NE(run.stdErr.find(c.message), std::string::npos) << run.stdErr;
    // A failed run must not leave part of a listing on standard output.
    EXPECT_TRUE(run.stdOut.empty()) << run.stdOut;
  }
}

TEST(PassListing, ASpanWithoutPassesSaysSo) {
  // The fixture's first day has no pass between 01:26 and 02:58.
  TProgramRun run;
  // 1.25 hours from 01:30 end at 02:45, inside the gap.
  ASSERT_EQ(run.Run({"--passes", "--tle", Elements, "--station", Station, "--from", "2016-08-10T01:30:00Z", "--hours",
                     "1.25"}),
            0)
      << run.stdErr;
  // rfind from position 0 can match only at the very start, so this checks how the output begins
  // and allows more text after it.
  EXPECT_EQ(run.stdOut.rfind("Passes over 52.2000 N, 0.1200 E, 30 m from 2016-08-10 01:30:00 UTC for 1.25 hours\n\n"
                             "No passes in this span.\n",
                             0),
            0u)
      << run.stdOut;
  EXPECT_TRUE(run.stdErr.empty()) << run.stdErr;
}

// Old elements bring a warning, not a failure: the exit code stays 0 and the passes are still
// listed. From 10 August, the date in the fixture's name, to 1 October is 21 + 30 + 1 = 52 days.
TEST(PassListing, OldElementsAreSaid) {
  TProgramRun run;
  ASSERT_EQ(run.Run({"--passes", "--tle", Elements, "--station", Station, "--from", "2016-10-01T00:00:00Z"}), 0)
      << run.stdErr;
  EXPECT_NE(run.stdErr.find("the elements of NOAA 19 are 52 days from the span; its times may be off by minutes or more"),
            std::string::npos)
      << run.stdErr;
  EXPECT_NE(run.stdOut.find("NOAA 19 "), std::string::npos) << run.stdOut;
}

// The rows for NOAA 19 picked from a full run are the expected result of a run limited to that
// satellite. The name is given in lower case with a hyphen, so the match must not depend on
// either.
TEST(PassListing, OneSatelliteByNameOrNumber) {
  TProgramRun all;
  ASSERT_EQ(all.Run({"--passes", "--tle", Elements, "--station", Station, "--from", From}), 0) << all.stdErr;
  std::vector<TRow> noaa19;
  for (const TRow& row : ProgramListing(all.stdOut).Rows)
    if (row.Satellite == "NOAA 19") noaa19.push_back(row);
  // Makes sure there are passes to compare; two empty lists would match.
  ASSERT_GE(noaa19.size(), 5u);
  for (const char* satellite : {"noaa-19", "33591"}) {
    TProgramRun one;
    ASSERT_EQ(one.Run({"--passes", "--tle", Elements, "--station", Station, "--from", From, "--satellite", satellite}),
              0)
        << one.stdErr;
    const std::vector<TRow> rows = ProgramListing(one.stdOut).Rows;
    ASSERT_EQ(rows.size(), noaa19.size()) << satellite;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].Satellite, "NOAA 19");
      // Exact equality works here: both times are whole seconds read from tables of the same
      // program.
      EXPECT_EQ(rows[i].Aos, noaa19[i].Aos);
    }
  }
}
