/*
 * Formats a file's last write time as an HTTP date: it converts to system time, splits it into a
 * calendar day and the time of day, and prints both with English day and month names.
 */
#include "http_date.h"

#include <chrono>
#include <cstdio>

namespace vestra_server {

std::string HttpDateOf(std::filesystem::file_time_type time) {
  using namespace std::chrono;
  // to_sys gives system_clock time, which is UTC. Flooring to seconds drops the fraction the date
  // form cannot show.
  const auto utc = floor<seconds>(file_clock::to_sys(time));
  const auto day = floor<days>(utc);
  const year_month_day date{day};
  const hh_mm_ss<seconds> clock{utc - day};
  // c_encoding counts from 0 for Sunday, which matches the order of this table.
  static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kWeekdays[weekday{day}.c_encoding()], static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace vestra_server
