/*
 * Checks ParseHttpDate against times built with mktime. The date's fields are read as local time
 * even when the text says GMT, and an unusable date returns false and leaves the output as it was.
 */
#include "net/http_date.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // tm_isdst of -1 lets mktime decide whether daylight saving applies to that local date.
  fields.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&fields));
}

TEST(ParseHttpDate, ReadsTheFieldsAsLocalTime) {
  struct Case {
    const char* text;
    int64_t expected;
  };
  // Day and month names match in any case, a tab may separate date from time, and the zone may be
  // missing.
  const Case cases[] = {
      {"Mon, 05 Jun 2023 10:11:12 GMT", LocalTime(2023, 6, 5, 10, 11, 12)},
      {"Sun, 06 Nov 1994 08:49:37 GMT", LocalTime(1994, 11, 6, 8, 49, 37)},
      {"sun, 06 NOV 1994 08:49:37 GMT", LocalTime(1994, 11, 6, 8, 49, 37)},
      {"Tue, 31 Dec 2024\t23:59:59", LocalTime(2024, 12, 31, 23, 59, 59)},
      // A month name not in the table gives January.
      {"Mon, 05 Xyz 2023 10:11:12 GMT", LocalTime(2023, 1, 5, 10, 11, 12)},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.text);
    int64_t time = 0;
    EXPECT_TRUE(ParseHttpDate(item.text, time));
    EXPECT_EQ(time, item.expected);
  }
}

TEST(ParseHttpDate, LeavesTheStartValueForUnusableDates) {
  // Rejected: a missing comma, a day outside 1 to 31, year 1899, hour 24, minute or second 60, and
  // text that ends early.
  const char* texts[] = {
      "Mon 05 Jun 2023 10:11:12 GMT",   // no comma
      "Mon, 00 Jun 2023 10:11:12 GMT",  // day 0
      "Mon, 32 Jun 2023 10:11:12 GMT",
      "Mon, 05 Jun 1899 10:11:12 GMT",
      "Mon, 05 Jun 2023 24:11:12 GMT",
      "Mon, 05 Jun 2023 10:60:12 GMT",
      "Mon, 05 Jun 2023 10:11:60 GMT",
      "Mon, ",
      ",",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // 1234 is a marker: a rejected date must not write the output at all.
    int64_t time = 1234;
    EXPECT_FALSE(ParseHttpDate(text, time));
    EXPECT_EQ(time, 1234);
  }
}

}  // namespace
