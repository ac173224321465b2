#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace support {

// Input and output move through the archive in blocks of this size.
inline constexpr std::size_t kZipBlockSize = 16384;

// The archive's bytes, read at absolute offsets. Consecutive reads continue where the last one
// stopped without seeking again, so streaming an entry costs one seek.
class ArchiveFile {
 public:
  // Opens an existing file for reading and learns its size; false when either fails.
  bool Open(std::string_view path);

  uint64_t size() const { return size_; }

  // Reads exactly count bytes at offset; false when fewer are there.
  bool ReadAt(uint64_t offset, void* buffer, std::size_t count);
  // Reads up to count bytes at offset and returns how many arrived (0 at the end or on error).
  std::size_t ReadSomeAt(uint64_t offset, void* buffer, std::size_t count);

 private:
  bool SeekTo(uint64_t offset);

  platform::FileHandle file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool positionKnown_ = false;
};

}  // namespace support
