#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Splits an "http://host[:port]/path" address. On success host, path (starting with "/") and
// port (80 when none is given) are set; on failure they are left empty and 0.
bool ParseUrl(std::string_view url, std::string& host, std::string& path, uint16_t& port);
