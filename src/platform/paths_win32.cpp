#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "platform/paths.h"

namespace platform {

// The ANSI calls take system code page paths with either separator, and the file system ignores
// letter case itself.
std::string ToNativePath(std::string_view path) { return std::string(path); }

std::string GetProgramFileName() {
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      return {};
    }
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

std::string GetExecutableFolder() {
  std::string folder = GetProgramFileName();
  const std::size_t separator = FindLastChar(folder, '\\');
  folder.erase(separator == std::string::npos ? 0 : separator + 1);
  return folder;
}

std::string GetProgramFolder() {
  std::string folder;
  const char* home = std::getenv("VESTRA_HOME");
  if (home != nullptr && *home != '\0') {
    // The folder must stay the same when the current folder changes later.
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(home, MAX_PATH, full, nullptr);
    folder = length > 0 && length < MAX_PATH ? std::string(full, length) : std::string(home);
  } else {
    folder = GetProgramFileName();
    const std::size_t separator = FindLastChar(folder, '\\');
    folder.erase(separator == std::string::npos ? 0 : separator);
  }
  // A trail byte equal to "\\" is no separator.
  const bool endsInSeparator =
      !folder.empty() && (FindLastChar(folder, '\\') == folder.size() - 1 ||
                          FindLastChar(folder, '/') == folder.size() - 1);
  if (!endsInSeparator) {
    folder += '\\';
  }
  return folder;
}

}  // namespace platform
