/*
 * Walks folder trees through the platform's search API to list every file below a folder, and
 * deletes a path tree after trimming trailing separators.
 */
#include "support/file_tree.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "support/text/char_scan.h"

namespace support {

void CollectFilesRecursive(std::string_view folder, std::vector<std::string>& list) {
  std::string prefix(folder);
  // Ensures one separator before the pattern and the entry names.
  if (!text::EndsWithChar(prefix, '\\') && !text::EndsWithChar(prefix, '/')) {
    prefix += platform::kPathSeparator;
  }
  platform::FolderSearch search;
  platform::FoundEntry entry;
  for (bool found = search.First(prefix + "*.*", entry); found; found = search.Next(entry)) {
    // Skipping these keeps the recursion from entering the folder itself or its parent.
    if (entry.name == "." || entry.name == "..") {
      continue;
    }
    const std::string path = prefix + entry.name;
    if ((entry.attributes & platform::kAttributeDirectory) != 0) {
      CollectFilesRecursive(path, list);
    } else {
      platform::SetAttributes(path, platform::kAttributeNormal);
      list.push_back(path);
    }
  }
}

bool DeletePathTree(std::string_view path) {
  // Only the kind of separator found at the end is stripped: "C:\tmp\\" becomes "C:\tmp".
  const char trailing = text::EndsWithChar(path, '\\') ? '\\' : '/';
  while (text::EndsWithChar(path, trailing)) {
    path.remove_suffix(1);
  }
  // Nothing is left of "" or of a root given as "/": never hand that to the delete.
  if (path.empty()) {
    return false;
  }
  return platform::DeleteTree(path);
}

}  // namespace support
