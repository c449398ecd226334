// The pass listing (--passes) as a station operator runs it, against an
// independent computation: Debian's python3-sgp4 propagating, and a small
// script of its own finding the rises and sets (tests/orbit/pass_reference.py).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include "ProgramRun.h"
#include "orbit/RecordingTime.h"

using testsupport::Lines;
using testsupport::TProgramRun;

namespace {

const std::string Elements = std::string(ORBITVIEW_SOURCE_DIR) + "/tests/orbit/data/passes-2016-08-10.tle";
const std::string Station = "52.2,0.12,30";
const char* const From = "2016-08-10T00:00:00Z";
constexpr double Hours = 24;

struct TRow {
  std::string Satellite;
  double Aos = 0, Los = 0, MaxTime = 0, MaxElevation = 0;  // Unix seconds, degrees
  bool Northbound = false;
};

double TableTime(const std::string& cell) {
  const std::optional<int64_t> t = ParseIsoTime(cell.substr(0, cell.size() - 4));  // less " UTC"
  EXPECT_TRUE(t.has_value()) << cell;
  return t ? static_cast<double>(*t) : 0.0;
}

// The program's table: cells are parted by two or more spaces.
std::vector<TRow> TableRows(const std::string& text) {
  std::vector<TRow> rows;
  const std::regex parting("  +");
  bool inTable = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("Satellite  ", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.empty()) continue;
    std::vector<std::string> cells(std::sregex_token_iterator(line.begin(), line.end(), parting, -1),
                                   std::sregex_token_iterator());
    EXPECT_EQ(cells.size(), 9u) << line;
    if (cells.size() != 9) continue;
    rows.push_back({cells[0], TableTime(cells[1]), TableTime(cells[2]), TableTime(cells[5]), std::stod(cells[4]),
                    cells[6] == "northbound"});
  }
  return rows;
}

std::vector<TRow> ReferenceRows() {
  const std::string command = "/usr/bin/python3 " + std::string(ORBITVIEW_SOURCE_DIR) + "/tests/orbit/pass_reference.py " +
                              Elements + " 52.2 0.12 30 " + std::to_string(*ParseIsoTime(From)) + " " +
                              std::to_string(Hours);
  std::vector<TRow> rows;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    char name[128], direction = 0;
    TRow row;
    if (std::sscanf(line, "%127[^|]|%lf|%lf|%lf|%lf|%c", name, &row.Aos, &row.Los, &row.MaxTime, &row.MaxElevation,
                    &direction) == 6) {
      row.Satellite = name;
      row.Northbound = direction == 'N';
      rows.push_back(row);
    }
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return rows;
}

}  // namespace

TEST(PassListing, SamePassesAsAnIndependentComputationWithinThirtySeconds) {
  TProgramRun run;
  ASSERT_EQ(run.Run({"--passes", "--tle", Elements, "--station", Station, "--from", From, "--hours", "24"}), 0)
      << run.stdErr;
  EXPECT_NE(run.stdOut.find("Passes over 52.2000 N, 0.1200 E, 30 m from 2016-08-10 00:00:00 UTC for 24 hours"),
            std::string::npos)
      << run.stdOut;
  const std::vector<TRow> listed = TableRows(run.stdOut);
  const std::vector<TRow> reference = ReferenceRows();
  ASSERT_GT(reference.size(), 20u) << "the reference script gave too few passes (is python3-sgp4 installed?)";
  ASSERT_EQ(listed.size(), reference.size()) << run.stdOut;

  // The table gives whole seconds; both find the crossings to a tenth.
  constexpr double ToleranceS = 30, ElevationToleranceDeg = 0.1;
  double worst = 0, worstElevation = 0;
  for (size_t i = 0; i < listed.size(); ++i) {
    const TRow& a = listed[i];
    const TRow& b = reference[i];
    SCOPED_TRACE(b.Satellite + " rising at " + FormatUtcTime(static_cast<int64_t>(b.Aos)));
    EXPECT_EQ(a.Satellite, b.Satellite);
    for (const auto& [mine, theirs] : {std::pair{a.Aos, b.Aos}, {a.Los, b.Los}, {a.MaxTime, b.MaxTime}}) {
      EXPECT_LE(std::fabs(mine - theirs), ToleranceS);
      worst = std::max(worst, std::fabs(mine - theirs));
    }
    EXPECT_NEAR(a.MaxElevation, b.MaxElevation, ElevationToleranceDeg);
    worstElevation = std::max(worstElevation, std::fabs(a.MaxElevation - b.MaxElevation));
    EXPECT_EQ(a.Northbound, b.Northbound);
  }
  std::printf("%zu passes; worst time difference %.2f s, worst maximum elevation difference %.3f deg\n", listed.size(),
              worst, worstElevation);
}

TEST(PassListing, UsageAndFileErrors) {
  const testsupport::TempDir dir;
  const std::string broken = (dir / "broken.tle").string();
  {
    std::ofstream file(broken);
    file << "NOAA 19\n1 33591U 09005A   16223.45833333  .00000072  00000-0  64200-4 0  9990\n";
  }
  struct TCase {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const std::vector<TCase> cases = {
      {{"--passes", "--station", Station}, 2, "--passes needs --tle FILE"},
      {{"--passes", "--tle", Elements}, 2, "--passes needs --station"},
      {{"--passes", "--tle", Elements, "--station", "52.2"}, 2, "is not LAT,LON[,HEIGHT]"},
      {{"--passes", "--tle", Elements, "--station", "95,0"}, 2, "latitude 95 is outside -90 .. 90"},
      {{"--passes", "--tle", Elements, "--station", Station, "--from", "yesterday"}, 2, "is not ISO 8601"},
      {{"--passes", "--tle", Elements, "--station", Station, "--hours", "0"}, 2, "not a number in 0 .. 744"},
      {{"--passes", "--tle", (dir / "none.tle").string(), "--station", Station}, 3, "none.tle"},
      {{"--passes", "--tle", broken, "--station", Station}, 3, broken + ", line 2: bad checksum"},
  };
  for (const TCase& c : cases) {
    TProgramRun run;
    EXPECT_EQ(run.Run(c.args), c.exitCode) << c.message;
    EXPECT_NE(run.stdErr.find(c.message), std::string::npos) << run.stdErr;
    EXPECT_TRUE(run.stdOut.empty()) << run.stdOut;
  }
}

TEST(PassListing, ASpanWithoutPassesSaysSo) {
  // The fixture's first day has no pass between 01:26 and 02:58.
  TProgramRun run;
  ASSERT_EQ(run.Run({"--passes", "--tle", Elements, "--station", Station, "--from", "2016-08-10T01:30:00Z", "--hours",
                     "1.25"}),
            0)
      << run.stdErr;
  EXPECT_EQ(run.stdOut, "Passes over 52.2000 N, 0.1200 E, 30 m from 2016-08-10 01:30:00 UTC for 1.25 hours\n\n"
                        "No passes in this span.\n");
  EXPECT_TRUE(run.stdErr.empty()) << run.stdErr;
}

TEST(PassListing, OldElementsAreSaid) {
  TProgramRun run;
  ASSERT_EQ(run.Run({"--passes", "--tle", Elements, "--station", Station, "--from", "2016-10-01T00:00:00Z"}), 0)
      << run.stdErr;
  EXPECT_NE(run.stdErr.find("the elements of NOAA 19 are 52 days from the span"), std::string::npos) << run.stdErr;
  EXPECT_NE(run.stdOut.find("NOAA 19 "), std::string::npos) << run.stdOut;
}
