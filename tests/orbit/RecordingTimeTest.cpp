// The start of a recording from its file name, the command line or the file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "orbit/RecordingTime.h"
#include "support/TestPaths.h"

namespace {

// 2016-08-10 12:34:56 UTC, worked out by hand: 17023 days after 1970-01-01.
constexpr int64_t Stamp = 17023LL * 86400 + 12 * 3600 + 34 * 60 + 56;

}  // namespace

TEST(RecordingTime, CalendarArithmeticMatchesKnownDates) {
  EXPECT_EQ(UnixSecondsFromUtc(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(UnixSecondsFromUtc(2016, 8, 10, 12, 34, 56), Stamp);
  EXPECT_EQ(UnixSecondsFromUtc(2000, 3, 1, 0, 0, 0), 951868800);  // after a leap day of a century year
  EXPECT_EQ(UnixSecondsFromUtc(2038, 1, 19, 3, 14, 8), 2147483648LL);
  EXPECT_EQ(FormatUtcTime(Stamp), "2016-08-10 12:34:56 UTC");
  EXPECT_EQ(FormatUtcTime(951868799), "2000-02-29 23:59:59 UTC");
}

TEST(RecordingTime, FileNameStampsOfReceivingPrograms) {
  struct TCase {
    const char* name;
    std::optional<int64_t> expected;
  };
  const TCase cases[] = {
      {"2016-08-10_12-34-56.wav", Stamp},
      {"noaa19_20160810_123456.wav", Stamp},
      {"20160810-123456Z.wav", Stamp},
      {"gqrx_20160810_123456_137100000.wav", Stamp},
      {"SDRSharp_20160810_123456Z_137100000Hz_AF.wav", Stamp},
      {"2016-08-10T12:34:56Z.flac", Stamp},
      {"pass 2016-08-10 12.34.56.wav", Stamp},
      {"2016-08-10T14:34:56+02:00.wav", Stamp},   // local time, zone stated
      {"20160810_083456-0400.wav", Stamp},        // local time, zone stated without colon
      {"2016.08.10_12h34.wav", Stamp - 56},       // no seconds
      {"/rec/2015-01-01_00-00-00/pass.wav", std::nullopt},  // the folder is not the recording's name
      {"noaa15-0612.wav", std::nullopt},
      {"20160810.wav", std::nullopt},             // a date alone is no start time
      {"2016-13-10_12-34-56.wav", std::nullopt},  // month 13
      {"2016-02-30_12-34-56.wav", std::nullopt},  // no such day
      {"2016-08-10_25-34-56.wav", std::nullopt},  // hour 25
      {"1234567890123456.wav", std::nullopt},      // a run of digits
      {"2016-08_10_12-34-56.wav", std::nullopt},  // separators mixed in the date
  };
  for (const TCase& c : cases) EXPECT_EQ(StartTimeFromFileName(c.name), c.expected) << c.name;
}

TEST(RecordingTime, IsoTimesOfTheCommandLine) {
  struct TCase {
    const char* text;
    std::optional<int64_t> expected;
  };
  const TCase cases[] = {
      {"2016-08-10T12:34:56Z", Stamp},
      {"2016-08-10T12:34:56", Stamp},
      {"2016-08-10 12:34:56", Stamp},
      {"20160810T123456Z", Stamp},
      {"2016-08-10T12:34:56.75Z", Stamp},
      {"2016-08-10T13:34:56+01:00", Stamp},
      {"2016-08-10T12:34", Stamp - 56},
      {"2016-08-10", Stamp - (12 * 3600 + 34 * 60 + 56)},
      {"yesterday", std::nullopt},
      {"2016-08-10T12:34:56 tomorrow", std::nullopt},
      {"2016-08-32T12:34:56Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(ParseIsoTime(c.text), c.expected) << c.text;
}

TEST(RecordingTime, StartComesFromTheOptionThenTheNameThenTheFile) {
  testsupport::TempDir dir;
  const std::string stamped = dir.path().string() + "/gqrx_20160810_123456_137100000.wav";
  const std::string plain = dir.path().string() + "/pass.wav";
  for (const std::string& path : {stamped, plain}) std::ofstream(path) << "x";
  // The plain file was "written" when the recording ended, 600 s after the stamp.
  const auto end = std::chrono::sys_seconds(std::chrono::seconds(Stamp + 600));
  std::filesystem::last_write_time(plain, std::chrono::file_clock::from_sys(end));

  const TRecordingStart stated = RecordingStartTime(int64_t(42), stamped, 600);
  EXPECT_EQ(stated.UnixSeconds, 42);
  EXPECT_EQ(stated.Source, stOption);

  const TRecordingStart named = RecordingStartTime(std::nullopt, stamped, 600);
  EXPECT_EQ(named.UnixSeconds, Stamp);
  EXPECT_EQ(named.Source, stFileName);
  EXPECT_EQ(RecordingStartLine(named), "Recording start: 2016-08-10 12:34:56 UTC (from the file name)");

  const TRecordingStart written = RecordingStartTime(std::nullopt, plain, 600);
  EXPECT_EQ(written.UnixSeconds, Stamp);
  EXPECT_EQ(written.Source, stModificationTime);
  EXPECT_EQ(RecordingStartLine(written),
            "Recording start: 2016-08-10 12:34:56 UTC (from the file's modification time less its length)");

  const TRecordingStart missing = RecordingStartTime(std::nullopt, dir.path().string() + "/gone.wav", 600);
  EXPECT_EQ(missing.Source, stUnknown);
  EXPECT_EQ(RecordingStartLine(missing), "Recording start: unknown");
}
