#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Code pages by their Windows numbers, and conversions between them and UTF-16.
namespace platform {

inline constexpr uint32_t kCodePageAnsi = 0;  // the system code page
inline constexpr uint32_t kCodePageGbk = 936;
inline constexpr uint32_t kCodePageShiftJis = 932;
inline constexpr uint32_t kCodePageKorean = 949;
inline constexpr uint32_t kCodePageBig5 = 950;
inline constexpr uint32_t kCodePageUtf16Le = 1200;
inline constexpr uint32_t kCodePageUtf16Be = 1201;
inline constexpr uint32_t kCodePageUtf8 = 65001;

// The code page of the program's in-memory texts: 65001 on Linux unless changed. Tests switch
// it to 936, 950, 932 or 949 to exercise the double-byte rules; setting 0 restores the default.
uint32_t GetSystemCodePage();
void SetSystemCodePage(uint32_t codePage);

// 0 stands for the system code page.
uint32_t ResolveCodePage(uint32_t codePage);

// Whether the code page has a converter on this system.
bool IsCodePageSupported(uint32_t codePage);

// MultiByteToWideChar: bytes of a code page to UTF-16. Invalid bytes become U+FFFD for UTF-8
// (and the other Unicode code pages) and "?" otherwise, and the rest of the text is still
// converted; invalidInput (when given) says whether any were met. False when the code page is
// unsupported.
bool MultiByteToWide(uint32_t codePage, std::string_view bytes, std::u16string& out,
                     bool* invalidInput = nullptr);

// WideCharToMultiByte: UTF-16 to a code page. A character the code page lacks becomes the
// default character (or "?" when none is given; U+FFFD for the Unicode code pages, which lack
// only lone surrogates) and sets usedDefault. False when the code page is unsupported.
bool WideToMultiByte(uint32_t codePage, std::u16string_view text, std::string& out,
                     const char* defaultChar = nullptr, bool* usedDefault = nullptr);

// Whether Windows' WideCharToMultiByte accepts the used-default output for the code page. It
// refuses it for 50220-50229, 52936, 54936, 57002-57011, 65000 and 65001, so callers that mirror
// Windows report no loss for those.
bool ReportsUsedDefault(uint32_t codePage);

// Bytes of one code page to another through UTF-16; lost says whether a character had no
// equivalent in the target.
bool ConvertCodePage(uint32_t fromCodePage, uint32_t toCodePage, std::string_view bytes,
                     std::string& out, bool* lost = nullptr);

// Whether the byte starts a two-byte character in the code page (for GB18030 also a four-byte
// one); always false for single-byte code pages and for UTF-8, whose characters are never
// mistaken for separators.
bool IsLeadByte(uint32_t codePage, unsigned char byte);

// The offset just past the character at offset (text.size() at the end).
std::size_t NextCharOffset(std::string_view text, std::size_t offset, uint32_t codePage = 0);

// Offsets of the first and last occurrence of an ASCII character, stepping by character so that
// a trail byte is never matched; std::string_view::npos when absent.
std::size_t FindChar(std::string_view text, char ch, uint32_t codePage = 0);
std::size_t FindLastChar(std::string_view text, char ch, uint32_t codePage = 0);

// The code page's lower-case mapping: ASCII letters fold; double-byte characters stay as they
// are.
std::string ToLowerCodePage(std::string_view text, uint32_t codePage = 0);

// Whether two texts are equal under that lower-case mapping, as names and digests are compared.
bool EqualsIgnoringCase(std::string_view a, std::string_view b, uint32_t codePage = 0);

}  // namespace platform
