#pragma once

#include <string>
#include <string_view>

namespace support {

// The program's own folder, ending in the separator (VESTRA_HOME takes its place when set);
// the empty text when it cannot be found.
std::string GetModuleDirectory();

// The path up to and including its last "\" or, when it has none, its last "/"; the empty text
// when it has neither.
std::string GetPathDirectory(std::string_view path);

}  // namespace support
