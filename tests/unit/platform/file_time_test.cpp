/*
 * Checks the conversions between calendar fields, file times counted in 100-nanosecond units from
 * 1601, Unix seconds, DOS date and time words, and local time. Known values fix absolute results,
 * and a sweep over four centuries checks day-by-day continuity and the leap-year rules. Range
 * tables check that bad fields are refused without touching the output. The ZonedFileTime fixture
 * sets TZ for the zone-dependent tests and restores it afterwards.
 */
#include "platform/file_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include "support/environment_posix_names.h"
#include "support/windows_skips.h"

namespace {

using platform::FileTime;
using platform::SystemTime;

// Fields not given default to zero, so MakeTime(2000, 1, 1) is midnight; dayOfWeek is not set here
// and is only read back from conversions.
SystemTime MakeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int milliseconds = 0) {
  SystemTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.milliseconds = milliseconds;
  return time;
}

// dayOfWeek counts from Sunday as 0: 1970-01-01, a Thursday, has 4, and 1969-07-20, a Sunday, has
// 0.
struct KnownTime {
  SystemTime fields;
  int dayOfWeek;
  FileTime value;
};

// Values worked out independently of this code (a calendar library's day count from 1601).
const KnownTime kKnownTimes[] = {
    {MakeTime(1601, 1, 1), 1, 0},
    {MakeTime(1969, 7, 20, 20, 17, 40), 0, 116302906600000000},
    {MakeTime(1970, 1, 1), 4, 116444736000000000},
    {MakeTime(1980, 1, 1), 2, 119600064000000000},
    {MakeTime(2000, 2, 29, 12, 34, 56, 789), 2, 125963012967890000},
    {MakeTime(2014, 12, 10, 15, 30, 42), 3, 130626990420000000},
    {MakeTime(2107, 12, 31, 23, 59, 58), 6, 159992927980000000},
    {MakeTime(9999, 12, 31, 23, 59, 59, 999), 5, 2650467743999990000},
};

TEST(FileTime, SystemTimeConvertsToKnownValuesAndBack) {
  for (const KnownTime& known : kKnownTimes) {
    SCOPED_TRACE(std::to_string(known.fields.year) + "-" + std::to_string(known.fields.month) +
                 "-" + std::to_string(known.fields.day));
    // Starting at 1 rather than 0 means the 1601 case, whose value is 0, passes only if the call
    // really writes its result.
    FileTime value = 1;
    ASSERT_TRUE(platform::SystemTimeToFileTime(known.fields, value));
    EXPECT_EQ(value, known.value);

    SystemTime back;
    // Converting back must also fill dayOfWeek, which the input fields never set.
    ASSERT_TRUE(platform::FileTimeToSystemTime(known.value, back));
    EXPECT_EQ(back.year, known.fields.year);
    EXPECT_EQ(back.month, known.fields.month);
    EXPECT_EQ(back.day, known.fields.day);
    EXPECT_EQ(back.hour, known.fields.hour);
    EXPECT_EQ(back.minute, known.fields.minute);
    EXPECT_EQ(back.second, known.fields.second);
    EXPECT_EQ(back.milliseconds, known.fields.milliseconds);
    EXPECT_EQ(back.dayOfWeek, known.dayOfWeek);
  }
}

