/*
 * Turns an entry's stored external attributes into platform attribute bits and reads times out of
 * an extra field's extended-timestamp block. The extra field is walked as a chain of blocks. Each
 * block is a 16-bit tag and a 16-bit data size followed by its data. Only the first timestamp
 * block is used, and it sets only the times that its flags announce and its data holds.
 */
#include "support/zip/entry_metadata.h"

#include <algorithm>
#include <cstddef>

#include "platform/files.h"

namespace support {
namespace {

constexpr uint32_t kUnixDirectoryBit = 0x40000000;
constexpr uint32_t kUnixOwnerWriteBit = 0x00800000;
constexpr uint16_t kExtendedTimestampTag = 0x5455;  // "UT"
constexpr uint8_t kHasModificationTime = 0x1;
constexpr uint8_t kHasAccessTime = 0x2;
constexpr uint8_t kHasCreationTime = 0x4;

uint16_t Read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

int32_t ReadSigned32(const uint8_t* bytes) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

}  // namespace

uint32_t AttributesFromExternal(uint32_t externalAttributes) {
  uint32_t attributes = platform::kAttributeNormal;
  // A directory is recognised either by the Unix mode bit in the high half or by the Windows bit
  // in the low half.
  if ((externalAttributes & kUnixDirectoryBit) != 0 ||
      (externalAttributes & platform::kAttributeDirectory) != 0) {
    attributes |= platform::kAttributeDirectory;
  }
  if ((externalAttributes & platform::kAttributeArchive) != 0) {
    attributes |= platform::kAttributeArchive;
  }
  if ((externalAttributes & platform::kAttributeHidden) != 0) {
    attributes |= platform::kAttributeHidden;
  }
  // Windows leaves the mode half empty, so its files count as read-only; callers clear that.
  if ((externalAttributes & kUnixOwnerWriteBit) == 0 ||
      (externalAttributes & platform::kAttributeReadOnly) != 0) {
    attributes |= platform::kAttributeReadOnly;
  }
  if ((externalAttributes & platform::kAttributeSystem) != 0) {
    attributes |= platform::kAttributeSystem;
  }
  return attributes;
}

void ApplyExtendedTimestamp(std::span<const uint8_t> extraField, ArchiveEntry& entry) {
  std::size_t blockStart = 0;
  // A block needs its 4-byte header inside the field; a shorter trailing fragment ends the walk.
  while (blockStart + 4 <= extraField.size()) {
    const uint16_t tag = Read16(&extraField[blockStart]);
    const uint16_t dataSize = Read16(&extraField[blockStart + 2]);
    const std::size_t dataStart = blockStart + 4;
    // A data size running past the field is clipped, so a damaged last block is read only as far
    // as the field reaches.
    const std::size_t dataEnd = std::min(dataStart + dataSize, extraField.size());
    // dataStart < dataEnd guarantees that the flags byte is present.
    if (tag == kExtendedTimestampTag && dataStart < dataEnd) {
      const uint8_t present = extraField[dataStart];
      std::size_t next = dataStart + 1;
      // The times follow in this order, each only when its flag is set and the block holds it.
      const struct {
        uint8_t flag;
        platform::FileTime* time;
      } fields[] = {{kHasModificationTime, &entry.modificationTime},
                    {kHasAccessTime, &entry.accessTime},
                    {kHasCreationTime, &entry.creationTime}};
      for (const auto& field : fields) {
        if ((present & field.flag) == 0) {
          continue;
        }
        // A flagged time the block cannot hold stops parsing, and times already read are kept.
        // Example: flags 0x3 with 5 data bytes set only the modification time.
        if (next + 4 > dataEnd) {
          break;
        }
        *field.time = platform::FileTimeFromUnixTime(ReadSigned32(&extraField[next]));
        next += 4;
      }
      // Only the first timestamp block counts; any later ones are ignored.
      return;
    }
    // Steps by the declared size even when it was clipped, so a block that overruns the field ends
    // the loop.
    blockStart = dataStart + dataSize;
  }
}

}  // namespace support
