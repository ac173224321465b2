/*
 * Thin wrappers over the platform's code-page stepping, plus scans of its own. Each scan advances
 * with NextCharOffset from a character boundary, so a byte is matched only when it is a one-byte
 * character. FindFirstOf, FindLastOf and FindText resolve the code page once before their loops
 * and pass the resolved value to every step.
 */
#include "support/text/char_scan.h"

#include "platform/code_page.h"

namespace support::text {
namespace {

bool IsOneOf(char ch, std::string_view chars) { return chars.find(ch) != std::string_view::npos; }

}  // namespace

std::size_t NextChar(std::string_view text, std::size_t offset, uint32_t codePage) {
  return platform::NextCharOffset(text, offset, codePage);
}

std::size_t FindChar(std::string_view text, char ch, std::size_t start, uint32_t codePage) {
  // Keeps substr from being called with a start past the end; at start == size nothing can be
  // found anyway.
  if (start >= text.size()) {
    return npos;
  }
  const std::size_t found = platform::FindChar(text.substr(start), ch, codePage);
  // The platform search counts from the substring, so start is added back: "x|y" with start 1
  // searches "|y", finds 0 and returns 1.
  return found == npos ? npos : start + found;
}

std::size_t FindLastChar(std::string_view text, char ch, uint32_t codePage) {
  return platform::FindLastChar(text, ch, codePage);
}

std::size_t FindFirstOf(std::string_view text, std::string_view chars, std::size_t start,
                        uint32_t codePage) {
  const uint32_t resolved = platform::ResolveCodePage(codePage);
  for (std::size_t offset = start; offset < text.size();) {
    const std::size_t next = platform::NextCharOffset(text, offset, resolved);
    // A step longer than one byte is a double-byte character. It is skipped whole, so its trail
    // byte is never tested against chars.
    if (next == offset + 1 && IsOneOf(text[offset], chars)) {
      return offset;
    }
    offset = next;
  }
  return npos;
}

std::size_t FindLastOf(std::string_view text, std::string_view chars, uint32_t codePage) {
  const uint32_t resolved = platform::ResolveCodePage(codePage);
  std::size_t last = npos;
  // Boundaries are known only by stepping forward from offset 0, so the whole text is walked and
  // the last match is kept.
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t next = platform::NextCharOffset(text, offset, resolved);
    if (next == offset + 1 && IsOneOf(text[offset], chars)) {
      last = offset;
    }
    offset = next;
  }
  return last;
}

std::size_t FindText(std::string_view text, std::string_view needle, std::size_t start,
                     uint32_t codePage) {
  // A start equal to the size is allowed, so an empty needle can match at the very end.
  if (start > text.size()) {
    return npos;
  }
  if (needle.empty()) {
    return start;
  }
  const uint32_t resolved = platform::ResolveCodePage(codePage);
  for (std::size_t offset = start; offset < text.size();
       offset = platform::NextCharOffset(text, offset, resolved)) {
    if (text.substr(offset, needle.size()) != needle) {
      continue;
    }
    // The match must also end on a character boundary, not inside a double-byte character.
    const std::size_t end = offset + needle.size();
    std::size_t boundary = offset;
    // Steps through the matched bytes. If the last step overshoots end, the needle's final byte
    // was the lead byte of a character whose trail lies past the match, and the candidate is
    // rejected.
    while (boundary < end) {
      boundary = platform::NextCharOffset(text, boundary, resolved);
    }
    if (boundary == end) {
      return offset;
    }
  }
  return npos;
}

bool EndsWithChar(std::string_view text, char ch, uint32_t codePage) {
  // The empty test comes first, since size() - 1 would wrap around on an empty text.
  return !text.empty() && FindLastChar(text, ch, codePage) == text.size() - 1;
}

}  // namespace support::text
