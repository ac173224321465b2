#pragma once

#include <cstdint>
#include <string_view>

// Reads an RFC 1123 date ("Sun, 06 Nov 1994 08:49:37 GMT") as a calendar time in seconds since
// 1970. The fields are taken as local time, the same way the last-write times of downloaded
// files are compared and set, so the value is consistent within the program. When the text has
// no comma or a field is out of range, time is left as it was and the result is false.
bool ParseHttpDate(std::string_view text, int64_t& time);
