#pragma once

#include <cstdint>
#include <span>

#include "support/zip/archive_entry.h"

namespace support {

// Windows attribute bits for an entry's external attributes, whether the archive was made on
// Windows (attribute bits in the low half) or on Unix (mode bits in the high half).
uint32_t AttributesFromExternal(uint32_t externalAttributes);

// Takes the modification, access and creation times that an extended-timestamp ("UT") block of
// the extra field carries; times the block lacks stay as they are.
void ApplyExtendedTimestamp(std::span<const uint8_t> extraField, ArchiveEntry& entry);

}  // namespace support
