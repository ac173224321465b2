#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

// Replaces the list by the parts of the text between separators, empty parts included ("a|b|"
// gives "a", "b" and ""). An empty text leaves the list as it was. The separator is found by
// character, never inside a double-byte character.
void SplitString(std::string_view text, char separator, std::vector<std::string>& list);

}  // namespace support
