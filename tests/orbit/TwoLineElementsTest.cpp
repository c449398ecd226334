// Reading element sets: the fields of the fixed columns, the three-line form,
// and a clear message for every kind of damaged line.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "orbit/JulianDate.h"
#include "orbit/TwoLineElements.h"
#include "support/TestPaths.h"

namespace {

// A published set (the Vanguard 1 rocket body), checksums as published.
const std::string Line1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
const std::string Line2 = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";

// The line with column 69 recomputed by the rule, written out here on its own.
std::string WithChecksum(std::string line) {
  // Digits add their value, a minus sign adds one and other characters add nothing. Line1 sums to
  // 133, two of that from its minus signs, so its column 69 is 3.
  int sum = 0;
  for (int i = 0; i < 68; ++i) {
    if (line[i] >= '0' && line[i] <= '9') sum += line[i] - '0';
    if (line[i] == '-') ++sum;
  }
  line[68] = static_cast<char>('0' + sum % 10);
  return line;
}

// Columns count from 1, as in the parser's messages. The text overwrites as many characters as it
// has, so later fields keep their columns. The new checksum lets a damaged field reach its own
// check instead of failing at column 69.
std::string Replaced(std::string line, int column, const std::string& text) {
  line.replace(column - 1, text.size(), text);
  return WithChecksum(line);
}

std::string ErrorOf(const std::string& text) {
  try {
    ParseTwoLineElements(text, "elements.txt");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Text that parses without an error gives this marker, which lacks the file and line prefix that
  // the damage test demands.
  return "(no error)";
}

}  // namespace

TEST(TwoLineElements, FieldsOfAPublishedSet) {
  // The title ends in a blank and the lines in CR LF; the name must come out without either.
  const std::vector<TTwoLineElements> sets = ParseTwoLineElements("VANGUARD 1 R/B \r\n" + Line1 + "\r\n" + Line2 + "\r\n", "x");
  ASSERT_EQ(sets.size(), 1u);
  const TTwoLineElements& e = sets[0];
  EXPECT_EQ(e.Name, "VANGUARD 1 R/B");
  EXPECT_EQ(e.CatalogNumber, 5);
  EXPECT_EQ(e.Classification, 'U');
  EXPECT_EQ(e.Designator, "58002B");
  // Day 179.78495062 of 2000 is 178.78495062 days after 1 January 00:00.
  EXPECT_NEAR(e.EpochJulianDate, JulianDateFromCalendar(2000, 1, 1) + 178.78495062, 1e-9);
  EXPECT_DOUBLE_EQ(e.MeanMotionDot, 0.00000023);
  EXPECT_DOUBLE_EQ(e.MeanMotionDdot, 0.0);
  // The decimal point and the power of ten are implied: 28098-4 stands for 0.28098 times 10 to the
  // -4.
  EXPECT_NEAR(e.BStar, 0.28098e-4, 1e-15);
  EXPECT_DOUBLE_EQ(e.InclinationDeg, 34.2682);
  EXPECT_DOUBLE_EQ(e.AscendingNodeDeg, 348.7242);
  EXPECT_NEAR(e.Eccentricity, 0.1859667, 1e-12);
  EXPECT_DOUBLE_EQ(e.PerigeeArgumentDeg, 331.7664);
  EXPECT_DOUBLE_EQ(e.MeanAnomalyDeg, 19.3264);
  // No blank parts the mean motion from the next field: 10.82419157413667 splits into 10.82419157,
  // the revolution number 41366 and the checksum 7.
  EXPECT_DOUBLE_EQ(e.MeanMotionRevPerDay, 10.82419157);
  EXPECT_EQ(e.RevolutionNumber, 41366);
  EXPECT_EQ(e.ElementSetNumber, 475);
  EXPECT_EQ(e.SourceLine, 2);
}

TEST(TwoLineElements, TwoAndThreeLineFormsTogether) {
  const std::string noaa = Replaced(Line1, 3, "33591");
  const std::string noaa2 = Replaced(Line2, 3, "33591");
  const std::string text = Line1 + "\n" + Line2 + "\n\n0 NOAA 19\n" + noaa + "\n" + noaa2 + "\n";
  // A UTF-8 byte order mark ahead of the first line must not hide its leading 1.
  const std::vector<TTwoLineElements> sets = ParseTwoLineElements("\xEF\xBB\xBF" + text, "x");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].Name, "");
  EXPECT_EQ(sets[1].Name, "NOAA 19");
  EXPECT_EQ(sets[1].CatalogNumber, 33591);
  EXPECT_EQ(sets[1].SourceLine, 5);
}

