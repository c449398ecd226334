/*
 * Settles the UTC second at which a recording began and words it for the report.
 * RecordingStartTime tries its sources in order of trust and stops at the first that answers: the
 * stated time, a stamp in the file name, then the modification time less the length. Both text
 * parsers share one path: a regular expression finds the fields, TimeOfMatch checks them and takes
 * the zone off, and UnixSecondsFromUtc does the calendar arithmetic. That arithmetic checks
 * nothing itself, so the range checks must run first.
 */
#include "orbit/RecordingTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <system_error>

namespace {

struct TCalendarTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 .. 12, as it indexes the table; IsValid tests the month before it calls this,
// and && stops there when the month is bad.
int DaysInMonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Years outside this span are no satellite recording's: a run of digits
// that happens to look like a date is then not taken for one.
constexpr int FirstYear = 1970;
constexpr int LastYear = 2199;

// Second 60 is let through for a leap second; the arithmetic then carries it into the next minute,
// so 23:59:60 equals 00:00:00 of the following day.
bool IsValid(const TCalendarTime& t) {
  return t.Year >= FirstYear && t.Year <= LastYear && t.Month >= 1 && t.Month <= 12 && t.Day >= 1 &&
         t.Day <= DaysInMonth(t.Year, t.Month) && t.Hour >= 0 && t.Hour <= 23 && t.Minute >= 0 &&
         t.Minute <= 59 && t.Second >= 0 && t.Second <= 60;
}

// A group that took no part in the match counts as 0, so a stamp without seconds starts on the
// full minute and a bare ISO date at midnight.
int Number(const std::ssub_match& m) { return m.matched && m.length() > 0 ? std::stoi(m.str()) : 0; }

// Seconds east of UTC of a zone designator ("Z", "UTC", "GMT", "+02", "+0200",
// "-05:30"); 0 for none.
int ZoneOffsetSeconds(const std::string& zone) {
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return 0;
  std::string digits;
  for (char c : zone)
    if (c >= '0' && c <= '9') digits += c;
  // "-05:30" leaves the digits 0530: 5 * 3600 + 30 * 60 = 19800, returned as -19800. With two
  // digits only, the minutes are 0.
  const int hours = std::stoi(digits.substr(0, 2));
  const int minutes = digits.size() >= 4 ? std::stoi(digits.substr(2, 2)) : 0;
  const int offset = hours * 3600 + minutes * 60;
  return zone[0] == '-' ? -offset : offset;
}

bool ZoneIsValid(const std::string& zone) {
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return true;
  const int offset = std::abs(ZoneOffsetSeconds(zone));
  return offset <= 14 * 3600 && (offset % 3600) / 60 < 60;
}

// Which group of a stamp's match holds which field.
struct TStampGroups {
  size_t Year, Month, Day, Hour, Minute, Second, Zone;
};

// The time a match stands for; nullopt when a field is out of range.
std::optional<int64_t> TimeOfMatch(const std::smatch& m, const TStampGroups& g) {
  TCalendarTime t;
  t.Year = Number(m[g.Year]);
  t.Month = Number(m[g.Month]);
  t.Day = Number(m[g.Day]);
  t.Hour = Number(m[g.Hour]);
  t.Minute = Number(m[g.Minute]);
  t.Second = Number(m[g.Second]);
  const std::string zone = m[g.Zone].matched ? m[g.Zone].str() : std::string();
  // Nothing is computed from fields that fail, so the file name search can go on to its next
  // candidate.
  if (!IsValid(t) || !ZoneIsValid(zone)) return std::nullopt;
  // A zone east of UTC is ahead of it, so its offset is subtracted: 12:34:56+02:00 becomes
  // 10:34:56 UTC.
  return UnixSecondsFromUtc(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second) - ZoneOffsetSeconds(zone);
}

std::string FileNameOnly(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int64_t UnixSecondsFromUtc(int year, int month, int day, int hour, int minute, int second) {
  // Days from the civil date (proleptic Gregorian), counted from 1970-01-01.
  const int y = year - (month <= 2 ? 1 : 0);
  // Eras are 400 years of 146097 days. Division truncates towards zero, so 399 is taken off
  // negative years to round them down.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  // The year is counted from March, which puts the leap day at its end: January and February
  // belong to the year before, as months 10 and 11.
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 shifts day 0 to 1970-01-01. For that date y = 1969, era = 4, yearOfEra = 369, dayOfYear
  // = 306 and dayOfEra = 135080; 584388 + 135080 - 719468 = 0.
  const int64_t days = int64_t(era) * 146097 + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string FormatUtcTime(int64_t unixSeconds) {
  const std::chrono::sys_seconds time{std::chrono::seconds(unixSeconds)};
  // Rounding down rather than towards zero keeps the clock part from going negative before 1970:
  // -1 gives 1969-12-31 23:59:59.
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text;
}

std::optional<int64_t> StartTimeFromFileName(const std::string& fileName) {
  // Date with one separator used throughout (or none), an optional date/time
  // separator, hours and minutes, optional seconds with the time's separator,
  // then an optional zone. The stamp must not run on into more digits.
  static const std::regex stamp(
      "(?:^|[^0-9])([0-9]{4})([-_.]?)([0-9]{2})\\2([0-9]{2})[T_ -]?([0-9]{2})([-_:.h]?)([0-9]{2})"
      "(?:\\6([0-9]{2}))?(?![0-9])(?:[ _]?(Z|UTC|GMT|[+-][0-9]{2}(?::?[0-9]{2})?)(?![0-9]))?",
      std::regex::icase);
  const std::string name = FileNameOnly(fileName);
  // A candidate with the right shape but impossible fields, such as month 13, is passed over, and
  // the search resumes behind it.
  for (auto it = std::sregex_iterator(name.begin(), name.end(), stamp); it != std::sregex_iterator(); ++it) {
    // Group 2 is the date's separator and 6 the time's.
    if (const auto time = TimeOfMatch(*it, {1, 3, 4, 5, 7, 8, 9})) return time;
  }
  return std::nullopt;
}

std::optional<int64_t> ParseIsoTime(const std::string& text) {
  static const std::regex iso(
      "\\s*([0-9]{4})-?([0-9]{2})-?([0-9]{2})(?:[Tt ]([0-9]{2}):?([0-9]{2})(?::?([0-9]{2})(?:[.,][0-9]+)?)?)?"
      "\\s*(Z|UTC|[+-][0-9]{2}(?::?[0-9]{2})?)?\\s*",
      std::regex::icase);
  std::smatch m;
  // The whole text must match, so trailing words make it fail. The fraction is matched without a
  // group of its own, which keeps the zone in group 7.
  if (!std::regex_match(text, m, iso)) return std::nullopt;
  return TimeOfMatch(m, {1, 2, 3, 4, 5, 6, 7});
}

TRecordingStart RecordingStartTime(const std::optional<int64_t>& statedStart, const std::string& path,
                                   double lengthSeconds) {
  if (statedStart) return {*statedStart, stOption};
  if (const auto stamped = StartTimeFromFileName(path)) return {*stamped, stFileName};
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  // An unreadable file gives the default result, source stUnknown, instead of an exception.
  if (error) return {};
  const auto writtenUtc = std::chrono::file_clock::to_sys(written);
  const int64_t end = std::chrono::floor<std::chrono::seconds>(writtenUtc).time_since_epoch().count();
  // The modification time marks the end, so the rounded length is taken off: written at 12:50:00.7
  // with 900.4 s recorded gives 12:35:00.
  return {end - int64_t(std::llround(lengthSeconds)), stModificationTime};
}

std::string RecordingStartLine(const TRecordingStart& start) {
  switch (start.Source) {
  case stOption: return "Recording start: " + FormatUtcTime(start.UnixSeconds) + " (as given)";
  case stFileName: return "Recording start: " + FormatUtcTime(start.UnixSeconds) + " (from the file name)";
  case stModificationTime:
    return "Recording start: " + FormatUtcTime(start.UnixSeconds) +
           " (from the file's modification time less its length)";
  case stUnknown: break;
  }
  return "Recording start: unknown";
}
