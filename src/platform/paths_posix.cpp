#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/native_path_posix.h"
#include "platform/paths.h"

namespace platform {
namespace posix {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) {
    return false;
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(left[i]);
    unsigned char b = static_cast<unsigned char>(right[i]);
    if (a >= 'A' && a <= 'Z') {
      a = static_cast<unsigned char>(a - 'A' + 'a');
    }
    if (b >= 'A' && b <= 'Z') {
      b = static_cast<unsigned char>(b - 'A' + 'a');
    }
    if (a != b) {
      return false;
    }
  }
  return true;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The entry of folder whose name equals name but for ASCII case, in the order the folder lists
// its entries, as Wine picks it; empty when there is none.
std::string FindEntryIgnoringCase(const std::string& folder, std::string_view name) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) {
    return {};
  }
  while (const dirent* entry = readdir(dir.get())) {
    if (EqualsIgnoringAsciiCase(entry->d_name, name)) {
      return entry->d_name;
    }
  }
  return {};
}

// readlink on a path whose target length is not known in advance.
std::string ReadLink(const char* path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink(path, buffer.data(), buffer.size());
    if (length < 0) {
      SetLastErrorFromErrno();
      return {};
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string ToSystemBytes(std::string_view text) {
  const uint32_t codePage = GetSystemCodePage();
  std::string converted;
  if (codePage == kCodePageUtf8 || !ConvertCodePage(codePage, kCodePageUtf8, text, converted)) {
    return std::string(text);
  }
  return converted;
}

std::string FromSystemBytes(std::string_view bytes) {
  const uint32_t codePage = GetSystemCodePage();
  std::string converted;
  if (codePage == kCodePageUtf8 || !ConvertCodePage(kCodePageUtf8, codePage, bytes, converted)) {
    return std::string(bytes);
  }
  return converted;
}

std::string ResolveSystemPath(std::string_view systemPath) {
  std::string result;
  result.reserve(systemPath.size());
  // Once a component is missing in every case, nothing below it can exist.
  bool resolving = true;
  std::size_t start = 0;
  while (start <= systemPath.size()) {
    std::size_t end = start;
    while (end < systemPath.size() && !IsPathSeparator(systemPath[end])) {
      ++end;
    }
    const std::string_view component = systemPath.substr(start, end - start);
    const bool special = component.empty() || component == "." || component == "..";
    if (special || !resolving) {
      result += component;
    } else {
      const std::string folder = result;
      result += component;
      struct stat info {};
      if (lstat(result.c_str(), &info) != 0) {
        const std::string match = FindEntryIgnoringCase(folder, component);
        if (match.empty()) {
          resolving = false;
        } else {
          result.replace(folder.size(), component.size(), match);
        }
      }
    }
    if (end == systemPath.size()) {
      break;
    }
    result += '/';
    start = end + 1;
  }
  return result;
}

}  // namespace posix

std::string ToNativePath(std::string_view path) {
  return posix::ResolveSystemPath(posix::ToSystemBytes(path));
}

std::string GetProgramFolder() {
  std::string folder;
  const char* home = std::getenv("VESTRA_HOME");
  if (home != nullptr && *home != '\0') {
    folder = home;
    // The folder must stay the same when the current folder changes later.
    if (folder.front() != '/') {
      std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
      if (current) {
        folder = std::string(current.get()) + "/" + folder;
      }
    }
  } else {
    folder = posix::ReadLink("/proc/self/exe");
    if (folder.empty()) {
      return {};
    }
    const std::size_t slash = folder.rfind('/');
    folder.erase(slash == std::string::npos ? 0 : slash);
  }
  if (folder.empty() || !IsPathSeparator(folder.back())) {
    folder += '/';
  }
  return posix::FromSystemBytes(folder);
}

std::string GetProgramFileName() {
  return posix::FromSystemBytes(posix::ReadLink("/proc/self/exe"));
}

}  // namespace platform
