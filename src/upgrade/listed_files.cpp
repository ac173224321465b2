/*
 * Deletes the files named in an outside list, one path a line. Before anything is removed, each
 * path must lie strictly below the folder, have no ".." component and name an existing file that
 * is not a folder.
 */
#include "upgrade/listed_files.h"

#include <cstdio>
#include <string_view>

#include "platform/files.h"
#include "upgrade/parent_component.h"

namespace upgrade {

bool IsDeletableListedPath(const std::string& path, const std::string& folder) {
  // The folder must be a strict prefix: with folder "/a/", "/a/x" passes, while "/a/" itself and
  // "/b/x" fail.
  if (folder.empty() || path.size() <= folder.size() ||
      path.compare(0, folder.size(), folder) != 0) {
    return false;
  }
  // Only the part after the folder is scanned for "..".
  if (HasParentComponent(std::string_view(path).substr(folder.size()))) {
    return false;
  }
  return platform::PathExists(path) && !platform::IsFolder(path);
}

void DeleteListedFiles(const std::string& listPath, const std::string& folder) {
  platform::FileHandle list = platform::OpenFile(listPath, "rb");
  if (!list) {
    return;
  }
  std::string content;
  char buffer[4096];
  // The whole list is read first; a short read just ends the loop with what was read.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, list.get())) > 0;) {
    content.append(buffer, got);
  }
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) {
      end = content.size();
    }
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (IsDeletableListedPath(line, folder)) {
      platform::RemoveFile(line);
    }
    // A last line with no newline is still handled, since end falls back to content.size().
    start = end + 1;
  }
}

}  // namespace upgrade
