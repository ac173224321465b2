#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

uint32_t GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t milliseconds =
      static_cast<uint64_t>(now.tv_sec) * 1000U + static_cast<uint64_t>(now.tv_nsec) / 1'000'000U;
  // Keeping the low 32 bits gives the same wrap-around as the Windows counter.
  return static_cast<uint32_t>(milliseconds);
}

int64_t CurrentCalendarTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

void SleepMilliseconds(uint32_t milliseconds) {
  timespec remaining{};
  remaining.tv_sec = static_cast<time_t>(milliseconds / 1000U);
  remaining.tv_nsec = static_cast<long>(milliseconds % 1000U) * 1'000'000L;
  // A signal cuts nanosleep short; the caller still expects the whole wait.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
