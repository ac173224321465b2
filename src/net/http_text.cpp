/*
 * Byte-wise trimming, ASCII case folding, bounded slicing and a saturating decimal reader. Only
 * the ASCII letters 'A' to 'Z' are changed by folding, and every other byte, including those above
 * 127, passes through unchanged.
 */
#include "net/http_text.h"

#include <algorithm>

namespace http_text {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr int64_t kSaturation = int64_t{1} << 40;

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view TrimStart(std::string_view text) {
  size_t start = text.find_first_not_of(kWhiteSpace);
  // A text that is empty or all white space gives an empty view.
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view Trim(std::string_view text) {
  text = TrimStart(text);
  size_t end = text.find_last_not_of(kWhiteSpace);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerChar);
  return lower;
}

bool EqualsIgnoreCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](char a, char b) { return LowerChar(a) == LowerChar(b); });
}

std::string_view Slice(std::string_view text, size_t position, size_t count) {
  // Guards substr, which throws when the position is past the end. A count that runs past the end
  // is simply cut short by substr.
  if (position >= text.size()) {
    return {};
  }
  return text.substr(position, count);
}

int64_t DecimalValue(std::string_view text) {
  text = TrimStart(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      break;
    }
    // Capping at 2^40 keeps value * 10 + 9 far below the int64 limit, so no step overflows. For
    // example, "99999999999999" stops at 1099511627776.
    value = std::min(value * 10 + (c - '0'), kSaturation);
  }
  return negative ? -value : value;
}

}  // namespace http_text
