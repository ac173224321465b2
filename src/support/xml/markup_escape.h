#pragma once

#include <string>
#include <string_view>

namespace support {

// Replaces "<", "&" and ">" by references, and in attribute mode also "'" and the double
// quote. Double-byte characters are copied as they are.
std::string EscapeMarkup(std::string_view text, bool attributeMode);

// Replaces character references (decimal, hexadecimal and the named ones of HTML 4.01 plus
// "apos") by the character in the system code page. A reference that is malformed, unknown,
// 0 or not representable keeps its "&" as ordinary text.
std::string UnescapeMarkup(std::string_view text);

}  // namespace support
