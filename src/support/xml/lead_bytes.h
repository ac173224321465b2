#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace support {

// Which bytes start a double-byte character in the system code page, so that markup scans step
// over a lead byte and its trail byte together and never take a trail byte for markup.
class LeadBytes {
 public:
  // The table for the current system code page; rebuilt only when the code page changes.
  static const LeadBytes& Current();

  // The offset of the next byte ch at or after offset (text.size() when there is none). The
  // values and tags searched are short, so eight bytes are tested at a time inline rather than
  // paying for a library call.
  static std::size_t FindByte(std::string_view text, std::size_t offset, char ch) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const uint64_t pattern = kOnes * static_cast<unsigned char>(ch);
    while (offset + 8 <= text.size()) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + offset, 8);
      word ^= pattern;
      if (((word - kOnes) & ~word & kHighs) != 0) {
        break;
      }
      offset += 8;
    }
    while (offset < text.size() && text[offset] != ch) {
      ++offset;
    }
    return offset;
  }

  // The offset of the next byte that is first or second, at or after offset (text.size() when
  // there is none); eight bytes at a time as FindByte.
  static std::size_t FindEitherByte(std::string_view text, std::size_t offset, char first,
                                    char second) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const uint64_t firstPattern = kOnes * static_cast<unsigned char>(first);
    const uint64_t secondPattern = kOnes * static_cast<unsigned char>(second);
    while (offset + 8 <= text.size()) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + offset, 8);
      const uint64_t firstHits = word ^ firstPattern;
      const uint64_t secondHits = word ^ secondPattern;
      if ((((firstHits - kOnes) & ~firstHits) | ((secondHits - kOnes) & ~secondHits)) & kHighs) {
        break;
      }
      offset += 8;
    }
    while (offset < text.size() && text[offset] != first && text[offset] != second) {
      ++offset;
    }
    return offset;
  }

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
      return FindByte(text, offset, ch);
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
