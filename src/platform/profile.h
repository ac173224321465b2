#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Profile (INI) files with the semantics of GetPrivateProfileString,
// WritePrivateProfileString and GetPrivateProfileInt.
namespace platform {

// The value of key in section, or defaultValue (without its trailing blanks) when the key is
// absent or the file missing or unreadable; a present key with an empty value gives the empty
// text. Names compare without regard to ASCII case; blanks around names and values are trimmed,
// and a value in a matching pair of quotes loses them. At most bufferSize - 1 bytes come back,
// as from a buffer of bufferSize bytes, cut before a double-byte character that would not fit
// whole; a bufferSize of 0 gives the empty text.
std::string ReadProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize);

// Replaces the value in place, or adds the key at the end of its section (and the section at
// the end of the file) when missing; creates the file when missing, but not its folder. Every
// other line keeps its place; lines end with CRLF. False, with the last error set, when the file
// cannot be read or written (an unreadable file is left as it is) or a name is blank.
bool WriteProfileString(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view value);

// The leading decimal number of the value (a sign allowed), 0 when the value has no digits,
// defaultValue when the key is absent; a number beyond the range of int stops at its limit.
int ReadProfileInt(std::string_view path, std::string_view section, std::string_view key,
                   int defaultValue);

}  // namespace platform
