/*
 * Finds the end record by searching the file's tail backwards and checks that it describes a
 * single-disk archive. prefix_ is derived from how far the directory's end falls short of the end
 * record. Records are then walked forward from the current one, each record's length coming from
 * its three variable lengths. Reaching index N therefore means reading every record before it, and
 * an earlier index restarts from record 0. Directory reads go through one cached block, while
 * local header and extra field reads go straight to the file.
 */
#include "support/zip/central_directory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "support/zip/zip_result.h"

namespace support {
namespace {

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kCentralRecordSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralRecordSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr uint64_t kEndRecordSearchSpan = 0xFFFF;
constexpr uint64_t kSearchStep = 1024;
// Blocks overlap by 4 bytes so that a signature across a block boundary is still seen.
constexpr std::size_t kSearchBlockSize = kSearchStep + 4;
constexpr uint16_t kDataDescriptorFlag = 0x8;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Fields are little-endian: the bytes 0x34 0x12 give 0x1234.
uint16_t Read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

uint32_t Read32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Searches the tail of the file backwards for the end record's signature; 0 when it is not
// there (a record at offset 0 cannot end a real archive either).
uint64_t FindEndRecord(ArchiveFile& file) {
  const uint64_t fileSize = file.size();
  // The search covers at most kEndRecordSearchSpan bytes back from the end; a file of 4 bytes or
  // fewer skips the loop and yields 0.
  const uint64_t maxBack = std::min(kEndRecordSearchSpan, fileSize);
  std::array<uint8_t, kSearchBlockSize> block{};
  // Starting at 4 makes the first block cover the last kSearchStep + 4 bytes. Each further block
  // starts kSearchStep earlier and overlaps the previous one by 4 bytes. For a 100-byte file the
  // single block is bytes 0 to 99.
  uint64_t backRead = 4;
  while (backRead < maxBack) {
    backRead = std::min(backRead + kSearchStep, maxBack);
    const uint64_t readPos = fileSize - backRead;
    const auto readSize =
        static_cast<std::size_t>(std::min<uint64_t>(kSearchBlockSize, fileSize - readPos));
    if (!file.ReadAt(readPos, block.data(), readSize)) {
      return 0;
    }
    // Scanning from the highest start down finds the signature nearest the end first; readSize - 3
    // starts keep each 4-byte read inside the block.
    for (std::size_t i = readSize - 3; i-- > 0;) {
      if (Read32(&block[i]) == kEndRecordSignature) {
        // Offset 0 can only be hit in the block that starts the file, which is the last block, so
        // the break leads to the return of 0.
        if (readPos + i != 0) {
          return readPos + i;
        }
        break;
      }
    }
  }
  return 0;
}

}  // namespace

uint32_t CentralDirectory::Open(std::string_view path) {
  if (!file_.Open(path)) {
    return kZipNoFile;
  }
  const uint64_t endRecord = FindEndRecord(file_);
  if (endRecord == 0) {
    return kZipOpenReadError;
  }
  std::array<uint8_t, kEndRecordSize> record{};
  if (!file_.ReadAt(endRecord, record.data(), record.size())) {
    return kZipOpenReadError;
  }
  const uint16_t diskNumber = Read16(&record[4]);
  const uint16_t directoryDisk = Read16(&record[6]);
  const uint16_t entriesOnDisk = Read16(&record[8]);
  const uint16_t totalEntries = Read16(&record[10]);
  directorySize_ = Read32(&record[12]);
  directoryOffset_ = Read32(&record[16]);
  // Only single-disk archives pass: both disk numbers must be 0 and the per-disk count must equal
  // the total.
  if (totalEntries != entriesOnDisk || diskNumber != 0 || directoryDisk != 0) {
    return kZipNotArchive;
  }
  // Done in 64 bits so offset plus size cannot wrap. Example: an end record at 1100 with directory
  // offset 900 and size 100 gives prefix_ 100, which is then added to every stored offset.
  const uint64_t directoryEnd = uint64_t{directoryOffset_} + directorySize_;
  if (endRecord < directoryEnd) {
    return kZipNotArchive;
  }
  entryCount_ = totalEntries;
  prefix_ = endRecord - directoryEnd;
  // A bad first record is reported when that entry is asked for, as for any other entry.
  GoToFirst();
  return kZipOk;
}

uint32_t CentralDirectory::GoToFirst() {
  currentIndex_ = 0;
  currentRecordOffset_ = uint64_t{directoryOffset_} + prefix_;
  const uint32_t result = ReadRecord(currentRecordOffset_, current_);
  currentValid_ = result == kZipOk;
  return result;
}

uint32_t CentralDirectory::GoToEntry(uint32_t index) {
  if (index >= entryCount_) {
    return kZipBadArgument;
  }
  // Walking only goes forward, so an earlier index, or having no valid current record, restarts
  // from record 0.
  if (!currentValid_ || index < currentIndex_) {
    const uint32_t result = GoToFirst();
    if (result != kZipOk) {
      return result;
    }
  }
  while (currentIndex_ < index) {
    // The stored name length is used, not the cut name's size, so a name longer than
    // kMaxEntryNameLength does not misplace the next record.
    const uint64_t nextOffset = currentRecordOffset_ + kCentralRecordSize + current_.nameLength +
                                current_.extraLength + current_.commentLength;
    CentralRecord next;
    const uint32_t result = ReadRecord(nextOffset, next);
    if (result != kZipOk) {
      return result;
    }
    // current_ changes only after the next record reads cleanly, which keeps the last good record
    // current on failure.
    current_ = std::move(next);
    currentRecordOffset_ = nextOffset;
    ++currentIndex_;
  }
  return kZipOk;
}

uint32_t CentralDirectory::ReadRecord(uint64_t offset, CentralRecord& out) {
  // Counted before reading, so failed reads are included too.
  ++recordsRead_;
  std::array<uint8_t, kCentralRecordSize> bytes{};
  if (!ReadDirectoryBytes(offset, bytes.data(), bytes.size())) {
    return kZipOpenReadError;
  }
  if (Read32(&bytes[0]) != kCentralRecordSignature) {
    return kZipNotArchive;
  }
  CentralRecord record;
  record.versionMadeBy = Read16(&bytes[4]);
  record.versionNeeded = Read16(&bytes[6]);
  record.flags = Read16(&bytes[8]);
  record.method = Read16(&bytes[10]);
  record.dosTime = Read16(&bytes[12]);
  record.dosDate = Read16(&bytes[14]);
  record.crc32 = Read32(&bytes[16]);
  record.compressedSize = Read32(&bytes[20]);
  record.uncompressedSize = Read32(&bytes[24]);
  record.nameLength = Read16(&bytes[28]);
  record.extraLength = Read16(&bytes[30]);
  record.commentLength = Read16(&bytes[32]);
  record.startDisk = Read16(&bytes[34]);
  record.internalAttributes = Read16(&bytes[36]);
  record.externalAttributes = Read32(&bytes[38]);
  record.localHeaderOffset = Read32(&bytes[42]);
  record.name.resize(std::min<std::size_t>(record.nameLength, kMaxEntryNameLength));
  if (!ReadDirectoryBytes(offset + kCentralRecordSize, record.name.data(), record.name.size())) {
    return kZipOpenReadError;
  }
  out = std::move(record);
  return kZipOk;
}

bool CentralDirectory::ReadDirectoryBytes(uint64_t offset, void* buffer, std::size_t count) {
  if (count == 0) {
    return true;
  }
  // The request is served from the cached block only when it lies wholly inside it.
  const bool cached = offset >= directoryBlockOffset_ &&
                      offset + count <= directoryBlockOffset_ + directoryBlock_.size();
  if (!cached) {
    // Reads at least one block, or more for a larger request, then shrinks to what arrived. A
    // short read near the file's end still succeeds if it covers count, and the shrunk block stays
    // cached either way.
    directoryBlock_.resize(std::max(count, kZipBlockSize));
    directoryBlock_.resize(
        file_.ReadSomeAt(offset, directoryBlock_.data(), directoryBlock_.size()));
    directoryBlockOffset_ = offset;
    if (directoryBlock_.size() < count) {
      return false;
    }
  }
  std::memcpy(buffer, directoryBlock_.data() + (offset - directoryBlockOffset_), count);
  return true;
}

uint32_t CentralDirectory::ReadLocalEntry(LocalEntry& out) {
  if (!currentValid_) {
    return kZipBadArgument;
  }
  const uint64_t headerOffset = uint64_t{current_.localHeaderOffset} + prefix_;
  std::array<uint8_t, kLocalHeaderSize> header{};
  if (!file_.ReadAt(headerOffset, header.data(), header.size()) ||
      Read32(&header[0]) != kLocalHeaderSignature) {
    return kZipHeaderMismatch;
  }
  const uint16_t flags = Read16(&header[6]);
  const uint16_t method = Read16(&header[8]);
  const uint16_t nameLength = Read16(&header[26]);
  const uint16_t extraLength = Read16(&header[28]);
  // The local header must match the record's method and name length, and only stored or deflated
  // data is accepted.
  if (method != current_.method || (method != kMethodStored && method != kMethodDeflated) ||
      nameLength != current_.nameLength) {
    return kZipHeaderMismatch;
  }
  // With the data-descriptor flag set, the header's crc and sizes need not be filled in, so they
  // are compared only without it.
  if ((flags & kDataDescriptorFlag) == 0 &&
      (Read32(&header[14]) != current_.crc32 || Read32(&header[18]) != current_.compressedSize ||
       Read32(&header[22]) != current_.uncompressedSize)) {
    return kZipHeaderMismatch;
  }
  // The local header's own extra length is used, since it can differ from the record's.
  const uint64_t extraOffset = headerOffset + kLocalHeaderSize + nameLength;
  out.extra.resize(extraLength);
  if (!file_.ReadAt(extraOffset, out.extra.data(), out.extra.size())) {
    return kZipExtraUnreadable;
  }
  out.dataOffset = extraOffset + extraLength;
  return kZipOk;
}

}  // namespace support
