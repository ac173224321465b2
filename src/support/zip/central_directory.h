#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/zip/archive_file.h"

namespace support {

// Entry names are kept to this many bytes; longer stored names are cut.
inline constexpr std::size_t kMaxEntryNameLength = 259;

// The fields of one central directory record, in the order the format stores them.
struct CentralRecord {
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
  uint16_t commentLength = 0;
  uint16_t startDisk = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localHeaderOffset = 0;
  // At most kMaxEntryNameLength bytes of the stored name.
  std::string name;
};

// What an entry's local header adds: its extra field and where its data starts.
struct LocalEntry {
  std::vector<uint8_t> extra;
  uint64_t dataOffset = 0;
};

// Finds an archive's central directory and walks its records one by one.
class CentralDirectory {
 public:
  // Opens the archive file and reads its end record: kZipOk, kZipNoFile, kZipOpenReadError or
  // kZipNotArchive. On success the first record is the current one.
  uint32_t Open(std::string_view path);

  uint32_t entryCount() const { return entryCount_; }

  // Makes record index (below entryCount()) the current one: kZipOk, kZipNotArchive for a
  // record with a wrong signature, kZipOpenReadError when the record cannot be read. On failure
  // the last good record before the broken one stays current, so that asking for a later entry
  // again starts from there instead of from record 0.
  uint32_t GoToEntry(uint32_t index);
  const CentralRecord& current() const { return current_; }

  // How many directory records have been read since Open: walking stays linear in the number
  // of entries asked for, whatever the archive holds.
  uint64_t recordsRead() const { return recordsRead_; }

  // Checks the current entry's local header against its record and reads its extra field:
  // kZipOk, kZipHeaderMismatch or kZipExtraUnreadable.
  uint32_t ReadLocalEntry(LocalEntry& out);

  ArchiveFile& file() { return file_; }

 private:
  uint32_t GoToFirst();
  uint32_t ReadRecord(uint64_t offset, CentralRecord& out);
  // Reads directory bytes through a block of the directory kept in memory, so that walking
  // the records one by one does not read the file for each.
  bool ReadDirectoryBytes(uint64_t offset, void* buffer, std::size_t count);

  ArchiveFile file_;
  uint32_t entryCount_ = 0;
  uint32_t directorySize_ = 0;
  uint32_t directoryOffset_ = 0;
  // Bytes in front of the archive (a self-extracting stub): every stored offset is shifted.
  uint64_t prefix_ = 0;
  uint32_t currentIndex_ = 0;
  uint64_t currentRecordOffset_ = 0;
  CentralRecord current_;
  bool currentValid_ = false;
  uint64_t recordsRead_ = 0;
  std::vector<uint8_t> directoryBlock_;
  uint64_t directoryBlockOffset_ = 0;
};

}  // namespace support