TEST(FileTime, EveryDayOfFourCenturiesRoundTrips) {
  // 400 years hold every leap-year rule; each day must map to the next file-time day.
  FileTime previous = 0;
  // The day before the sweep seeds the first difference, so 2000-01-01 must come exactly one day
  // after 1999-12-31.
  ASSERT_TRUE(platform::SystemTimeToFileTime(MakeTime(1999, 12, 31), previous));
  for (int year = 2000; year < 2400; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        FileTime value = 0;
        // Impossible dates such as April 31 or February 29 of 2100 are refused and skipped; a real
        // day refused by mistake would make the next difference two days and fail.
        if (!platform::SystemTimeToFileTime(MakeTime(year, month, day), value)) {
          continue;
        }
        // 86400 seconds times the units per second; the ULL literal keeps the product in unsigned
        // 64-bit arithmetic.
        ASSERT_EQ(value - previous, 86'400ULL * platform::kFileTimeUnitsPerSecond)
            << year << "-" << month << "-" << day;
        SystemTime back;
        ASSERT_TRUE(platform::FileTimeToSystemTime(value, back));
        // Packs the date into one number (2000-02-29 gives 20000229), so year, month and day are
        // compared together.
        ASSERT_EQ(back.year * 10000 + back.month * 100 + back.day,
                  year * 10000 + month * 100 + day);
        previous = value;
      }
    }
  }
  FileTime last = 0;
  ASSERT_TRUE(platform::SystemTimeToFileTime(MakeTime(2399, 12, 31), last));
  // The last accepted day must be 2399-12-31; this catches wrong refusals at the very end of the
  // sweep, which no later difference would show.
  EXPECT_EQ(previous, last);
}