TEST(TwoLineElements, NumbersOfTheWrittenForms) {
  // Five-character catalog numbers led by a letter (I and O are skipped),
  // exponents with a blank sign, negative drag, an epoch of the 1900s.
  struct TCase {
    const char* catalog;
    int expected;
  };
  for (const TCase& c : {TCase{"A0001", 100001}, TCase{"H9999", 179999}, TCase{"J0000", 180000},
                         TCase{"P0005", 230005}, TCase{"Z9999", 339999}, TCase{"  123", 123}}) {
    const auto sets = ParseTwoLineElements(Replaced(Line1, 3, c.catalog) + "\n" + Replaced(Line2, 3, c.catalog), "x");
    EXPECT_EQ(sets.at(0).CatalogNumber, c.expected) << c.catalog;
  }
  // The blank before the 3 counts as a plus sign: -0.12345 times 10 cubed is -123.45. The outer
  // call recomputes the checksum over both changes.
  const auto sets = ParseTwoLineElements(Replaced(Replaced(Line1, 45, "-12345 3"), 54, "-11606-4") + "\n" + Line2, "x");
  EXPECT_NEAR(sets[0].MeanMotionDdot, -123.45, 1e-9);
  EXPECT_NEAR(sets[0].BStar, -0.11606e-4, 1e-15);
  // The epoch's year has two digits: 98 is read as 1998, where the 00 of Line1 is 2000. The day of
  // the year stays the same.
  const auto old = ParseTwoLineElements(Replaced(Line1, 19, "98") + "\n" + Line2, "x");
  EXPECT_NEAR(old[0].EpochJulianDate, JulianDateFromCalendar(1998, 1, 1) + 178.78495062, 1e-9);
}

TEST(TwoLineElements, EveryDamagedLineIsNamed) {
  struct TCase {
    const char* what;
    std::string text;
    std::vector<std::string> expected;  // parts of the message
  };
  std::string badChecksum = Line1;
  badChecksum[68] = '7';
  // The field cases carry a correct checksum, so the message must come from the field itself. In
  // the shifted case one blank goes in after column 8 and the last digit of the revolution number
  // is dropped to keep 69 columns; the inclination's final 2 then lands in column 17. Line numbers
  // count the title as well.
  const std::vector<TCase> cases = {
      {"checksum", "SAT\n" + badChecksum + "\n" + Line2, {"elements.txt, line 2:", "checksum", "7", "3"}},
      {"checksum of line 2", Line1 + "\n" + Replaced(Line2, 1, "2").substr(0, 68) + "0", {"line 2:", "checksum"}},
      {"shifted field", Line1 + "\n" + WithChecksum(Line2.substr(0, 8) + " " + Line2.substr(8, 59) + "0"),
       {"line 2:", "column 17 should be blank"}},
      {"letters in a number", Line1 + "\n" + Replaced(Line2, 9, " 34.2x82"), {"line 2:", "inclination (columns 9-16)", "34.2x82"}},
      {"eccentricity", Line1 + "\n" + Replaced(Line2, 27, "18596 7"), {"eccentricity (columns 27-33)"}},
      {"exponent form", Replaced(Line1, 54, " 28098x4") + "\n" + Line2, {"line 1:", "drag term (columns 54-61)"}},
      {"angle out of range", Line1 + "\n" + Replaced(Line2, 18, "361.0000"), {"ascending node", "outside 0 .. 360"}},
      {"zero mean motion", Line1 + "\n" + Replaced(Line2, 53, " 0.00000000"), {"mean motion", "not positive"}},
      {"short line", Line1.substr(0, 60) + "\n" + Line2, {"line 1:", "69 columns", "60"}},
      {"catalog numbers differ", Line1 + "\n" + Replaced(Line2, 3, "00006"), {"line 2:", "6 differs from line 1's 5"}},
      {"missing line 2 at the end", "A\n" + Line1 + "\n", {"line 3:", "ends before line 2", "begun on line 2"}},
      {"missing line 2", Line1 + "\n" + Line1 + "\n" + Line2, {"line 2:", "expected line 2"}},
      {"title without a set", "NOAA 15\nNOAA 18\n" + Line1 + "\n" + Line2, {"line 2:", "after the title \"NOAA 15\""}},
      {"title at the end", Line1 + "\n" + Line2 + "\nNOAA 15\n", {"line 3:", "not followed by an element set"}},
      {"line 2 alone", Line2 + "\n", {"line 1:", "line 2 of an element set without its line 1"}},
  };
  for (const TCase& c : cases) {
    const std::string message = ErrorOf(c.text);
    for (const std::string& part : c.expected)
      EXPECT_NE(message.find(part), std::string::npos) << c.what << ": \"" << message << "\" lacks \"" << part << "\"";
    // A reverse search from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(message.rfind("elements.txt, line ", 0), 0u) << c.what << ": " << message;
  }
}

