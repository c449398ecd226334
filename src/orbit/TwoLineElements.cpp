#include "orbit/TwoLineElements.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "orbit/JulianDate.h"

namespace {

constexpr size_t ElementLineLength = 69;

// One element line and where it came from; columns are 1-based as the format
// is always described.
class TElementLine {
public:
  TElementLine(const std::string& text, const std::string& sourceName, int lineNumber)
      : FText(text), FSourceName(sourceName), FLineNumber(lineNumber) {}

  // Being noreturn, it lets the field readers go on after a failed check without a return value of
  // their own.
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(FSourceName + ", line " + std::to_string(FLineNumber) + ": " + what);
  }

  // Columns and Column do no length check of their own. The readers rely on CheckShape having
  // established 69 columns first; on a shorter line only Fail and LineNumber may be used.
  std::string Columns(int first, int last) const { return FText.substr(first - 1, last - first + 1); }
  char Column(int column) const { return FText[column - 1]; }
  int LineNumber() const { return FLineNumber; }

  // The field as written, for messages.
  std::string Quoted(int first, int last) const {
    std::string quoted(1, '"');
    quoted += Columns(first, last);
    quoted += '"';
    return quoted;
  }
  std::string FieldName(const char* name, int first, int last) const {
    return std::string(name) + " (columns " + std::to_string(first) + "-" + std::to_string(last) + ")";
  }

  void ExpectSpaces(std::initializer_list<int> columns) const {
    for (int c : columns)
      if (Column(c) != ' ')
        Fail("column " + std::to_string(c) + " should be blank but holds '" + std::string(1, Column(c)) +
             "': the fields are out of their columns");
  }

