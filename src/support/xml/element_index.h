#pragma once

#include <cstdint>
#include <vector>

namespace support {

// Flags of an ElementRecord, beside the nesting level in the low 16 bits.
inline constexpr uint32_t kElementLevelMask = 0xFFFF;
inline constexpr uint32_t kElementReleased = 0x20000;
inline constexpr uint32_t kElementFirstChild = 0x80000;
inline constexpr uint32_t kElementUnended = 0x100000;
inline constexpr uint32_t kElementIllFormed = 0x200000;
inline constexpr uint32_t kDocumentNotWellFormed = 0x800000;  // record 0 only

// One element of the index: offsets into the document text, links by record index.
struct ElementRecord {
  uint32_t start = 0;
  uint32_t length = 0;
  // The start-tag and end-tag lengths have a field each: packed into one word, a hostile tag
  // longer than the packed widths would corrupt the index.
  uint32_t startTagLength = 0;
  uint32_t endTagLength = 0;
  uint32_t flags = 0;
  uint32_t parent = 0;
  uint32_t firstChild = 0;
  uint32_t nextSibling = 0;
  // For the first child: the last sibling, so the last child is one step away.
  uint32_t previousSibling = 0;

  uint32_t Level() const { return flags & kElementLevelMask; }
};

// The element index: records addressed by a 32-bit index whose high 16 bits select a segment
// and low 16 bits a slot. Growing may move the records of the last segment, so records are
// always reached by index, never kept by address.
class ElementIndex {
 public:
  uint32_t Capacity() const { return capacity_; }
  // Makes room for at least count records.
  void Reserve(uint32_t count);

  ElementRecord& operator[](uint32_t index) { return segments_[index >> 16][index & 0xFFFF]; }
  const ElementRecord& operator[](uint32_t index) const {
    return segments_[index >> 16][index & 0xFFFF];
  }

 private:
  std::vector<std::vector<ElementRecord>> segments_;
  uint32_t capacity_ = 0;
};

}  // namespace support
