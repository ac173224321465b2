/*
 * Makes file data and folder entries durable on POSIX with fsync, and records each failure as the
 * shared error code taken from errno.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/durable_files.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace platform {

bool FlushFileToDisk(std::FILE* file) {
  if (file == nullptr || std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool FlushFolderToDisk(std::string_view folder) {
  const std::string native = ToNativePath(folder);
  // The folder is opened read-only only to get a descriptor for fsync, and O_DIRECTORY makes a
  // path that is no folder fail.
  const int descriptor = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  const bool flushed = fsync(descriptor) == 0;
  if (!flushed) {
    SetLastErrorFromErrno();
  }
  // Closed on both outcomes, after errno has already become the error code.
  close(descriptor);
  return flushed;
}

}  // namespace platform