  // Digits, with leading blanks; a blank field is zero only when blankIsZero.
  int Integer(const char* name, int first, int last, bool blankIsZero = false) const {
    // Blanks are accepted only in front: "  42" gives 42, while "4 2" and "42  " fail. The callers
    // pass at most five columns, so the value stays well inside an int.
    const std::string field = Columns(first, last);
    size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) {
      if (blankIsZero) return 0;
      Fail(FieldName(name, first, last) + " is blank");
    }
    int value = 0;
    for (; i < field.size(); ++i) {
      // The cast matters here and in the other character tests: isdigit is undefined for negative
      // values, which a plain char can hold for bytes above 127.
      if (!std::isdigit(static_cast<unsigned char>(field[i])))
        Fail(FieldName(name, first, last) + " is not a whole number: " + Quoted(first, last));
      value = value * 10 + (field[i] - '0');
    }
    return value;
  }

  // A decimal number with its point written, blanks around it allowed.
  double Decimal(const char* name, int first, int last) const {
    const std::string field = Columns(first, last);
    const size_t begin = field.find_first_not_of(' ');
    const size_t end = field.find_last_not_of(' ');
    if (begin == std::string::npos) Fail(FieldName(name, first, last) + " is blank");
    const std::string number = field.substr(begin, end - begin + 1);
    bool digits = false;
    for (size_t i = 0; i < number.size(); ++i) {
      const char c = number[i];
      // A sign counts only as the first character after trimming, and exponent letters are
      // refused, so strtod below sees plain decimals such as "-.00002182".
      if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
      else if (!(c == '.' || ((c == '-' || c == '+') && i == 0)))
        Fail(FieldName(name, first, last) + " is not a number: " + Quoted(first, last));
    }
    // Catches what the character test lets through: a lone sign or point, and numbers with two
    // points.
    if (!digits || number.find('.') != number.rfind('.'))
      Fail(FieldName(name, first, last) + " is not a number: " + Quoted(first, last));
    return std::strtod(number.c_str(), nullptr);
  }

  // The form with an assumed leading point and a power of ten: " 12345-4" is
  // 0.12345e-4. The sign may be blank, the mantissa and exponent may not.
  double ImpliedPointExponent(const char* name, int first, int last) const {
    const std::string field = Columns(first, last);  // 8 columns: sign, 5 digits, sign, digit
    // Fail throws, so bad() never comes back and the checks below need no return after it.
    const auto bad = [&] { Fail(FieldName(name, first, last) + " is not of the form \" 12345-6\": " + Quoted(first, last)); };
    const char sign = field[0];
    if (sign != ' ' && sign != '+' && sign != '-') bad();
    double mantissa = 0;
    int digitsSeen = 0;
    for (int i = 1; i <= 5; ++i) {
      const char c = field[i];
      // Blanks are skipped only until the first digit; a later one fails the digit test. "  345"
      // is read as 00345.
      if (c == ' ' && digitsSeen == 0) continue;  // leading blanks are leading zeros
      if (!std::isdigit(static_cast<unsigned char>(c))) bad();
      mantissa = mantissa * 10 + (c - '0');
      ++digitsSeen;
    }
    const char exponentSign = field[6];
    if (exponentSign != '-' && exponentSign != '+' && exponentSign != ' ') bad();
    if (!std::isdigit(static_cast<unsigned char>(field[7]))) bad();
    if (digitsSeen == 0) bad();
    const int exponent = (exponentSign == '-' ? -1 : 1) * (field[7] - '0');
    // The five digits form a whole number, so 1e-5 puts the assumed point in front: " 12345-4"
    // becomes 12345 * 1e-5 * 1e-4 = 0.000012345. A blank exponent sign counts as plus.
    return (sign == '-' ? -1.0 : 1.0) * mantissa * 1e-5 * std::pow(10.0, exponent);
  }

  // Digits after an assumed "0.".
  double ImpliedPointFraction(const char* name, int first, int last) const {
    // Each digit is worth a tenth of the one before, so "0008402" gives 0.0008402. Blanks are
    // refused, and the result is always at least 0 and below 1, which is why the eccentricity gets
    // no range check afterwards.
    double value = 0, scale = 0.1;
    for (int c = first; c <= last; ++c, scale *= 0.1) {
      const char ch = Column(c);
      if (!std::isdigit(static_cast<unsigned char>(ch)))
        Fail(FieldName(name, first, last) + " is not of digits: " + Quoted(first, last));
      value += (ch - '0') * scale;
    }
    return value;
  }

  // Five digits, or a letter and four digits (A = 10 .. Z = 33, without I and O).
  int CatalogNumber() const {
    const char lead = Column(3);
    if (std::isupper(static_cast<unsigned char>(lead)) && lead != 'I' && lead != 'O') {
      int value = lead - 'A' + 10;
      // Each skipped letter closes a gap in the numbering: J is 19 - 1 = 18 and P is 25 - 2 = 23,
      // so "J0001" is 180001.
      if (lead > 'I') --value;
      if (lead > 'O') --value;
      return value * 10000 + Integer("catalog number", 4, 7);
    }
    // I, O and lower-case letters also arrive here and fail as not being a whole number.
    return Integer("catalog number", 3, 7);
  }

  // Both ends are allowed, so an angle written as 360.0000 passes and is stored unchanged.
  void ExpectAngle(const char* name, int first, int last, double value, double limit) const {
    if (!(value >= 0 && value <= limit))
      Fail(FieldName(name, first, last) + " " + Quoted(first, last) + " is outside 0 .. " +
           std::to_string(static_cast<int>(limit)) + " degrees");
  }

  void VerifyChecksum() const {
    // Any character other than a digit falls outside 0 .. 9 after the subtraction. The sum covers
    // only columns 1 to 68, so the written digit does not count itself.
    const int written = Column(69) - '0';
    if (written < 0 || written > 9) Fail("the checksum (column 69) is not a digit: " + Quoted(69, 69));
    const int computed = TleLineChecksum(FText);
    if (written != computed)
      Fail("bad checksum: column 69 holds " + std::to_string(written) + " but the line's digits give " +
           std::to_string(computed));
  }

private:
  // Both strings are held by reference and must outlive this object. The temporaries made just to
  // call Fail meet this, since they end with their statement.
  const std::string& FText;
  const std::string& FSourceName;
  int FLineNumber;
};

