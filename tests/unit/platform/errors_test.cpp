/*
 * Checks the error layer that gives POSIX code Windows-style error numbers. It covers the
 * errno-to-code mapping, both as a pure function and through the thread's last error, the one-line
 * message text for each code, and that the last error is kept per thread. Each table case is
 * labelled with SCOPED_TRACE, so a failing expectation names the input that broke it.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

// Several errno values share one code (EACCES, EPERM and EISDIR all give access denied), so the
// mapping cannot be run backwards.
TEST(Errors, ErrnoValuesMapToWindowsNumbers) {
  struct Case {
    int errnoValue;
    uint32_t code;
  };
  const Case cases[] = {
      {0, platform::kErrorSuccess},
      {ENOENT, platform::kErrorFileNotFound},
      {ENOTDIR, platform::kErrorPathNotFound},
      {EACCES, platform::kErrorAccessDenied},
      {EPERM, platform::kErrorAccessDenied},
      {EISDIR, platform::kErrorAccessDenied},
      {EEXIST, platform::kErrorAlreadyExists},
      {ENOTEMPTY, platform::kErrorDirNotEmpty},
      {EBUSY, platform::kErrorSharingViolation},
      {ENOSPC, platform::kErrorDiskFull},
      {EMFILE, platform::kErrorTooManyOpenFiles},
      {ENAMETOOLONG, platform::kErrorFilenameTooLong},
      {EXDEV, platform::kErrorNotSameDevice},
      {EROFS, platform::kErrorWriteProtect},
      {EINVAL, platform::kErrorInvalidParameter},
      {ENOMEM, platform::kErrorNotEnoughMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    EXPECT_EQ(platform::ErrorFromErrno(c.errnoValue), c.code);
    // Each case also goes through errno itself, so SetLastErrorFromErrno must read the current
    // errno and store what ErrorFromErrno would give for it.
    errno = c.errnoValue;
    platform::SetLastErrorFromErrno();
    EXPECT_EQ(platform::GetLastError(), c.code);
  }
  // Whatever has no counterpart still reads as a failure, never as success.
  EXPECT_NE(platform::ErrorFromErrno(EPROTO), platform::kErrorSuccess);
}

TEST(Errors, MessagesAreSingleLines) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {platform::kErrorSuccess, "The operation completed successfully."},
      {platform::kErrorFileNotFound, "The system cannot find the file specified."},
      {platform::kErrorPathNotFound, "The system cannot find the path specified."},
      {platform::kErrorAccessDenied, "Access is denied."},
      {platform::kErrorSharingViolation,
       "The process cannot access the file because it is being used by another process."},
      {platform::kErrorFileExists, "The file exists."},
      {platform::kErrorAlreadyExists, "Cannot create a file when that file already exists."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(platform::ErrorMessage(c.code), c.text);
  }
  // A code with no text of its own must still name its number in the message.
  const std::string unknown = platform::ErrorMessage(987654);
  EXPECT_NE(unknown.find("987654"), std::string::npos);
  // Every code from 0 to 1999 must yield non-empty text with no carriage return or line feed;
  // ASSERT stops the sweep at the first bad code.
  for (uint32_t code = 0; code < 2000; ++code) {
    const std::string text = platform::ErrorMessage(code);
    ASSERT_FALSE(text.empty()) << code;
    ASSERT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
  }
}

TEST(Errors, LastErrorBelongsToTheThread) {
  platform::SetLastError(platform::kErrorAccessDenied);
  // 12345 is neither success nor a code set here, so a worker that never wrote the variable would
  // be caught.
  uint32_t seenByWorker = 12345;
  std::thread worker([&seenByWorker] {
    seenByWorker = platform::GetLastError();
    platform::SetLastError(platform::kErrorFileExists);
  });
  worker.join();
  // A fresh thread starts with success, and the worker's own SetLastError leaves the main thread's
  // access denied in place.
  EXPECT_EQ(seenByWorker, platform::kErrorSuccess);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
}

}  // namespace
