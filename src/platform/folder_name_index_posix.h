#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

// Case-insensitive name lookups in a folder without reading the folder for every missing name:
// each folder asked about is read once into an index of its names by ASCII lower case, which
// the kernel's change notifications keep current (our own creates, renames and deletes as well
// as other programs'), and which a change of the folder's modification time that no
// notification explains throws away.
namespace platform::posix {

// The entry of folder whose name equals name but for ASCII case, the first in the order the
// folder lists its entries, as Wine picks it; empty when there is none. The folder is in system
// bytes, empty for the current folder. folderInfo, when given, is what stat said of the folder
// just before, which spares asking again. Safe to call from any thread.
std::string FindEntryIgnoringCase(const std::string& folder, std::string_view name,
                                  const struct stat* folderInfo = nullptr);

// How many times a folder has been read for name lookups since the process started, so that
// tests can tell an answer from the index from one that read the folder.
uint64_t FolderReadsForLookups();

}  // namespace platform::posix
