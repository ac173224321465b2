#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; wraps around after about 49.7 days like GetTickCount.
uint32_t GetTickCount();

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t CurrentCalendarTime();

void SleepMilliseconds(uint32_t milliseconds);

}  // namespace platform
