#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Windows' tick counter moves in steps of the system timer (15.6 ms as a rule), so a reading can
// lag the time slept by up to one step; ours on Linux follows the monotonic clock exactly.
#if defined(_WIN32)
constexpr uint32_t kTickStep = 16;
#else
constexpr uint32_t kTickStep = 0;
#endif

TEST(Clock, TickCounterFollowsSleeping) {
  const uint32_t before = platform::GetTickCount();
  platform::SleepMilliseconds(60);
  // Unsigned subtraction stays right across the wrap-around.
  const uint32_t elapsed = platform::GetTickCount() - before;
  EXPECT_GE(elapsed + kTickStep, 60U);
  EXPECT_LT(elapsed, 5000U);
}

TEST(Clock, CalendarTimeIsSecondsSince1970) {
  const int64_t expected = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const int64_t now = platform::CurrentCalendarTime();
  EXPECT_LE(expected, now);
  EXPECT_LE(now - expected, 2);
}

TEST(Clock, SleepingZeroReturnsAtOnce) {
  const auto before = std::chrono::steady_clock::now();
  platform::SleepMilliseconds(0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

}  // namespace
