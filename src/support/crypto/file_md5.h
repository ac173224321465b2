#pragma once

#include <string>
#include <string_view>

namespace support {

// The lower-case hex MD5 of the file's whole content; the empty text when the path does not
// exist or cannot be opened for reading.
std::string FileMd5(std::string_view path);

}  // namespace support
