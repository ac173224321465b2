#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_time.h"

namespace support {

inline constexpr std::size_t kArchiveEntryNameSize = 260;

// What GetEntry tells about one entry of an archive.
struct ArchiveEntry {
  int index = 0;
  // The stored name's bytes unchanged ("/" may separate folders), cut to 259 bytes.
  char name[kArchiveEntryNameSize] = {};
  // Windows file attribute bits (platform::kAttribute...).
  uint32_t attributes = 0;
  platform::FileTime accessTime = 0;
  platform::FileTime creationTime = 0;
  platform::FileTime modificationTime = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
};

}  // namespace support
