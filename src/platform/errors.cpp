/*
 * Keeps a per-thread last error code in the Windows numbering, translates errno values into it
 * through a fixed table, and turns codes into Windows' message wording. The POSIX durable-file
 * functions call SetLastErrorFromErrno right after a failing call, so the code is taken while
 * errno still holds that failure. Readers then fetch it with GetLastError and word it with
 * ErrorMessage.
 */
#include "platform/errors.h"

#include <cerrno>
#include <string>

namespace platform {
namespace {

// Each thread sees only the failures of its own calls and starts at success.
thread_local uint32_t lastError = kErrorSuccess;

struct ErrnoMapping {
  int errnoValue;
  uint32_t code;
};

// The numbers a Win32 backend reports for the same failures, so that the layers above see one
// set of codes whatever the system underneath.
constexpr ErrnoMapping kErrnoMappings[] = {
    {0, kErrorSuccess},
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {ELOOP, kErrorPathNotFound},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},
    {EROFS, kErrorWriteProtect},
    {EEXIST, kErrorAlreadyExists},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles},
    {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {ENOSPC, kErrorDiskFull},
#ifdef EDQUOT
    {EDQUOT, kErrorDiskFull},
#endif
    {EFBIG, kErrorDiskFull},
    {ENAMETOOLONG, kErrorFilenameTooLong},
    {ENOEXEC, kErrorBadExeFormat},
    {EINVAL, kErrorInvalidParameter},
    {EXDEV, kErrorNotSameDevice},
    {EBUSY, kErrorSharingViolation},
    {ETXTBSY, kErrorSharingViolation},
    {ENOSYS, kErrorNotSupported},
    {EOPNOTSUPP, kErrorNotSupported},
    {EILSEQ, kErrorNoUnicodeTranslation},
    {EIO, kErrorGenFailure},
};

struct ErrorText {
  uint32_t code;
  const char* text;
};

// The wording Windows uses, so that messages read the same on both systems.
constexpr ErrorText kErrorTexts[] = {
    {kErrorSuccess, "The operation completed successfully."},
    {kErrorInvalidFunction, "Incorrect function."},
    {kErrorFileNotFound, "The system cannot find the file specified."},
    {kErrorPathNotFound, "The system cannot find the path specified."},
    {kErrorTooManyOpenFiles, "The system cannot open the file."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "Not enough memory resources are available to process this command."},
    {kErrorNotSameDevice, "The system cannot move the file to a different disk drive."},
    {kErrorNoMoreFiles, "There are no more files."},
    {kErrorWriteProtect, "The media is write protected."},
    {kErrorGenFailure, "A device attached to the system is not functioning."},
    {kErrorSharingViolation,
     "The process cannot access the file because it is being used by another process."},
    {kErrorHandleDiskFull, "The disk is full."},
    {kErrorNotSupported, "The request is not supported."},
    {kErrorFileExists, "The file exists."},
    {kErrorInvalidParameter, "The parameter is incorrect."},
    {kErrorDiskFull, "There is not enough space on the disk."},
    {kErrorInsufficientBuffer, "The data area passed to a system call is too small."},
    {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {kErrorDirNotEmpty, "The directory is not empty."},
    {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
    {kErrorFilenameTooLong, "The filename or extension is too long."},
    {kErrorBadExeFormat, "The program is not a valid application."},
    {kErrorDirectory, "The directory name is invalid."},
    {kErrorNoUnicodeTranslation,
     "No mapping for the Unicode character exists in the target multi-byte code page."},
};

}  // namespace

uint32_t GetLastError() { return lastError; }

void SetLastError(uint32_t code) { lastError = code; }

uint32_t ErrorFromErrno(int errnoValue) {
  // A linear scan where the first matching entry wins; several errno values share one code, e.g.
  // EPERM and EISDIR both give access denied.
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.errnoValue == errnoValue) {
      return mapping.code;
    }
  }
  // Any errno missing from the table becomes the general failure code, so callers only ever see
  // codes from the shared set.
  return kErrorGenFailure;
}

// Reads errno at the moment of the call, so it must run before anything else can change errno.
void SetLastErrorFromErrno() { SetLastError(ErrorFromErrno(errno)); }

std::string ErrorMessage(uint32_t code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) {
      return entry.text;
    }
  }
  // A code missing from the table is named by its decimal number followed by a period.
  return "Unknown error " + std::to_string(code) + ".";
}

}  // namespace platform
