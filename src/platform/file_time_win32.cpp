#include <windows.h>

#include "platform/file_time.h"

namespace platform {
namespace {

FILETIME ToFiletime(FileTime time) {
  FILETIME result{};
  result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFULL);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

FileTime FromFiletime(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// Through the calendar of the time zone rather than FileTimeToLocalFileTime, which applies
// today's offset: a time from the other half of the year must not come out an hour off.
FileTime FileTimeToLocalFileTime(FileTime utc) {
  const FILETIME utcTime = ToFiletime(utc);
  SYSTEMTIME utcFields{};
  SYSTEMTIME localFields{};
  FILETIME local{};
  if (!::FileTimeToSystemTime(&utcTime, &utcFields) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcFields, &localFields) ||
      !::SystemTimeToFileTime(&localFields, &local)) {
    return utc;
  }
  return FromFiletime(local) + utc % 10'000;
}

FileTime LocalFileTimeToFileTime(FileTime local) {
  const FILETIME localTime = ToFiletime(local);
  SYSTEMTIME localFields{};
  SYSTEMTIME utcFields{};
  FILETIME utc{};
  if (!::FileTimeToSystemTime(&localTime, &localFields) ||
      !TzSpecificLocalTimeToSystemTime(nullptr, &localFields, &utcFields) ||
      !::SystemTimeToFileTime(&utcFields, &utc)) {
    return local;
  }
  return FromFiletime(utc) + local % 10'000;
}

}  // namespace platform
