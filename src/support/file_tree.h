#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

// Appends the full path of every file below the folder, depth first in the order the file
// system lists them, after setting each file's attributes to normal (no longer read-only).
// Folders are not listed; a folder that cannot be listed adds nothing. The list is not cleared.
void CollectFilesRecursive(std::string_view folder, std::vector<std::string>& list);

// Deletes a file, or a folder with everything in it, after removing trailing separators from
// the path. False when nothing was deleted.
bool DeletePathTree(std::string_view path);

}  // namespace support