std::string Trimmed(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

// Leading blanks stay, because removing them would shift the fixed columns. The carriage return of
// Windows line ends goes, as it would otherwise count as a 70th column.
std::string WithoutTrailingSpace(const std::string& s) {
  const size_t end = s.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Tests only the first two characters, so a cut-off element line is still recognised and
// CheckShape can report its length instead of it being taken for a title.
bool LooksLikeElementLine(const std::string& line, char number) {
  return line.size() >= 2 && line[0] == number && line[1] == ' ';
}

void CheckShape(const TElementLine& line, const std::string& text, char number) {
  if (text.size() != ElementLineLength)
    line.Fail("line " + std::string(1, number) + " of an element set should have 69 columns, this one has " +
              std::to_string(text.size()));
}

// Two-digit epoch years: 57 .. 99 are 1957 .. 1999, 00 .. 56 are 2000 .. 2056.
int FullYear(int twoDigits) { return twoDigits < 57 ? 2000 + twoDigits : 1900 + twoDigits; }

void ReadFirstLine(const TElementLine& line, const TTleReadOptions& options, TTwoLineElements& set) {
  // The separator columns are checked first, so a shifted line is reported as such rather than as
  // a bad checksum or a puzzling field value.
  line.ExpectSpaces({2, 9, 18, 33, 44, 53, 62, 64});
  if (options.VerifyChecksums) line.VerifyChecksum();
  set.CatalogNumber = line.CatalogNumber();
  set.Classification = line.Column(8);
  if (set.Classification != 'U' && set.Classification != 'C' && set.Classification != 'S' &&
      set.Classification != ' ')
    line.Fail("the classification (column 8) should be U, C or S: " + line.Quoted(8, 8));
  set.Designator = Trimmed(line.Columns(10, 17));
  const int year = FullYear(line.Integer("epoch year", 19, 20));
  const double dayOfYear = line.Decimal("epoch day", 21, 32);
  // The bound is 367, not 366, because day 366 has a fraction too: 366.5 is noon of that day.
  if (dayOfYear < 1 || dayOfYear >= 367) line.Fail("the epoch day (columns 21-32) is outside 1 .. 366: " + line.Quoted(21, 32));
  // Days of the year count from 1, so they are added to day 0 of January: 1.0 is the start of
  // January 1 and 1.5 its noon.
  set.EpochJulianDate = JulianDateFromCalendar(year, 1, 0) + dayOfYear;
  set.MeanMotionDot = line.Decimal("mean motion derivative", 34, 43);
  set.MeanMotionDdot = line.ImpliedPointExponent("mean motion second derivative", 45, 52);
  set.BStar = line.ImpliedPointExponent("drag term", 54, 61);
  // The ephemeris type is checked but not stored.
  if (line.Column(63) != ' ' && !std::isdigit(static_cast<unsigned char>(line.Column(63))))
    line.Fail("the ephemeris type (column 63) is not a digit: " + line.Quoted(63, 63));
  set.ElementSetNumber = line.Integer("element set number", 65, 68, true);
}

void ReadSecondLine(const TElementLine& line, const TTleReadOptions& options, TTwoLineElements& set) {
  line.ExpectSpaces({2, 8, 17, 26, 34, 43, 52});
  if (options.VerifyChecksums) line.VerifyChecksum();
  const int catalog = line.CatalogNumber();
  // Needs the number that ReadFirstLine put into the set; it catches two lines that belong to
  // different satellites.
  if (catalog != set.CatalogNumber)
    line.Fail("the catalog number " + std::to_string(catalog) + " differs from line 1's " +
              std::to_string(set.CatalogNumber));
  set.InclinationDeg = line.Decimal("inclination", 9, 16);
  line.ExpectAngle("inclination", 9, 16, set.InclinationDeg, 180);
  set.AscendingNodeDeg = line.Decimal("ascending node", 18, 25);
  line.ExpectAngle("ascending node", 18, 25, set.AscendingNodeDeg, 360);
  set.Eccentricity = line.ImpliedPointFraction("eccentricity", 27, 33);
  set.PerigeeArgumentDeg = line.Decimal("argument of perigee", 35, 42);
  line.ExpectAngle("argument of perigee", 35, 42, set.PerigeeArgumentDeg, 360);
  set.MeanAnomalyDeg = line.Decimal("mean anomaly", 44, 51);
  line.ExpectAngle("mean anomaly", 44, 51, set.MeanAnomalyDeg, 360);
  // The mean motion runs straight into the revolution number at column 64 with no blank between
  // them, so the split rests on the column numbers alone.
  set.MeanMotionRevPerDay = line.Decimal("mean motion", 53, 63);
  if (!(set.MeanMotionRevPerDay > 0)) line.Fail("the mean motion (columns 53-63) is not positive: " + line.Quoted(53, 63));
  set.RevolutionNumber = line.Integer("revolution number", 64, 68, true);
}

}  // namespace

int TleLineChecksum(const std::string& line) {
  int sum = 0;
  // Stops before column 69, the checksum itself. Letters, blanks, points and plus signs add
  // nothing: "1 2-3" gives 1 + 2 + 1 + 3 = 7.
  for (size_t i = 0; i < line.size() && i < ElementLineLength - 1; ++i) {
    if (std::isdigit(static_cast<unsigned char>(line[i]))) sum += line[i] - '0';
    else if (line[i] == '-') sum += 1;
  }
  return sum % 10;
}

std::vector<TTwoLineElements> ParseTwoLineElements(const std::string& text, const std::string& sourceName,
                                                   const TTleReadOptions& options) {
  std::vector<std::string> lines;
  // A byte-order mark some editors write is not part of the first line.
  std::istringstream stream(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
  for (std::string line; std::getline(stream, line);) lines.push_back(WithoutTrailingSpace(line));

  std::vector<TTwoLineElements> sets;
  std::string title;
  int titleLine = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int lineNumber = static_cast<int>(i) + 1;
    // The empty test comes first, so line[0] is read only when there is a character. A '#' counts
    // only in the first column.
    if (Trimmed(line).empty() || line[0] == '#') continue;
    if (!LooksLikeElementLine(line, '1')) {
      if (titleLine != 0)
        TElementLine(line, sourceName, lineNumber)
            .Fail("expected line 1 of an element set after the title \"" + title + "\" on line " +
                  std::to_string(titleLine));
      if (LooksLikeElementLine(line, '2'))
        TElementLine(line, sourceName, lineNumber).Fail("line 2 of an element set without its line 1");
      title = Trimmed(line.rfind("0 ", 0) == 0 ? line.substr(2) : line);
      titleLine = lineNumber;
      continue;
    }
    TTwoLineElements set;
    set.Name = title;
    set.SourceName = sourceName;
    set.SourceLine = lineNumber;
    const TElementLine first(line, sourceName, lineNumber);
    CheckShape(first, line, '1');
    ReadFirstLine(first, options, set);

    const std::string second = i + 1 < lines.size() ? lines[i + 1] : std::string();
    const TElementLine secondLine(second, sourceName, lineNumber + 1);
    if (!LooksLikeElementLine(second, '2'))
      secondLine.Fail(i + 1 < lines.size() ? "expected line 2 of the element set begun on line " + std::to_string(lineNumber)
                                           : "the file ends before line 2 of the element set begun on line " +
                                                 std::to_string(lineNumber));
    CheckShape(secondLine, second, '2');
    ReadSecondLine(secondLine, options, set);
    sets.push_back(std::move(set));
    // The title belongs to this set alone. Without the reset, a following bare two-line set would
    // inherit the name or the next title would be refused.
    title.clear();
    titleLine = 0;
    ++i;
  }
  // A title still pending after the last line has no set to name.
  if (titleLine != 0)
    TElementLine(lines[titleLine - 1], sourceName, titleLine)
        .Fail("the title \"" + title + "\" is not followed by an element set");
  return sets;
}

std::vector<TTwoLineElements> ReadTwoLineElementsFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot read the orbital elements file " + path);
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw std::runtime_error("Cannot read the orbital elements file " + path);
  // Uses the default options, so checksums are verified for files. The path serves as the source
  // name in the parser's messages.
  std::vector<TTwoLineElements> sets = ParseTwoLineElements(text.str(), path);
  if (sets.empty()) throw std::runtime_error("The file " + path + " holds no two-line element set");
  return sets;
}

