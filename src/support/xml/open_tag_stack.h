#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace support {

// The start tags still open while a document's index is built, innermost last. Once the stack
// has been deep when an end tag did not match its innermost tag, the stack also counts the
// open tag names by a hash of their text, so that an end tag that matches no open tag is
// recognised without comparing it with every tag on the stack: hostile text of many open tags
// and many lone end tags would otherwise cost their product. Well-formed text never pays for
// the counts.
class OpenTagStack {
 public:
  struct Entry {
    uint32_t record;
    std::size_t nameOffset;
    std::size_t nameLength;
  };

  // With ignoreCase, names compare as the document's name matching does: ASCII letters without
  // case up to the first byte of 0x80 or above, exactly from there on. text is the document,
  // which the names point into.
  OpenTagStack(std::string_view text, bool ignoreCase) : text_(text), ignoreCase_(ignoreCase) {}

  void Push(uint32_t record, std::size_t nameOffset, std::size_t nameLength);
  // Pops the entries above the first keep.
  void Truncate(std::size_t keep);

  std::size_t size() const { return entries_.size(); }
  const Entry& operator[](std::size_t depth) const { return entries_[depth]; }

  // False when no open tag can match the end tag's name: the name itself, or the part of it
  // before a "[" or "]", must be an open tag's name. True means one may (a shallow stack is not
  // counted, and a hash may be shared), which a comparison along the stack settles.
  bool MayMatch(std::string_view endName);

 private:
  uint64_t Key(std::string_view name) const;
  void Count(const Entry& entry);

  std::string_view text_;
  bool ignoreCase_;
  std::vector<Entry> entries_;
  // The keys of the open tags' names, in stack order, once counting has started.
  std::vector<uint64_t> keys_;
  std::unordered_map<uint64_t, uint32_t> openKeys_;
  bool counting_ = false;
};

}  // namespace support
