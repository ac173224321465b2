#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Searches for ASCII separators in texts of a multibyte code page. They step character by
// character, so the trail byte of a double-byte character (0x5C "\" or 0x7C "|" in code page
// 936) is never taken for a separator. Every separator search of the program goes through
// here. codePage 0 stands for the system code page. Offsets handed in must start a character.
namespace support::text {

inline constexpr std::size_t npos = std::string_view::npos;

// The offset just past the character that starts at offset.
std::size_t NextChar(std::string_view text, std::size_t offset, uint32_t codePage = 0);

// First occurrence of ch at or after start; npos when absent.
std::size_t FindChar(std::string_view text, char ch, std::size_t start = 0, uint32_t codePage = 0);
// Last occurrence of ch; npos when absent.
std::size_t FindLastChar(std::string_view text, char ch, uint32_t codePage = 0);

// First and last occurrence of any of the ASCII characters in chars.
std::size_t FindFirstOf(std::string_view text, std::string_view chars, std::size_t start = 0,
                        uint32_t codePage = 0);
std::size_t FindLastOf(std::string_view text, std::string_view chars, uint32_t codePage = 0);

// First occurrence of needle that begins and ends on character boundaries, at or after start.
std::size_t FindText(std::string_view text, std::string_view needle, std::size_t start = 0,
                     uint32_t codePage = 0);

// Whether the last character of the text is ch (a trail byte equal to ch does not count).
bool EndsWithChar(std::string_view text, char ch, uint32_t codePage = 0);

}  // namespace support::text
