#pragma once

#include <string>
#include <string_view>

namespace support {

// Form decoding: "+" becomes a blank, "%" with two hex digits the byte they spell. A "%"
// without two hex digits after it is dropped and what follows is taken as it is.
std::string UrlDecode(std::string_view input);

}  // namespace support
