#pragma once

#include <string>
#include <string_view>

namespace support {

// The encoding a markup text names: the encoding of an "xml" declaration at its very start,
// or, in an HTML text, the charset of a Content-Type meta tag in the head. Empty when neither.
std::string FindDeclaredEncoding(std::string_view text);

}  // namespace support
