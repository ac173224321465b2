#pragma once

#include <gtest/gtest.h>

#include "platform/code_page.h"

// The Windows build runs its tests under Wine on a Linux machine. A test calls this first when
// what it checks cannot hold there: how our Linux layer imitates a Windows facility (on Windows
// the facility itself answers), or a fixture made by a Linux program (zip, nginx) that a program
// running under Wine cannot start and wait for. The reason is printed with the skip.
#if defined(_WIN32)
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not under Wine: " << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

// A test of file names in a double-byte code page needs that code page to be the system's own
// on Windows, where file names go through it; setting ours changes nothing there. On a Wine
// prefix with another code page the test is skipped, saying which it found.
#if defined(_WIN32)
#define SKIP_ON_WINDOWS_UNLESS_CODE_PAGE(codePage)                                            \
  do {                                                                                        \
    if (platform::GetSystemCodePage() != (codePage)) {                                        \
      GTEST_SKIP() << "the system code page is " << platform::GetSystemCodePage() << ", not " \
                   << (codePage);                                                             \
    }                                                                                         \
  } while (false)
#else
#define SKIP_ON_WINDOWS_UNLESS_CODE_PAGE(codePage) static_cast<void>(0)
#endif
