#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace support {

// Which bytes start a double-byte character in the system code page, so that markup scans step
// over a lead byte and its trail byte together and never take a trail byte for markup.
class LeadBytes {
 public:
  // The table for the current system code page; rebuilt only when the code page changes.
  static const LeadBytes& Current();

  uint32_t CodePage() const { return codePage_; }
  bool IsLead(unsigned char byte) const { return lead_[byte]; }
  // False for UTF-8 and single-byte code pages, where every byte is a character of its own
  // as far as markup is concerned.
  bool Any() const { return any_; }

  // The offset just past the character at offset; a lead byte at the very end counts alone.
  std::size_t Next(std::string_view text, std::size_t offset) const {
    const bool pair =
        any_ && lead_[static_cast<unsigned char>(text[offset])] && offset + 1 < text.size();
    return offset + (pair ? 2 : 1);
  }

  // The offset of the next ASCII character ch at or after offset, stepping by character;
  // text.size() when there is none.
  std::size_t Find(std::string_view text, std::size_t offset, char ch) const {
    if (!any_) {
      const std::size_t found = text.find(ch, offset);
      return found == std::string_view::npos ? text.size() : found;
    }
    while (offset < text.size() && text[offset] != ch) {
      offset = Next(text, offset);
    }
    return offset;
  }

 private:
  uint32_t codePage_ = 0;
  bool any_ = false;
  std::array<bool, 256> lead_{};
};

}  // namespace support
