/*
 * Splits a text with repeated character-aware searches for the separator. Each part before a
 * separator is appended, and then the rest after the last one.
 */
#include "support/split_string.h"

#include "support/text/char_scan.h"

namespace support {

void SplitString(std::string_view text, char separator, std::vector<std::string>& list) {
  if (text.empty()) {
    return;
  }
  list.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = text::FindChar(text, separator, start);
    if (found == text::npos) {
      break;
    }
    list.emplace_back(text.substr(start, found - start));
    start = found + 1;
  }
  // Always runs, so "a|" ends with an empty part, and a text with no separator gives one part
  // holding the whole text.
  list.emplace_back(text.substr(start));
}

}  // namespace support
