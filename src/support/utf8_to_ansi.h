#pragma once

#include <string>
#include <string_view>

namespace support {

// The UTF-8 text up to its first zero byte, in the system code page. Characters the code page
// lacks become its default character; a sequence cut at the end is not carried anywhere.
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace support