std::string SatelliteNameKey(const std::string& name) {
  std::string key;
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// The result points into sets and is valid only while that vector lives and is not changed.
const TTwoLineElements* NearestElements(const std::vector<TTwoLineElements>& sets, const std::string& satellite,
                                        double julianDate) {
  const std::string key = SatelliteNameKey(satellite);
  // A name without letters or digits stops here. An empty key would otherwise pass as digits only
  // and make stoi throw.
  if (key.empty()) return nullptr;
  const bool byNumber = key.find_first_not_of("0123456789") == std::string::npos;
  // Nine digits always fit an int, so stoi cannot overflow. Longer numbers become -1, which no
  // parsed set carries. A letter-led form such as "A0001" is compared as a name; its set is found
  // by number as 100001.
  const int catalog = byNumber && key.size() < 10 ? std::stoi(key) : -1;
  const TTwoLineElements* nearest = nullptr;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (const TTwoLineElements& set : sets) {
    const bool matches = byNumber ? set.CatalogNumber == catalog : SatelliteNameKey(set.Name) == key;
    const double distance = std::fabs(set.EpochJulianDate - julianDate);
    // The strict comparison keeps the earlier set in the list when two epochs are equally far
    // away. Epochs before and after the date count alike.
    if (matches && distance < nearestDistance) {
      nearest = &set;
      nearestDistance = distance;
    }
  }
  return nearest;
}
