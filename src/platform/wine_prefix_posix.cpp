/*
 * Decides whether a wineserver serves a Wine prefix, without starting anything.
 * ConfiguredWinePrefix takes the prefix from WINEPREFIX, else from HOME. IsWineServerRunning
 * builds candidate server folders named after the prefix's device and inode. It then asks each
 * folder's lock file whether another process holds a write lock on it.
 */
#include "platform/wine_prefix_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace platform::posix {
namespace {

// TMPDIR when set and non-empty, else /tmp; only the folder named in the prefix's wineserver file
// is placed under it.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The folders a wineserver of this prefix may keep its socket and lock in.
std::vector<std::string> ServerFolderCandidates(const std::string& prefix) {
  struct stat prefixStatus {};
  if (stat(prefix.c_str(), &prefixStatus) != 0) {
    return {};
  }
  // Each number has at most 16 hexadecimal digits, so the text stays far below 64 bytes; e.g.
  // device 0x803 and inode 0x1a2b give "/server-803-1a2b".
  char serverName[64];
  std::snprintf(serverName, sizeof serverName, "/server-%llx-%llx",
                static_cast<unsigned long long>(prefixStatus.st_dev),
                static_cast<unsigned long long>(prefixStatus.st_ino));
  std::vector<std::string> folders;
  std::ifstream nameFile(prefix + "/wineserver");
  std::string folderName;
  // Only a single plain name is accepted, so the candidate stays directly under the temporary
  // folder.
  if (nameFile && std::getline(nameFile, folderName) && !folderName.empty() &&
      folderName.find('/') == std::string::npos && folderName != "..") {
    folders.push_back(TemporaryFolder() + "/" + folderName + serverName);
  }
  // The per-user folder under /tmp is always tried, last, whatever TMPDIR says.
  folders.push_back("/tmp/.wine-" + std::to_string(getuid()) + serverName);
  return folders;
}

bool LockIsHeld(const std::string& lockPath) {
  const int descriptor = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // F_GETLK only asks: it sets l_type to F_UNLCK when nothing would block the write lock, so a
  // missing file or failed query counts as no server.
  const bool held = fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(descriptor);
  return held;
}

}  // namespace

std::string ConfiguredWinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') {
    return prefix;
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return std::string(home) + "/.wine";
  }
  return {};
}

bool IsWineServerRunning(const std::string& prefix) {
  if (prefix.empty()) {
    return false;
  }
  // A prefix that cannot be stat'ed gives no candidates, and so false.
  for (const std::string& folder : ServerFolderCandidates(prefix)) {
    if (LockIsHeld(folder + "/lock")) {
      return true;
    }
  }
  return false;
}

}  // namespace platform::posix
