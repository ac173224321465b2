#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "support/zip/archive_entry.h"

namespace support {

// The current folder ending in a separator: the root below which extraction creates folders.
std::string CurrentFolderAsRoot();

// The folder part of a target: the text before its last separator (empty when none).
std::string_view TargetFolder(std::string_view target);

// Creates the folders of a relative target below root; an absolute target's folders must exist
// already. Archives keep the entries of a folder together, so a target in lastTargetFolder (the
// folder of the last file made) needs no second round of creation calls.
void PrepareTargetFolder(std::string_view root, std::string_view lastTargetFolder,
                         std::string_view target);

// The file side of extracting one entry: the file, its bytes, then its times and attributes.
class EntryFile {
 public:
  // False when the file cannot be made (kZipNoFile).
  bool Open(std::string_view target);
  // False when the bytes could not be written; later calls then write nothing.
  bool Write(const uint8_t* bytes, std::size_t count);
  // Closes the file and gives it the entry's times and attributes; kZipOk when every byte of a
  // complete body (bodyComplete) went in, else kZipWriteFailed.
  uint32_t Close(const ArchiveEntry& entry, bool bodyComplete);

 private:
  platform::FileHandle file_;
  std::string target_;
  bool written_ = true;
};

}  // namespace support
