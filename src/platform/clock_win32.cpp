/*
 * Maps the platform clock onto Windows calls. Calendar time is converted from FILETIME.
 */
#include <windows.h>

#include "platform/clock.h"

namespace platform {

uint32_t GetTickCount() { return static_cast<uint32_t>(::GetTickCount()); }

int64_t CurrentCalendarTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const uint64_t units = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // FILETIME counts 100-nanosecond units. Dividing by 10^7 gives seconds, and the constant shifts
  // them from the Windows epoch to the Unix epoch.
  return static_cast<int64_t>(units / 10'000'000ULL) - 11'644'473'600LL;
}

void SleepMilliseconds(uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace platform
