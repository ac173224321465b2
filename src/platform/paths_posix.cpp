#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/folder_name_index_posix.h"
#include "platform/native_path_posix.h"
#include "platform/paths.h"

namespace platform {
namespace posix {
namespace {

// Separators unified to "/".
std::string WithUnifiedSeparators(std::string_view path) {
  std::string unified(path);
  for (char& c : unified) {
    if (IsPathSeparator(c)) {
      c = '/';
    }
  }
  return unified;
}

bool IsSpecialComponent(std::string_view component) {
  return component.empty() || component == "." || component == "..";
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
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
  std::string path = WithUnifiedSeparators(systemPath);
  // The common case, one call: every component exists with its exact name.
  if (path.empty() || Exists(path)) {
    return path;
  }
  // The next most common: only the last component is missing (a file about to be created, a
  // backup that was never made), so only the folder holding it needs a look.
  const std::size_t lastSlash = path.rfind('/');
  // A folder that stat finds has every component on the way with its exact name.
  struct stat folderInfo {};
  const bool inExistingFolder =
      lastSlash != std::string::npos &&
      (lastSlash == 0 ||
       (stat(path.substr(0, lastSlash).c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode)));
  if (inExistingFolder) {
    const std::string_view last = std::string_view(path).substr(lastSlash + 1);
    if (!IsSpecialComponent(last)) {
      const std::string match = FindEntryIgnoringCase(path.substr(0, lastSlash + 1), last,
                                                      lastSlash == 0 ? nullptr : &folderInfo);
      if (!match.empty()) {
        path.replace(lastSlash + 1, last.size(), match);
      }
    }
    return path;
  }
  std::string result;
  result.reserve(path.size());
  // Once a component is missing in every case, nothing below it can exist.
  bool resolving = true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string_view component = std::string_view(path).substr(start, end - start);
    if (IsSpecialComponent(component) || !resolving) {
      result += component;
    } else {
      const std::size_t folderEnd = result.size();
      result += component;
      if (!Exists(result)) {
        const std::string match = FindEntryIgnoringCase(result.substr(0, folderEnd), component);
        if (match.empty()) {
          resolving = false;
        } else {
          result.replace(folderEnd, component.size(), match);
        }
      }
    }
    if (end == path.size()) {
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

std::string GetExecutableFolder() {
  const std::string file = GetProgramFileName();
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string GetProgramFileName() {
  return posix::FromSystemBytes(posix::ReadLink("/proc/self/exe"));
}

}  // namespace platform
