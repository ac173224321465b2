/*
 * Reads the day, month, year and clock fields at fixed offsets after the first comma, checks their
 * ranges, and converts them to seconds through std::mktime as local time.
 */
#include "net/http_date.h"

#include <ctime>

#include "net/http_text.h"

bool ParseHttpDate(std::string_view text, int64_t& time) {
  using http_text::DecimalValue;
  using http_text::Slice;
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    return false;
  }
  std::string_view rest = http_text::TrimStart(text.substr(comma + 1));

  int64_t day = DecimalValue(Slice(rest, 0, 2));
  static constexpr std::string_view kMonths = "jan,feb,mar,apr,may,jun,jul,aug,sep,oct,nov,dec";
  std::string monthName = http_text::ToLower(Slice(rest, 3, 3));
  // A name shorter than three letters is refused, since find would match it inside the list. For
  // example, "mar" sits at offset 8, giving month 8 / 4 + 1 = 3. An unknown name gives January
  // rather than failure.
  size_t monthOffset = monthName.size() == 3 ? kMonths.find(monthName) : std::string_view::npos;
  int64_t month =
      monthOffset == std::string_view::npos ? 1 : static_cast<int64_t>(monthOffset / 4) + 1;

  rest = http_text::TrimStart(Slice(rest, 6, std::string_view::npos));
  int64_t year = 2000;
  size_t gap = rest.find_first_of(" \t");
  if (gap != std::string_view::npos) {
    year = DecimalValue(rest.substr(0, gap));
    rest = rest.substr(gap + 1);
  }
  int64_t hour = DecimalValue(Slice(rest, 0, 2));
  int64_t minute = DecimalValue(Slice(rest, 3, 2));
  int64_t second = DecimalValue(Slice(rest, 6, 2));

  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  std::tm fields{};
  fields.tm_year = static_cast<int>(year - 1900);
  fields.tm_mon = static_cast<int>(month - 1);
  fields.tm_mday = static_cast<int>(day);
  fields.tm_hour = static_cast<int>(hour);
  fields.tm_min = static_cast<int>(minute);
  fields.tm_sec = static_cast<int>(second);
  fields.tm_isdst = -1;  // the system decides on daylight saving
  std::time_t local = std::mktime(&fields);
  // Only here can mktime's -1 failure show up; time is written after this check, so any false
  // result leaves it unchanged.
  if (local == static_cast<std::time_t>(-1)) {
    return false;
  }
  time = static_cast<int64_t>(local);
  return true;
}
