#pragma once

#include <gtest/gtest.h>

// The Windows build runs its tests under Wine on a Linux machine. A test calls this first when
// what it checks cannot hold there: how our Linux layer imitates a Windows facility (on Windows
// the facility itself answers), or a fixture made by a Linux program (zip, nginx) that a program
// running under Wine cannot start and wait for. The reason is printed with the skip.
#if defined(_WIN32)
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not under Wine: " << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
