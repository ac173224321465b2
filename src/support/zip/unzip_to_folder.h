#pragma once

#include <string_view>

namespace support {

// Extracts every entry of the archive into folder, which must exist, creating sub-folders as
// the names ask and leaving no extracted file read-only. Entries with unsafe names (absolute, a
// drive, a ".." component) are skipped. False when the archive is missing or cannot be opened
// or the folder cannot be entered; failures of single entries do not change the result. The
// process's current folder is the folder meanwhile and is restored afterwards.
bool UnzipToFolder(std::string_view archivePath, std::string_view folder);

// UnzipToFolder that is true only when every entry was written: no entry skipped as unsafe and
// none that failed.
bool UnzipEveryEntryToFolder(std::string_view archivePath, std::string_view folder);

}  // namespace support
