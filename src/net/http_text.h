#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small text helpers of the HTTP client: header texts are ASCII, so byte-wise case folding and
// trimming are right here.
namespace http_text {

// Without spaces, tabs, carriage returns and line feeds at either end.
std::string_view Trim(std::string_view text);
std::string_view TrimStart(std::string_view text);
std::string ToLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view left, std::string_view right);
// count characters from position, or fewer (none) where the text is shorter.
std::string_view Slice(std::string_view text, size_t position, size_t count);

// The value of a leading decimal number as atoi reads it (white space, sign, digits; 0 without
// digits), but saturated far outside the 32-bit range instead of overflowing, so that callers
// can reject values that do not fit.
int64_t DecimalValue(std::string_view text);

}  // namespace http_text