TEST(FileTime, OutOfRangeFieldsAreRefused) {
  struct Case {
    const char* name;
    SystemTime fields;
  };
  const Case cases[] = {
      {"year before 1601", MakeTime(1600, 12, 31)},
      {"year after 30827", MakeTime(30828, 1, 1)},
      {"month 0", MakeTime(2000, 0, 1)},
      {"month 13", MakeTime(2000, 13, 1)},
      {"day 0", MakeTime(2000, 1, 0)},
      {"April 31", MakeTime(2001, 4, 31)},
      {"February 29 of 1900", MakeTime(1900, 2, 29)},
      {"February 29 of 2001", MakeTime(2001, 2, 29)},
      {"hour 24", MakeTime(2000, 1, 1, 24)},
      {"minute 60", MakeTime(2000, 1, 1, 0, 60)},
      {"second 60", MakeTime(2000, 1, 1, 0, 0, 60)},
      {"millisecond 1000", MakeTime(2000, 1, 1, 0, 0, 0, 1000)},
      {"negative hour", MakeTime(2000, 1, 1, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output starts at 42 and must still hold 42 after each refused conversion.
    FileTime value = 42;
    EXPECT_FALSE(platform::SystemTimeToFileTime(c.fields, value));
    EXPECT_EQ(value, 42U);
  }
  SystemTime out;
  // A file time with the top bit set is refused when converted to fields.
  EXPECT_FALSE(platform::FileTimeToSystemTime(0x8000000000000000ULL, out));
}

TEST(FileTime, UnixTimeRoundTrips) {
  struct Case {
    int64_t seconds;
    uint32_t nanoseconds;
    FileTime expected;
  };
  const Case cases[] = {
      {0, 0, 116444736000000000},
      {0, 123'456'789, 116444736001234567},
      {1, 0, 116444736010000000},
      {-1, 0, 116444735990000000},
      {-platform::kSecondsFrom1601To1970, 0, 0},
      {1'418'225'442, 0, 130626990420000000},
      {2'147'483'648, 500, 137919572480000005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // Nanoseconds are cut to 100-nanosecond units, so 123456789 adds 1234567 and 500 adds 5; one
    // second is 10000000 units, as the 1 and -1 cases show around the 1970 value.
    const FileTime value = platform::FileTimeFromUnixTime(c.seconds, c.nanoseconds);
    EXPECT_EQ(value, c.expected);
    // Converting back gives whole seconds only, so the nanoseconds are not expected to return.
    EXPECT_EQ(platform::UnixTimeFromFileTime(value), c.seconds);
  }
  // Before 1601 there is no file time: the earliest one stands in.
  EXPECT_EQ(platform::FileTimeFromUnixTime(-platform::kSecondsFrom1601To1970 - 1), 0U);
}

class ZonedFileTime : public ::testing::Test {
 protected:
  // TZ is saved here so TearDown can put it back, or unset it if it was absent, leaving the zone
  // as it was for later tests.
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    hadZone_ = zone != nullptr;
    savedZone_ = hadZone_ ? zone : "";
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", savedZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // tzset makes the C library read TZ again, so the restored zone takes effect at once.
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string savedZone_;
};

TEST_F(ZonedFileTime, DosDateAndTimeAreTakenWithoutTimeZone) {
  struct Case {
    uint16_t date;
    uint16_t time;
    std::optional<FileTime> expected;
  };
  // DOS dates pack year minus 1980 from bit 9, the month in bits 5 to 8 and the day in bits 0 to
  // 4. Times pack hours from bit 11, minutes from bit 5 and halved seconds in bits 0 to 4, so 42
  // seconds is stored as 21.
  constexpr uint16_t kDate20141210 = ((2014 - 1980) << 9) | (12 << 5) | 10;
  constexpr uint16_t kTime153042 = (15 << 11) | (30 << 5) | (42 / 2);
  // Refused rows: month 0, month 13, day 0, February 29 of 2001, hour 24, minute 60, and a seconds
  // field of 30, which means 60 seconds.
  const Case cases[] = {
      {(0 << 9) | (1 << 5) | 1, 0, 119600064000000000},
      {kDate20141210, kTime153042, 130626990420000000},
      {((2107 - 1980) << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, 159992927980000000},
      {(0 << 9) | (0 << 5) | 1, 0, std::nullopt},
      {(0 << 9) | (13 << 5) | 1, 0, std::nullopt},
      {(0 << 9) | (1 << 5) | 0, 0, std::nullopt},
      {(21 << 9) | (2 << 5) | 29, 0, std::nullopt},
      {kDate20141210, (24 << 11), std::nullopt},
      {kDate20141210, (60 << 5), std::nullopt},
      {kDate20141210, 30, std::nullopt},
  };
  // A zone far from UTC: a shift would show at once.
  UseZone("CST-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date) + " " + std::to_string(c.time));
    FileTime value = 0;
    // Success must match whether a value is expected, and the output is compared only for accepted
    // pairs.
    EXPECT_EQ(platform::DosDateTimeToFileTime(c.date, c.time, value), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(value, *c.expected);
    }
  }
}

constexpr const char* kZoneIsTheSystems =
    "Windows takes the time zone from its own settings, not from TZ";

TEST_F(ZonedFileTime, LocalTimeShiftsByTheOffsetInForceAtThatMoment) {
  SKIP_ON_WINDOWS(kZoneIsTheSystems);
  // One hour in file-time units, kept signed so that zones west of UTC give a negative shift.
  constexpr int64_t kHour = 3600LL * static_cast<int64_t>(platform::kFileTimeUnitsPerSecond);
  struct Case {
    const char* zone;
    SystemTime utc;
    int64_t shift;
  };
  // POSIX TZ signs are inverted: CST-8 is UTC+8 and EST5 is UTC-5. The CET rule is in summer time
  // from the last Sunday of March to the last Sunday of October, so January shifts by one hour and
  // July by two.
  const Case cases[] = {
      {"CST-8", MakeTime(2014, 12, 10, 15, 30, 42, 250), 8 * kHour},
      {"CST-8", MakeTime(2014, 6, 10, 1, 0, 0), 8 * kHour},
      {"UTC0", MakeTime(2014, 6, 10, 1, 0, 0), 0},
      {"EST5", MakeTime(1970, 1, 1, 2, 0, 0), -5 * kHour},
      {"CET-1CEST,M3.5.0,M10.5.0/3", MakeTime(2014, 1, 15, 12, 0, 0), 1 * kHour},
      {"CET-1CEST,M3.5.0,M10.5.0/3", MakeTime(2014, 7, 15, 12, 0, 0), 2 * kHour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " month " + std::to_string(c.utc.month));
    UseZone(c.zone);
    FileTime utc = 0;
    ASSERT_TRUE(platform::SystemTimeToFileTime(c.utc, utc));
    const FileTime local = platform::FileTimeToLocalFileTime(utc);
    // The cast to int64_t lets a zone west of UTC show as a negative shift.
    EXPECT_EQ(static_cast<int64_t>(local - utc), c.shift);
    // Converting the local value back must give the same UTC value, so the two conversions are
    // exact inverses for these moments.
    EXPECT_EQ(platform::LocalFileTimeToFileTime(local), utc);
  }
}

}  // namespace
