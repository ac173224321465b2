#pragma once

#include <cstdint>

// File times as Windows keeps them: 100-nanosecond units since 1601-01-01 00:00:00 UTC.
namespace platform {

using FileTime = uint64_t;

inline constexpr uint64_t kFileTimeUnitsPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// A broken-down calendar time, with the members of SYSTEMTIME.
struct SystemTime {
  int year = 1601;
  int month = 1;      // 1..12
  int dayOfWeek = 0;  // 0 = Sunday
  int day = 1;        // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
};

FileTime FileTimeFromUnixTime(int64_t seconds, uint32_t nanoseconds = 0);
// Whole seconds since 1970; times before 1970 give negative values.
int64_t UnixTimeFromFileTime(FileTime time);

// Calendar conversions in UTC; false when the fields are out of range.
bool SystemTimeToFileTime(const SystemTime& time, FileTime& out);
bool FileTimeToSystemTime(FileTime time, SystemTime& out);

// Shifts between UTC and the local time zone of the machine.
FileTime FileTimeToLocalFileTime(FileTime utc);
FileTime LocalFileTimeToFileTime(FileTime local);

// A DOS date and time (as zip archives store them) to a file time, taking the fields as they are
// without any time-zone adjustment. False when a field is out of range.
bool DosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime, FileTime& out);

}  // namespace platform
