/*
 * Converts between Windows file times (100-nanosecond units from 1601), Unix seconds, broken-down
 * UTC calendar fields and DOS dates. Calendar conversions go through a signed day count from 1970,
 * shifted by the days between 1601 and 1970. Fields are range-checked first, so bad input yields
 * false rather than a wrapped value.
 */
#include "platform/file_time.h"

#include <limits>

namespace platform {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr uint64_t kUnitsPerMillisecond = 10'000;
constexpr uint64_t kUnitsPerDay = kFileTimeUnitsPerSecond * kSecondsPerDay;
constexpr int64_t kDaysFrom1601To1970 = kSecondsFrom1601To1970 / kSecondsPerDay;
// The largest year Windows accepts in a SYSTEMTIME.
constexpr int kLastYear = 30827;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Counts years from March so that the leap day falls last. Tracing 1970-01-01: year 1969, era 4,
  // yearOfEra 369, dayOfYear 306, dayOfEra 135,080, and 4 × 146,097 + 135,080 − 719,468 = 0.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + dayOfEra - 719'468;
}

// Inverts DaysFromCivil: day 0 gives dayOfEra 135,080, yearOfEra 369, dayOfYear 306 and monthIndex
// 10, hence 1970-01-01.
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719'468;
  const int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const int64_t dayOfEra = days - era * 146'097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

FileTime FileTimeFromUnixTime(int64_t seconds, uint32_t nanoseconds) {
  // File times cannot go before 1601; later than the counter can hold saturates.
  if (seconds < -kSecondsFrom1601To1970) {
    return 0;
  }
  const uint64_t secondsFrom1601 = static_cast<uint64_t>(seconds + kSecondsFrom1601To1970);
  const uint64_t fraction = nanoseconds / 100U;
  const uint64_t limit = std::numeric_limits<uint64_t>::max();
  // Saturates instead of wrapping when whole seconds times 10,000,000 plus the sub-second units
  // would pass the uint64 maximum.
  if (secondsFrom1601 > (limit - fraction) / kFileTimeUnitsPerSecond) {
    return limit;
  }
  return secondsFrom1601 * kFileTimeUnitsPerSecond + fraction;
}

int64_t UnixTimeFromFileTime(FileTime time) {
  // Unsigned division floors before the shift, so half a second before 1970 gives −1 and 1.5
  // seconds after gives 1.
  return static_cast<int64_t>(time / kFileTimeUnitsPerSecond) - kSecondsFrom1601To1970;
}

bool SystemTimeToFileTime(const SystemTime& time, FileTime& out) {
  if (time.year < 1601 || time.year > kLastYear || time.month < 1 || time.month > 12 ||
      time.day < 1 || time.day > DaysInMonth(time.year, time.month) || time.hour < 0 ||
      time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59 || time.milliseconds < 0 || time.milliseconds > 999) {
    return false;
  }
  // The day of the week is ignored, as Windows ignores it.
  const int64_t days = DaysFromCivil(time.year, time.month, time.day) + kDaysFrom1601To1970;
  // Years from 1601 on make days non-negative, so the later unsigned cast keeps the value.
  const int64_t seconds =
      days * kSecondsPerDay + int64_t{time.hour} * 3600 + int64_t{time.minute} * 60 + time.second;
  out = static_cast<uint64_t>(seconds) * kFileTimeUnitsPerSecond +
        static_cast<uint64_t>(time.milliseconds) * kUnitsPerMillisecond;
  return true;
}

bool FileTimeToSystemTime(FileTime time, SystemTime& out) {
  // Windows refuses times with the top bit set.
  if (time > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return false;
  }
  // Splits the count into whole days and the units within the day; milliseconds drop the last four
  // decimal digits of those units.
  const int64_t daysFrom1601 = static_cast<int64_t>(time / kUnitsPerDay);
  const uint64_t unitsOfDay = time % kUnitsPerDay;
  const uint64_t secondOfDay = unitsOfDay / kFileTimeUnitsPerSecond;
  CivilFromDays(daysFrom1601 - kDaysFrom1601To1970, out.year, out.month, out.day);
  // 1601-01-01 was a Monday.
  out.dayOfWeek = static_cast<int>((daysFrom1601 + 1) % 7);
  out.hour = static_cast<int>(secondOfDay / 3600);
  out.minute = static_cast<int>(secondOfDay / 60 % 60);
  out.second = static_cast<int>(secondOfDay % 60);
  out.milliseconds = static_cast<int>(unitsOfDay % kFileTimeUnitsPerSecond / kUnitsPerMillisecond);
  return true;
}

bool DosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime, FileTime& out) {
  SystemTime time;
  // The date packs 7 bits of years since 1980, 4 of month and 5 of day; the time packs 5 bits of
  // hour, 6 of minute and 5 of two-second steps. A zero month or day, or a step of 30 or more,
  // fails the range check.
  time.year = 1980 + (dosDate >> 9);
  time.month = (dosDate >> 5) & 0x0F;
  time.day = dosDate & 0x1F;
  time.hour = dosTime >> 11;
  time.minute = (dosTime >> 5) & 0x3F;
  time.second = (dosTime & 0x1F) * 2;
  return SystemTimeToFileTime(time, out);
}

}  // namespace platform
