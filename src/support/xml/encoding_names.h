#pragma once

#include <cstdint>
#include <string_view>

namespace support {

// An internal marker for UTF-32, which is no Windows code page.
inline constexpr int32_t kCodePageUtf32Marker = 65005;
inline constexpr int32_t kUnknownCodePage = -1;

// The Windows code page of a charset name or alias: 0 for the empty name (the system code
// page), 65005 for a name beginning with "UTF-32", -1 for an unknown name. Names compare
// without regard to ASCII case.
int32_t CodePageFromName(std::string_view name);

// The packed bucket of the name table that a name belongs to: entries of two digits of name
// length, five digits of code page and the name, one after another.
std::string_view EncodingNameBucket(std::string_view name);

// Whether converting between the two encodings changes anything. An unknown name never
// differs, so it never causes a conversion; the empty name stands for the system code page.
bool EncodingsDiffer(std::string_view first, std::string_view second);

}  // namespace support
