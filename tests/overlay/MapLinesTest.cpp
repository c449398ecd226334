// The map file: what is written reads back, the shipped map is found and
// holds coastlines and borders, and a file that is not a map or ends early
// is refused with its name.

#include <gtest/gtest.h>

#include <fstream>

#include "overlay/MapLines.h"
#include "support/TestPaths.h"

using testsupport::TempDir;

// Each coordinate may come back off by at most 0.000005 degrees. The point at 2.00001 tests this:
// stored as plain 2 it would be off by 0.00001, twice what is allowed. The second line takes
// longitude and latitude close to their limits with both signs.
TEST(MapLines, WhatIsWrittenReadsBack) {
  TempDir dir;
  const std::vector<TMapLine> lines = {
      {mkCoastline, {{-10.5, 50.25}, {2.00001, 51}, {-10.5, 50.25}}},
      {mkBorder, {{179.99999, -89.5}, {-180, 89.99999}}},
  };
  WriteMapLines(dir / "m.map", lines);
  const std::vector<TMapLine> read = ReadMapLines(dir / "m.map");
  // A wrong count ends the test here, because the loop indexes both lists by the same i. The point
  // counts are guarded in the same way.
  ASSERT_EQ(read.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(read[i].Kind, lines[i].Kind);
    ASSERT_EQ(read[i].Points.size(), lines[i].Points.size());
    for (size_t k = 0; k < lines[i].Points.size(); ++k) {
      EXPECT_NEAR(read[i].Points[k].LongitudeDeg, lines[i].Points[k].LongitudeDeg, 0.5e-5);
      EXPECT_NEAR(read[i].Points[k].LatitudeDeg, lines[i].Points[k].LatitudeDeg, 0.5e-5);
    }
  }
}

TEST(MapLines, TheShippedMapHoldsCoastlinesAndBorders) {
  const std::filesystem::path file = FindMapFile("/nowhere/bin/orbitview");
  ASSERT_FALSE(file.empty());
  size_t coast = 0, borders = 0, open = 0;
  for (const TMapLine& line : ReadMapLines(file)) {
    (line.Kind == mkCoastline ? coast : borders) += 1;
    // The two ends are compared exactly, so a ring that misses its start by the smallest step
    // counts as open. Border lines may end anywhere and are only counted.
    if (line.Kind == mkCoastline &&
        (line.Points.front().LongitudeDeg != line.Points.back().LongitudeDeg ||
         line.Points.front().LatitudeDeg != line.Points.back().LatitudeDeg))
      ++open;
  }
  EXPECT_GT(coast, 1000u);
  EXPECT_GT(borders, 300u);
  EXPECT_EQ(open, 0u);  // land rings are closed: the synthesizer fills them
}

TEST(MapLines, DamagedFilesAreRefusedWithTheirName) {
  TempDir dir;
  WriteMapLines(dir / "whole.map", {{mkCoastline, {{0, 0}, {1, 1}, {0, 0}}}});
  std::ifstream in(dir / "whole.map", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct TCase {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // Losing three bytes leaves the start of the file intact, so it is still recognised as a map and
  // fails later with a different message. Plain text and an empty file already fail at
  // recognition.
  const TCase cases[] = {
      {"text.map", "not a map at all", " is not a map file"},
      {"short.map", bytes.substr(0, bytes.size() - 3), "is damaged"},
      {"empty.map", "", " is not a map file"},
  };
  for (const TCase& c : cases) {
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before
    // ReadMapLines opens the file.
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    try {
      ReadMapLines(dir / c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find((dir / c.name).string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadMapLines(dir / "missing.map"), std::runtime_error);
}

TEST(MapLines, SeamsOfTheMapAreNoCoastline) {
  EXPECT_TRUE(IsMapSeam({180, 60}, {180, 65}));
  EXPECT_TRUE(IsMapSeam({-180, 60}, {-180, 61}));
  EXPECT_TRUE(IsMapSeam({10, -90}, {20, -90}));
  EXPECT_FALSE(IsMapSeam({180, 60}, {-180, 60}));  // either side of the cut, not along it
  // A constant longitude is not enough: a north-south line at 10 degrees is ordinary coast.
  EXPECT_FALSE(IsMapSeam({10, 50}, {10, 51}));
}
