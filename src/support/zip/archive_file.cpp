#include "support/zip/archive_file.h"

#include <climits>
#include <cstdio>

namespace support {

bool ArchiveFile::Open(std::string_view path) {
  file_ = platform::OpenFile(path, "rb");
  if (!file_) {
    return false;
  }
  // Reads are either whole blocks of an entry's body or headers the directory reader caches
  // itself; a stream buffer in between would only copy every byte once more. Should the
  // switch fail, reading merely stays buffered.
  static_cast<void>(std::setvbuf(file_.get(), nullptr, _IONBF, 0));
  if (std::fseek(file_.get(), 0, SEEK_END) != 0) {
    return false;
  }
  const long end = std::ftell(file_.get());
  if (end < 0) {
    return false;
  }
  size_ = static_cast<uint64_t>(end);
  positionKnown_ = false;
  return true;
}

bool ArchiveFile::SeekTo(uint64_t offset) {
  if (positionKnown_ && position_ == offset) {
    return true;
  }
  if (offset > static_cast<uint64_t>(LONG_MAX) ||
      std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) {
    positionKnown_ = false;
    return false;
  }
  position_ = offset;
  positionKnown_ = true;
  return true;
}

std::size_t ArchiveFile::ReadSomeAt(uint64_t offset, void* buffer, std::size_t count) {
  if (!file_ || count == 0 || offset >= size_ || !SeekTo(offset)) {
    return 0;
  }
  const std::size_t got = std::fread(buffer, 1, count, file_.get());
  if (got < count) {
    // A short read leaves the stream in an end or error state; start afresh next time.
    std::clearerr(file_.get());
    positionKnown_ = false;
  } else {
    position_ += got;
  }
  return got;
}

bool ArchiveFile::ReadAt(uint64_t offset, void* buffer, std::size_t count) {
  return ReadSomeAt(offset, buffer, count) == count;
}

}  // namespace support
