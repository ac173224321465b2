#include "support/random_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace {

TEST(MakeRandomHexName, IsEightUpperCaseHexDigits) {
  const std::string name = support::MakeRandomHexName();
  EXPECT_EQ(name.size(), 8u);
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
}

TEST(MakeRandomHexName, IsReseededFromTheClockInSeconds) {
  // Two calls within one second give the same name; retry when a second boundary fell between.
  bool sameSecond = false;
  for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
    const int64_t before = platform::CurrentCalendarTime();
    const std::string first = support::MakeRandomHexName();
    const std::string second = support::MakeRandomHexName();
    if (platform::CurrentCalendarTime() == before) {
      sameSecond = true;
      EXPECT_EQ(first, second);
    }
  }
  EXPECT_TRUE(sameSecond);

  // A later second seeds differently.
  const std::string earlier = support::MakeRandomHexName();
  platform::SleepMilliseconds(1100);
  EXPECT_NE(support::MakeRandomHexName(), earlier);
}

}  // namespace
