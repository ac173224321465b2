#pragma once

#include <cstdio>
#include <string_view>

// Writes that must survive a power cut, not only the end of the process: data pushed from the
// system's cache to the disk, and a folder's new or removed names made lasting.
namespace platform {

// Flushes the stream's buffer and the file's data to the disk.
bool FlushFileToDisk(std::FILE* file);

// Makes the names created, renamed or removed in the folder lasting.
bool FlushFolderToDisk(std::string_view folder);

}  // namespace platform