TEST(TwoLineElements, ChecksumsMayBeLeftUnchecked) {
  std::string bad = Line1;
  bad[68] = '0';
  EXPECT_EQ(ParseTwoLineElements(bad + "\n" + Line2, "x", {.VerifyChecksums = false}).size(), 1u);
  EXPECT_EQ(TleLineChecksum(Line1), 3);
  EXPECT_EQ(TleLineChecksum(Line2), 7);
}

TEST(TwoLineElements, FileErrorsNameTheFile) {
  const testsupport::TempDir dir;
  const std::string missing = dir.path().string() + "/none.tle";
  try {
    ReadTwoLineElementsFile(missing);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  const std::string empty = dir.path().string() + "/empty.tle";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is read.
  std::ofstream(empty) << "\n\n";
  try {
    ReadTwoLineElementsFile(empty);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(empty + " holds no two-line element set"), std::string::npos) << e.what();
  }
  const std::string good = dir.path().string() + "/good.tle";
  std::ofstream(good) << "X\n" << Line1 << "\n" << Line2 << "\n";
  const auto sets = ReadTwoLineElementsFile(good);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].SourceName, good);
}

TEST(NearestElements, ByNameOrNumberTheNearestEpoch) {
  const auto set = [](const std::string& name, int catalog, double epoch) {
    TTwoLineElements e;
    e.Name = name;
    e.CatalogNumber = catalog;
    e.EpochJulianDate = epoch;
    return e;
  };
  const std::vector<TTwoLineElements> sets = {set("NOAA 19", 33591, 100.0), set("NOAA 18", 28654, 104.0),
                                              set("NOAA 19", 33591, 110.0), set("NOAA 19", 33591, 120.0)};
  struct TCase {
    const char* satellite;
    double date;
    int expectedIndex;  // -1: none
  };
  // Names match without regard to case, blanks or hyphens, but as a whole: "NOAA 1" finds nothing.
  // A text of digits is matched against the catalog number. At 106 the epochs 100 and 110 are 6
  // and 4 days off, so index 2 wins; at 104 the NOAA 18 set of that very date must not be taken
  // for NOAA 19.
  for (const TCase& c : {TCase{"NOAA 19", 104.0, 0}, TCase{"noaa-19", 106.0, 2}, TCase{"NOAA19", 200.0, 3},
                         TCase{" Noaa 18 ", 0.0, 1}, TCase{"33591", 116.0, 3}, TCase{"28654", 0.0, 1},
                         TCase{"NOAA 15", 100.0, -1}, TCase{"25338", 100.0, -1}, TCase{"", 100.0, -1},
                         TCase{"NOAA 1", 100.0, -1}}) {
    // The result points into the vector passed in, so comparing addresses tells apart the three
    // NOAA 19 sets, and the vector must outlive the pointer.
    const TTwoLineElements* found = NearestElements(sets, c.satellite, c.date);
    const TTwoLineElements* expected = c.expectedIndex < 0 ? nullptr : &sets[c.expectedIndex];
    EXPECT_EQ(found, expected) << c.satellite << " at " << c.date;
  }
}
