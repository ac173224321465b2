#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace support {

struct NamedReference {
  std::string_view name;
  uint32_t codePoint;
};

// The named character references of HTML 4.01 and "apos".
std::span<const NamedReference> NamedReferences();

// The code point of a reference name given in lower case; where two names differ only in case
// the one with capitals comes first ("alpha" gives U+0391). 0 when the name is unknown.
uint32_t LookUpNamedReference(std::string_view lowerCaseName);

}  // namespace support
