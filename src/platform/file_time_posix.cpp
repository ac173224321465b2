#include <ctime>

#include "platform/file_time.h"

namespace platform {
namespace {

FileTime ShiftBySeconds(FileTime time, int64_t seconds) {
  const uint64_t fraction = time % kFileTimeUnitsPerSecond;
  const int64_t whole = UnixTimeFromFileTime(time) + seconds;
  return FileTimeFromUnixTime(whole, static_cast<uint32_t>(fraction * 100U));
}

}  // namespace

// Both shifts use the offset in force at the given moment, daylight saving included, rather than
// today's offset, so that a time from the other half of the year is not an hour off.
FileTime FileTimeToLocalFileTime(FileTime utc) {
  const time_t seconds = static_cast<time_t>(UnixTimeFromFileTime(utc));
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) {
    return utc;
  }
  return ShiftBySeconds(utc, local.tm_gmtoff);
}

FileTime LocalFileTimeToFileTime(FileTime local) {
  const time_t localSeconds = static_cast<time_t>(UnixTimeFromFileTime(local));
  tm fields{};
  if (gmtime_r(&localSeconds, &fields) == nullptr) {
    return local;
  }
  fields.tm_isdst = -1;
  const time_t utcSeconds = mktime(&fields);
  if (utcSeconds == static_cast<time_t>(-1)) {
    return local;
  }
  return ShiftBySeconds(local, static_cast<int64_t>(utcSeconds) - localSeconds);
}

}  // namespace platform
