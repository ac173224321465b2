#include "support/zip/entry_path.h"

#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/text/char_scan.h"

namespace support {
namespace {

constexpr std::string_view kSeparators = "\\/";

}  // namespace

bool IsUnsafeEntryName(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  if (platform::IsPathSeparator(name[0]) || (name.size() >= 2 && name[1] == ':')) {
    return true;
  }
  // Neither "." nor a separator can be the trail byte of a double-byte character, so a plain
  // search cannot be fooled here.
  if (name.find("../") != std::string_view::npos || name.find("..\\") != std::string_view::npos) {
    return true;
  }
  return name == ".." || (name.ends_with("..") && name.size() >= 3 &&
                          platform::IsPathSeparator(name[name.size() - 3]));
}

std::size_t FindLastPathSeparator(std::string_view path) {
  return text::FindLastOf(path, kSeparators);
}

void EnsureFolderPath(std::string_view root, std::string_view path) {
  if (IsUnsafeEntryName(path)) {
    return;
  }
  // Outer levels first, one per separator, then the path itself.
  std::string folder(root);
  const std::size_t rootLength = folder.size();
  for (std::size_t offset = text::FindFirstOf(path, kSeparators); offset != text::npos;
       offset = text::FindFirstOf(path, kSeparators, offset + 1)) {
    if (offset > 0) {
      folder.resize(rootLength);
      folder.append(path.substr(0, offset));
      platform::CreateFolder(folder);
    }
  }
  folder.resize(rootLength);
  folder.append(path);
  platform::CreateFolder(folder);
}

}  // namespace support
