#pragma once

#include <cstddef>
#include <string_view>

namespace support {

// True for a name that must never be used as a path below a destination folder: it starts with
// "/" or "\\", names a drive (":" as its second character), or has a ".." component.
bool IsUnsafeEntryName(std::string_view name);

// Offset of the last "/" or "\\" of a path, stepping by character in the system code page so
// that the trail byte of a double-byte character is never taken for one; npos when none.
std::size_t FindLastPathSeparator(std::string_view path);

// Creates root + path and every folder level of path in between (root ends in a separator).
// Existing folders are fine and nothing is reported. An unsafe path creates nothing.
void EnsureFolderPath(std::string_view root, std::string_view path);

}  // namespace support
