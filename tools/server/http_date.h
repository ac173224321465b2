#pragma once

#include <filesystem>
#include <string>

namespace vestra_server {

// The IMF-fixdate form HTTP uses ("Sun, 06 Nov 1994 08:49:37 GMT") of a file's last write time.
std::string HttpDateOf(std::filesystem::file_time_type time);

}  // namespace vestra_server
