#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace support {

// The start tags still open while a document's index is built, innermost last. Beside the
// stack it counts the open tag names by a hash of their text, so that an end tag that matches
// no open tag is recognised without comparing it with every tag on the stack: hostile text of
// many open tags and many lone end tags would otherwise cost their product.
class OpenTagStack {
 public:
  struct Entry {
    uint32_t record;
    std::size_t nameOffset;
    std::size_t nameLength;
    uint64_t key;
  };

  // With ignoreCase, names compare as the document's name matching does: ASCII letters without
  // case up to the first byte of 0x80 or above, exactly from there on.
  explicit OpenTagStack(bool ignoreCase) : ignoreCase_(ignoreCase) {}

  void Push(uint32_t record, std::string_view text, std::size_t nameOffset, std::size_t nameLength);
  // Pops the entries above the first keep.
  void Truncate(std::size_t keep);

  std::size_t size() const { return entries_.size(); }
  const Entry& operator[](std::size_t depth) const { return entries_[depth]; }

  // False when no open tag can match the end tag's name: the name itself, or the part of it
  // before a "[" or "]", must be an open tag's name. True means one most likely does (the
  // hash may be shared), which a comparison along the stack settles.
  bool MayMatch(std::string_view endName) const;

 private:
  bool ignoreCase_;
  std::vector<Entry> entries_;
  std::unordered_map<uint64_t, uint32_t> openKeys_;
};

}  // namespace support
