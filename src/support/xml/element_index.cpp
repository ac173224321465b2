/*
 * Grows the segmented store to a requested count. The last segment is filled up to 0x10000 records
 * before another is added, matching the 16-bit slot part of an index.
 */
#include "support/xml/element_index.h"

#include <algorithm>

namespace support {

namespace {
constexpr uint32_t kSegmentSize = 0x10000;
}

void ElementIndex::Reserve(uint32_t count) {
  while (capacity_ < count) {
    if (segments_.empty() || segments_.back().size() == kSegmentSize) {
      segments_.emplace_back();
    }
    std::vector<ElementRecord>& last = segments_.back();
    // With 65000 records in the last segment and 1000 more wanted, room is 536, and the next pass
    // opens a segment for the other 464.
    const uint32_t room =
        std::min<uint32_t>(kSegmentSize - static_cast<uint32_t>(last.size()), count - capacity_);
    last.resize(last.size() + room);
    capacity_ += room;
  }
}

}  // namespace support
