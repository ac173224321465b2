/*
 * Prepares program files on POSIX: it copies a file's bytes and permission bits to a new target,
 * turns read permission into run permission, and tells a running program's image from other files.
 * Failures leave a Windows error number through SetLastError.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {
namespace {

// Copies in 64 KiB chunks until read returns 0, and finishes each chunk across short writes. EINTR
// retries the same call; any other failure returns false.
bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0) {
      return true;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (written < 0) {
        if (errno == EINTR) {
          continue;
        }
        return false;
      }
      done += written;
    }
  }
}

}  // namespace

bool CopyFileKeepingPermissions(std::string_view from, std::string_view to) {
  const std::string source = ToNativePath(from);
  const std::string target = ToNativePath(to);
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(errno == ENOENT ? kErrorFileNotFound : ErrorFromErrno(errno));
    return false;
  }
  struct stat info {};
  if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(in);
    SetLastError(kErrorAccessDenied);
    return false;
  }
  // O_EXCL refuses an existing target. The file starts at 0600 and takes the source's bits (07777
  // keeps set-id and sticky bits) only once its bytes are in.
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int failure = errno;
    close(in);
    SetLastError(failure == EEXIST ? kErrorFileExists : ErrorFromErrno(failure));
    return false;
  }
  bool copied = CopyBytes(in, out) && fchmod(out, info.st_mode & 07777) == 0;
  const int failure = errno;
  close(in);
  copied = close(out) == 0 && copied;
  if (!copied) {
    unlink(target.c_str());
    SetLastError(ErrorFromErrno(failure));
  }
  return copied;
}

bool MarkRunnable(std::string_view path) {
  const std::string native = ToNativePath(path);
  struct stat info {};
  if (stat(native.c_str(), &info) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  // Whoever may read it may run it.
  const mode_t readers = info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  // Each read bit shifted right by two lands on the matching run bit: 0644 has readers 0444, which
  // shift to 0111, so the file becomes 0755.
  if (chmod(native.c_str(), (info.st_mode & 07777) | (readers >> 2)) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool IsFileInUse(std::string_view path) {
  const std::string native = ToNativePath(path);
  // A running program's image refuses to be opened for writing.
  const int descriptor = open(native.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor >= 0) {
    close(descriptor);
    return false;
  }
  return errno == ETXTBSY;
}

}  // namespace platform
